// The window's side of an image fetch.
#include "image_transfer.h"

#include "image_progress_dlg.h"

#include "app.h"
#include "file_dialog.h"
#include "user_settings.h"

#include <memory>

namespace {

// The callsign of the user profile, none while it is unset.
QString ProfileCallsign()
{
    // Without an application object there is no profile store to read, so the callsign is empty.
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return QString();
    UserSettings user;
    user.Load(pApp->GetProfileStore());
    // The placeholder kUnknownCallSign becomes an empty string, which the block map takes as no
    // callsign.
    return user.strCallSign == kUnknownCallSign ? QString() : QString::fromStdString(user.strCallSign.str()).trimmed();
}

// Answers the fetch's callbacks with windows. The progress dialog exists only from CyclesBegin to
// CyclesEnd, and BlockStored, Progress and Note use it unchecked, so they may be called only
// between those two.
class CWindowFetchObserver : public CImageFetchObserver {
public:
    explicit CWindowFetchObserver(nobrel::image::TransferListener* pListener) : m_pListener(pListener) {}

    bool ChooseFile(CString& strFile) override
    {
        // A name given beforehand is accepted as it is; the dialog opens only for an empty one.
        // Returning false means the user backed out, and strFile is then unchanged.
        if (!strFile.IsEmpty())
            return true;
        CFileDialog dlg(FALSE, "RAW", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "*.Raw|*.Raw||", nullptr);
        if (dlg.DoModal() != IDOK)
            return false;
        // The full path chosen: nothing here changes the current folder.
        strFile = dlg.GetPathName();
        return true;
    }
    void CyclesBegin() override
    {
        m_pProgress = std::make_unique<CImageProgressDlg>(0);
        m_pProgress->CreateModeless(nullptr);
    }
    // Destroying the dialog closes its window and enables the owner again.
    void CyclesEnd() override { m_pProgress.reset(); }
    void BlockStored() override { m_pProgress->Step(); }
    void Progress(int nPassed, int nLost, int nSecondsLeft) override
    {
        m_pProgress->ShowBlocks(nPassed, nLost, nSecondsLeft);
    }
    void Note(LPCSTR lpszText) override { m_pProgress->ShowNote(lpszText); }
    // May be asked at any time: without a dialog the answer is no.
    bool CancelRequested() override { return m_pProgress && m_pProgress->IsCancelRequested(); }
    // Step does not pump messages, so this is where a click on Cancel gets to reach the dialog.
    void LetTheRestRun() override { AfxPumpWaitingMessages(); }
    QString CallSign() override { return ProfileCallsign(); }
    nobrel::image::TransferListener* Listener() override { return m_pListener; }

private:
    nobrel::image::TransferListener* m_pListener;
    std::unique_ptr<CImageProgressDlg> m_pProgress;
};

} // namespace

BOOL RetrieveImageInto(CStationCore& core, HWND hReaderTarget, int nImage, const CString& strFile,
                       nobrel::image::TransferListener* pListener, ImageTransferOutcome* pOutcome)
{
    // The observer lives on this stack frame, so it is valid only until FetchImage returns.
    CWindowFetchObserver observer(pListener);
    ImageFetchRequest request;
    request.nImage = nImage;
    request.strFile = strFile;
    return FetchImage(core, hReaderTarget, request, observer, pOutcome);
}

BOOL RetrieveImage(CStationCore& core, HWND hReaderTarget, int nImage, nobrel::image::TransferListener* pListener,
                   ImageTransferOutcome* pOutcome)
{
    // The empty name is what makes ChooseFile ask the user.
    return RetrieveImageInto(core, hReaderTarget, nImage, CString(), pListener, pOutcome);
}

// Fetching one image from the PHT: the request, the answer, and the block
// cycles with their check byte and acknowledgement.
#include "image_fetch.h"

#include "image_fetch_file.h"
#include "image_transfer_record.h"
#include "live_transfer.h"
#include "station_core.h"

#include "clock.h"
#include "messages.h"

#include <atomic>
#include <memory>

namespace {

// Set from a signal handler: lock-free, or the handler could not touch it.
std::atomic<bool> g_bStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

class CImageFetch {
public:
    CImageFetch(CStationCore& core, HWND hReaderTarget, const ImageFetchRequest& request, CImageFetchObserver& observer)
        : m_core(core), m_hReaderTarget(hReaderTarget), m_request(request), m_observer(observer),
          m_strFile(request.strFile)
    {
    }
    BOOL Run();
    const ImageTransferOutcome& Outcome() const { return m_outcome; }

private:
    enum CycleResult { CYCLE_STORED, CYCLE_FAILED, CYCLE_LINE_LOST };

    HANDLE Port() const { return m_core.Port(); }
    DWORD Poll();
    void Send(BYTE byte);
    void Read(DWORD nBytes);
    void Drain();
    void DrainAfterRequest();
    bool WaitForQueued(DWORD nMoreThan, long long nSeconds);
    void WaitSeconds(long long nSeconds);
    bool ChooseFile();
    bool Exchange();
    void RunBlockCycles();
    void RunCyclesOn(CImageTransferRecord& record);
    void EndCycles(CImageTransferRecord& record);
    ImageTransferEnd EndAsked() const;
    CycleResult RunCycle(CImageTransferRecord& record);
    void ShowProgress(const CImageTransferRecord& record) const;
    void EndExchangeOnThePht();
    void ReportFileError();
    // A box, or for an unattended fetch the observer's report; the sentence
    // is kept in the outcome either way.
    void Tell(const CString& strText, LPCSTR lpszCaption, const CString& strSentence);

    CStationCore& m_core;
    HWND m_hReaderTarget; // where the reader posts once it runs again
    const ImageFetchRequest& m_request;
    CImageFetchObserver& m_observer;
    BYTE m_buffer[IMAGE_BUFFER_SIZE] = {};
    CString m_strFile;
    std::unique_ptr<CImageFetchFile> m_pFile; // once chosen
    int m_nGood = 0;                          // blocks this download received good
    bool m_bFileFailed = false;
    bool m_bLineLost = false; // the port reported the device gone
    bool m_bInCycles = false;
    ImageTransferOutcome m_outcome;
};

DWORD CImageFetch::Poll()
{
    DWORD dwErrors = 0;
    COMSTAT stat{};
    if (ClearCommError(Port(), &dwErrors, &stat))
        return stat.cbInQue;
    if (GetLastError() == ERROR_NOT_READY)
        m_bLineLost = true;
    return 0;
}

void CImageFetch::Send(BYTE byte)
{
    m_buffer[0] = byte;
    DWORD nWritten = 0;
    WriteFile(Port(), m_buffer, 1, &nWritten, nullptr);
}

void CImageFetch::Read(DWORD nBytes)
{
    DWORD nRead = 0;
    if (nBytes > IMAGE_BUFFER_SIZE)
        nBytes = IMAGE_BUFFER_SIZE;
    if (ReadFile(Port(), m_buffer, nBytes, &nRead, nullptr))
        return;
    // A device gone during the block cycles fails every read from then on:
    // the box at the end of the transfer says so, once.
    const bool bGone = GetLastError() == ERROR_NOT_READY;
    if (!(bGone && m_bInCycles))
        MessageBoxA(nullptr, "Error Reading Port!!!", "Communications Error", MB_OK | MB_ICONERROR);
    if (bGone)
        m_bLineLost = true;
}

// Reads until the queue is empty, IMAGE_BUFFER_SIZE bytes at a time.
void CImageFetch::Drain()
{
    for (DWORD queued = Poll(); queued != 0; queued = Poll())
        Read(queued);
}

// Each read asks for the whole buffer and returns on the line's interval
// time-out, taking with it what still trickles in after the request.
void CImageFetch::DrainAfterRequest()
{
    while (Poll() != 0)
        Read(IMAGE_BUFFER_SIZE);
}

bool CImageFetch::WaitForQueued(DWORD nMoreThan, long long nSeconds)
{
    const CTime start = CTime::GetCurrentTime();
    for (;;) {
        if (Poll() > nMoreThan)
            return true;
        if (m_bLineLost || CTime::GetCurrentTime() - start >= nSeconds)
            return false;
        Sleep(0);
    }
}

void CImageFetch::WaitSeconds(long long nSeconds)
{
    const CTime start = CTime::GetCurrentTime();
    // Nothing is polled here, so a short sleep keeps the wait from spinning a
    // core: a millisecond of the clock, which a sped-up test clock shortens.
    while (CTime::GetCurrentTime() - start < nSeconds)
        nobrel::platform::SleepOnClock(1);
}

// Checked before the number goes out, so that the PHT is told "no image"
// rather than left sending blocks that cannot be kept. A file given to the
// fetch is written only when it is new or holds this image's earlier
// download; one the user chose has had the dialog's question.
bool CImageFetch::ChooseFile()
{
    if (!m_observer.ChooseFile(m_strFile)) {
        m_outcome.strWhy = "No file was chosen.";
        return false;
    }
    m_pFile = std::make_unique<CImageFetchFile>(m_strFile, m_request.nImage);
    if (m_pFile->HoldsOther() && !m_request.strFile.IsEmpty()) {
        const std::string why = m_pFile->Why().toStdString();
        CString strText, strSentence;
        strText.Format("%s holds no download of image %d (%s).\nIt was left as it is.", static_cast<LPCSTR>(m_strFile),
                       m_request.nImage, why.c_str());
        strSentence.Format("%s holds no download of image %d (%s); it was left as it is.",
                           static_cast<LPCSTR>(m_strFile), m_request.nImage, why.c_str());
        Tell(strText, "Image File Kept", strSentence);
        return false;
    }
    if (!m_pFile->CanWrite()) {
        ReportFileError();
        return false;
    }
    return true;
}

void CImageFetch::Tell(const CString& strText, LPCSTR lpszCaption, const CString& strSentence)
{
    m_outcome.strWhy = strSentence;
    if (m_request.bUnattended)
        m_observer.Report(strSentence);
    else
        MessageBoxA(nullptr, strText, lpszCaption, MB_OK | MB_ICONERROR);
}

// The port is closed and the loss handed to the line's reconnect, which opens
// it again, with the document's settings, once the device is back. The reader
// started meanwhile finds no port and tells nothing.
void CImageFetch::ReportFileError()
{
    if (m_bFileFailed)
        return;
    m_bFileFailed = true;
    CString strText;
    strText.Format("Unable to write the image file\n%s", static_cast<LPCSTR>(m_strFile));
    CString strSentence;
    strSentence.Format("Unable to write the image file %s.", static_cast<LPCSTR>(m_strFile));
    Tell(strText, "Image File Error", strSentence);
}

BOOL CImageFetch::Run()
{
    m_core.StopReader();
    m_core.SetPortTimeouts();
    PurgeComm(Port(), PURGE_RXCLEAR);
    const bool bTransferred = Exchange();
    if (m_bLineLost) {
        m_core.OnPortLost();
    } else {
        DCB dcb = m_core.LineSettings();
        SetCommState(Port(), &dcb);
    }
    m_core.StartReader(m_hReaderTarget);
    return bTransferred ? TRUE : FALSE;
}

bool CImageFetch::Exchange()
{
    Send(IMAGE_REQUEST);
    WaitSeconds(5);
    DrainAfterRequest();
    if (!ChooseFile()) {
        Send(IMAGE_NONE);
        return false;
    }
    Send(static_cast<BYTE>(m_request.nImage & 0xFF));
    if (!WaitForQueued(0, 2)) {
        CString strSentence;
        strSentence.Format("The PHT did not answer the request for image %d.", m_request.nImage);
        Tell("Timed Out Waiting for Response From PHT!", "Where's PHT???", strSentence);
        return false;
    }
    Read(1);
    if (m_buffer[0] == IMAGE_NONE) {
        CString strSentence;
        strSentence.Format("The PHT refused image %d.", m_request.nImage);
        m_outcome.bRefused = true;
        Tell("PHT said no to transfer.", "Bad Image", strSentence);
        return false;
    }
    DCB dcb;
    GetCommState(Port(), &dcb);
    dcb.BaudRate = 57600;
    SetCommState(Port(), &dcb);
    RunBlockCycles();
    return m_nGood > 0 && !m_bFileFailed;
}

void CImageFetch::RunBlockCycles()
{
    m_observer.CyclesBegin();
    if (!m_pFile->Begin())
        ReportFileError();
    {
        CImageTransferRecord record(m_observer.Listener());
        record.Begin(m_strFile, m_request.nImage, m_observer.CallSign(), m_pFile->Download());
        RunCyclesOn(record);
    }
    m_observer.CyclesEnd();
}

void CImageFetch::RunCyclesOn(CImageTransferRecord& record)
{
    m_outcome.nEnd = IMAGE_END_WHOLE;
    m_bInCycles = true;
    ShowProgress(record);
    bool bLastGood = true;
    for (int nCycle = 0; nCycle < IMAGE_BLOCKS && !m_bFileFailed; ++nCycle) {
        m_outcome.nEnd = EndAsked();
        if (m_outcome.nEnd != IMAGE_END_WHOLE)
            break;
        const CycleResult result = RunCycle(record);
        if (result == CYCLE_LINE_LOST) {
            m_outcome.nEnd = IMAGE_END_LINE_LOST;
            break;
        }
        // Hold-back: the first failed cycle of a run does not count.
        if (result == CYCLE_STORED) {
            bLastGood = true;
        } else if (bLastGood) {
            --nCycle;
            bLastGood = false;
        }
        ShowProgress(record);
        if (result != CYCLE_STORED) // a stored block's cycle has let the rest run
            m_observer.LetTheRestRun();
    }
    EndCycles(record);
    // A program that is ending leaves at once, as it always has.
    if (m_outcome.nEnd == IMAGE_END_CANCELLED && !g_bStopRequested.load())
        EndExchangeOnThePht();
}

void CImageFetch::EndCycles(CImageTransferRecord& record)
{
    m_outcome.strFile = m_strFile;
    m_outcome.nStored = m_pFile->Blocks();
    m_outcome.nDownloads = m_pFile->Downloads();
    const int nPassed = m_outcome.nEnd == IMAGE_END_WHOLE ? IMAGE_BLOCKS : record.BlocksPassed();
    m_outcome.nLost = nPassed > m_nGood ? nPassed - m_nGood : 0;
    if (m_outcome.nEnd == IMAGE_END_WHOLE)
        return;
    const bool bCancelled = m_outcome.nEnd == IMAGE_END_CANCELLED;
    record.EndedEarly(bCancelled ? "cancelled" : "the line was lost");
    CString strSentence;
    strSentence.Format(bCancelled ? "The transfer was cancelled: %d of %d blocks stored."
                                  : "The line was lost during the transfer: %d of %d blocks stored.",
                       m_outcome.nStored, IMAGE_BLOCKS);
    m_outcome.strWhy = strSentence;
    // The line lost has its box from the caller, with the outcome.
    if (m_request.bUnattended)
        m_observer.Report(strSentence);
}

// After a cancel the PHT still waits for the block's acknowledgement and
// sends no telemetry. A new request answered with the no-image byte, as for
// a cancelled file choice, puts it back to telemetry; the rest of the
// program runs meanwhile.
void CImageFetch::EndExchangeOnThePht()
{
    m_observer.Note("Ending the transfer...");
    DCB dcb = m_core.LineSettings();
    SetCommState(Port(), &dcb);
    Send(IMAGE_REQUEST);
    const CTime start = CTime::GetCurrentTime();
    while (CTime::GetCurrentTime() - start < 5) {
        m_observer.LetTheRestRun();
        nobrel::platform::SleepOnClock(1);
    }
    DrainAfterRequest();
    Send(IMAGE_NONE);
}

// The program ending (a signal) ends the cycles as the user's Cancel does.
ImageTransferEnd CImageFetch::EndAsked() const
{
    if (m_bLineLost)
        return IMAGE_END_LINE_LOST;
    if (g_bStopRequested.load() || m_observer.CancelRequested())
        return IMAGE_END_CANCELLED;
    return IMAGE_END_WHOLE;
}

CImageFetch::CycleResult CImageFetch::RunCycle(CImageTransferRecord& record)
{
    m_core.Link().NoteTurn();
    if (!WaitForQueued(IMAGE_BLOCK_DATA, 5)) {
        if (m_bLineLost)
            return CYCLE_LINE_LOST;
        record.TimedOut(Poll() == 0);
        Drain();
        Send(IMAGE_NAK);
        return CYCLE_FAILED;
    }
    Read(IMAGE_BLOCK_SIZE);
    if (m_bLineLost)
        return CYCLE_LINE_LOST;
    BYTE check = 0;
    for (int i = 0; i < IMAGE_BLOCK_DATA; ++i)
        check ^= m_buffer[i];
    const bool bGood = check == m_buffer[IMAGE_BLOCK_DATA];
    const int nBlock = record.Block();
    const bool bHeld = bGood && m_pFile->Holds(nBlock);
    if (bGood && !bHeld && !m_pFile->Store(nBlock, m_buffer)) {
        ReportFileError();
        return CYCLE_FAILED;
    }
    // Told before the rest runs and a live view repaints.
    if (bHeld)
        record.Held();
    else
        record.Checked(bGood, m_buffer);
    if (bGood) {
        ++m_nGood;
        if (!bHeld)
            m_core.NoteImageBlocks(1); // for the pass's record
        m_observer.LetTheRestRun();
        m_observer.BlockStored();
    }
    Send(bGood ? IMAGE_ACK : IMAGE_NAK);
    return bGood ? CYCLE_STORED : CYCLE_FAILED;
}

// The time left at the line's pace: the blocks still to come at 57600 baud.
void CImageFetch::ShowProgress(const CImageTransferRecord& record) const
{
    const int nPassed = record.BlocksPassed();
    const double dLeft = record.BlocksToCome() * nobrel::image::kSecondsPerBlock;
    m_observer.Progress(nPassed, nPassed > m_nGood ? nPassed - m_nGood : 0, static_cast<int>(dLeft + 0.5));
}

} // namespace

void RequestImageTransferStop()
{
    g_bStopRequested.store(true);
}

BOOL FetchImage(CStationCore& core, HWND hReaderTarget, const ImageFetchRequest& request, CImageFetchObserver& observer,
                ImageTransferOutcome* pOutcome)
{
    CImageFetch fetch(core, hReaderTarget, request, observer);
    const BOOL bResult = fetch.Run();
    if (pOutcome)
        *pOutcome = fetch.Outcome();
    return bResult;
}

BOOL FetchImageUnattended(CStationCore& core, HWND hReaderTarget, int nImage, const CString& strFile,
                          CImageFetchObserver& observer, ImageTransferOutcome* pOutcome)
{
    ImageFetchRequest request;
    request.nImage = nImage;
    request.strFile = strFile;
    request.bUnattended = true;
    return FetchImage(core, hReaderTarget, request, observer, pOutcome);
}

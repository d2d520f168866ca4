/*
 * Ties the image fetch to the window. Tick hands m_fetch the listener, the station core and
 * whether a dialog or transfer is in the way; the callbacks set in the constructor bring its state
 * back to the message pane, the frame and the progress dialog. They capture this, so the object
 * must stay at one address while m_fetch can call them.
 */
#include "autofetch_window.h"

#include "nobrel_doc.h"

#include "app.h"
#include "docview.h"

#include <QApplication>

#include <regex>

CAutoFetchWindow::CAutoFetchWindow(CFrameWnd& frame, CNobrelDoc& doc)
    : m_frame(frame), m_doc(doc), m_fetch(AfxGetApp()->GetProfileStore(), doc.Catalogue())
{
    if (!m_fetch.Problem().isEmpty()) {
        const QByteArray text = (m_fetch.Problem() + QStringLiteral("\nImages are not fetched.")).toUtf8();
        MessageBoxA(nullptr, text.constData(), "Image Fetching", MB_OK | MB_ICONEXCLAMATION);
    }
    m_fetch.SetOnCycle([this] {
        Show(m_fetch.StatusText());
        QCoreApplication::processEvents();
    });
    m_fetch.SetOnNews([this](const std::string& strNews) { Show(strNews); });
    m_fetch.SetOnRunning([this](bool bRunning) { Running(bRunning); });
    m_fetch.SetOnProgress([this](int nPassed, int nLost, int nSecondsLeft) {
        if (!m_pProgress)
            return;
        m_pProgress->m_progressBar.SetPos(nPassed);
        m_pProgress->ShowPercent(nPassed);
        m_pProgress->ShowBlocks(nPassed, nLost, nSecondsLeft);
    });
    m_fetch.SetCancelCheck([this] { return m_pProgress && m_pProgress->IsCancelRequested(); });
}

// The window must not close under the fetch, nor start a command on the port.
void CAutoFetchWindow::Running(bool bRunning)
{
    // Read before the frame is disabled, so that the end restores the earlier state instead of
    // enabling it regardless.
    if (bRunning)
        m_bWasEnabled = m_frame.IsWindowEnabled();
    m_doc.m_bImageTransfer = bRunning ? 1 : 0;
    m_frame.EnableWindow(bRunning ? FALSE : m_bWasEnabled);
    if (!bRunning) {
        m_pProgress.reset();
        return;
    }
    m_pProgress = std::make_unique<CImageProgressDlg>(IDS_IMAGE_AUTOFETCH);
    if (!m_pProgress->CreateModeless(&m_frame))
        m_pProgress.reset();
}

void CAutoFetchWindow::Tick()
{
    if (m_fetch.Running() || !m_fetch.On())
        return;
    // Running sets m_bImageTransfer to 1 itself; the return above keeps that mark from being taken
    // for another transfer.
    const bool bDialog = QApplication::activeModalWidget() != nullptr || m_doc.m_bImageTransfer == 1;
    m_fetch.SetListener(m_doc.m_pImageListener); // an open viewer shows the image as it comes
    m_fetch.Tick(m_doc.Core(), StationWindow(), bDialog);
}

// The image file by its name: the pane is narrower than its folder.
void CAutoFetchWindow::Show(const std::string& strText)
{
    // "/home/me/img/7.RAW" becomes "7.RAW"; text without such a path stays as it is.
    static const std::regex folder(R"(/\S*/(?=[^/\s]+\.RAW))");
    m_frame.SetMessageText(std::regex_replace(strText, folder, "").c_str());
}

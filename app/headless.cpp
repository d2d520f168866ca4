#include "headless.h"

#include "nobrel_doc.h"
#include "signal_close.h"

#include "dialog.h"
#include "docview.h"
#include "file_dialog.h"
#include "messages.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace nobrel::app {
namespace {

CNobrelDoc* StationDocument()
{
    auto* pFrame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    return pFrame ? dynamic_cast<CNobrelDoc*>(pFrame->GetActiveDocument()) : nullptr;
}

void PrintStatus()
{
    const CNobrelDoc* pDoc = StationDocument();
    const std::string line =
        pDoc ? StatusLine(pDoc->m_nTelemetryFrames, pDoc->m_timeLastLog, pDoc->m_nLogLines) : StatusLine(0, CTime(), 0);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Standard output is a pipe under a service manager: each line goes out at once.
    std::fflush(stdout);
}

} // namespace

void UseOffscreenPlatform()
{
    const char* pszPlatform = std::getenv("QT_QPA_PLATFORM");
    if (!pszPlatform || !*pszPlatform)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void BeginHeadless(int nStatusSeconds)
{
    platform::SetMessageBoxHandler(platform::WriteMessageBoxToStderr);
    platform::SetDialogHandler([](CDialog&) { return INT_PTR{IDCANCEL}; });
    platform::SetFileDialogHandler([](CFileDialog&) { return INT_PTR{IDCANCEL}; });
    auto* pTimer = new QTimer(QCoreApplication::instance());
    QObject::connect(pTimer, &QTimer::timeout, pTimer, &PrintStatus);
    pTimer->start(nStatusSeconds * 1000);
    SetBeforeSignalClose(&PrintStatus);
}

std::string StatusLine(DWORD nFrames, const CTime& lastUpdate, DWORD nLogLines)
{
    char when[32] = "none";
    if (lastUpdate.GetTime() != 0) {
        const std::tm local = lastUpdate.Local();
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    }
    char line[128];
    std::snprintf(line, sizeof line, "nobrel: %lu frames, last update %s, %lu log lines",
                  static_cast<unsigned long>(nFrames), when, static_cast<unsigned long>(nLogLines));
    return line;
}

} // namespace nobrel::app

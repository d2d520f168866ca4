#include "headless.h"

#include "link_display.h"
#include "nobrel_app.h"
#include "nobrel_doc.h"
#include "signal_close.h"

#include "dialog.h"
#include "docview.h"
#include "file_dialog.h"
#include "messages.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace nobrel::app {
namespace {

CNobrelDoc* StationDocument()
{
    auto* pFrame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    return pFrame ? dynamic_cast<CNobrelDoc*>(pFrame->GetActiveDocument()) : nullptr;
}

QtMessageHandler g_previousHandler = nullptr;
bool g_bHeadless = false;

// The offscreen platform cannot pass a window's size limits on, and says so
// each time a window with a layout is shown: that one line goes, every other
// message goes on as before.
void DropOffscreenNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

void PrintStatus()
{
    const std::string line = StatusLine(StatusFields(StationDocument()));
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
    g_bHeadless = true;
    g_previousHandler = qInstallMessageHandler(&DropOffscreenNotice);
    platform::SetMessageBoxHandler(platform::WriteMessageBoxToStderr);
    platform::SetDialogHandler([](CDialog&) { return INT_PTR{IDCANCEL}; });
    platform::SetFileDialogHandler([](CFileDialog&) { return INT_PTR{IDCANCEL}; });
    auto* pTimer = new QTimer(QCoreApplication::instance());
    QObject::connect(pTimer, &QTimer::timeout, pTimer, &PrintStatus);
    pTimer->start(nStatusSeconds * 1000);
    SetBeforeSignalClose(&PrintStatus);
}

bool IsHeadless()
{
    return g_bHeadless;
}

std::string StatusLine(const std::vector<std::string>& fields)
{
    std::string line = "nobrel:";
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i == 0 ? " " : ", ") + fields[i];
    return line;
}

std::vector<std::string> StatusFields(const CNobrelDoc* pDoc)
{
    // UTC, so that a journal read on another machine or after a change of
    // daylight saving time tells the same moment.
    const CStationCore* pCore = pDoc ? &pDoc->Core() : nullptr;
    const std::time_t lastUpdate = pCore ? pCore->LastLogTime().GetTime() : 0;
    char when[32] = "none";
    std::tm utc{};
    if (lastUpdate != 0 && gmtime_r(&lastUpdate, &utc))
        std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    const DWORD nFrames = pCore ? pCore->Link().Counts().n[LINK_TELEMETRY] : 0;
    std::vector<std::string> fields{std::to_string(nFrames) + " frames", std::string("last update ") + when,
                                    std::to_string(pCore ? pCore->LogLines() : 0) + " log lines"};
    if (pDoc) {
        const std::vector<std::string> link = LinkStatusFields(pCore->Link());
        fields.insert(fields.end(), link.begin(), link.end());
    }
    const std::vector<std::string> sharing = SharingStatusFields(theApp.m_sharing);
    fields.insert(fields.end(), sharing.begin(), sharing.end());
    return fields;
}

} // namespace nobrel::app

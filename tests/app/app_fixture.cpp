/*
 * Drives the single running application on behalf of the tests: it starts the program, answers its
 * boxes and dialogs, fills in controls and feeds it frames through a simulated terminal. StartApp
 * has to succeed first, because the window, view and document are looked up through the
 * application's main window at every call. AppTest then puts the station on the simulator's port
 * before a test begins, which SendTelemetry depends on.
 */
#include "app_fixture.h"

#include "station_state.h"

#include <QFile>
#include <QWidget>

#include <cstdlib>

namespace nobrel::test {

std::vector<std::string> g_startupEvents;
std::string g_startupLog;

phtsim::Terminal& Pht()
{
    // Built on the first call, so a main can have the port's path ready before the application
    // starts.
    static phtsim::Terminal terminal;
    return terminal;
}

std::string TempPath(const std::string& name)
{
    const char* dir = std::getenv("NOBREL_TEST_TMP");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

CMainFrame* Frame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}
CNobrelView* View()
{
    return dynamic_cast<CNobrelView*>(Frame()->GetActiveView());
}
CNobrelDoc* Doc()
{
    return View()->GetDocument();
}

// Setting a handler returns the one it replaces, which the destructor puts back. Nested objects
// must therefore end in reverse order of creation.
DialogAnswers::DialogAnswers(nobrel::platform::DialogHandler handler)
    : m_previous(nobrel::platform::SetDialogHandler(std::move(handler)))
{
}
DialogAnswers::~DialogAnswers()
{
    nobrel::platform::SetDialogHandler(m_previous);
}

FileAnswers::FileAnswers(nobrel::platform::FileDialogHandler handler)
    : m_previous(nobrel::platform::SetFileDialogHandler(std::move(handler)))
{
}
FileAnswers::~FileAnswers()
{
    nobrel::platform::SetFileDialogHandler(m_previous);
}

void Type(CDialog& dlg, int nID, const char* text)
{
    CWnd* pControl = dlg.GetDlgItem(nID);
    // A failed assertion leaves only this function; the caller carries on.
    ASSERT_NE(pControl, nullptr) << nID;
    pControl->SetWindowText(text);
}

CString Text(CDialog& dlg, int nID)
{
    CString s;
    // A missing control reads as an empty string, just like an empty one.
    if (CWnd* pControl = dlg.GetDlgItem(nID))
        pControl->GetWindowText(s);
    return s;
}

std::string ReadFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

bool StartApp(nobrel::platform::MessageBoxHandler boxes, nobrel::platform::FileDialogHandler files)
{
    // From here boxes and files hold the handlers that were in force before, ready to be put back
    // once InitInstance returns.
    boxes = nobrel::platform::SetMessageBoxHandler(std::move(boxes));
    files = nobrel::platform::SetFileDialogHandler(std::move(files));
    const BOOL started = theApp.InitInstance();
    nobrel::platform::SetMessageBoxHandler(std::move(boxes));
    nobrel::platform::SetFileDialogHandler(std::move(files));
    return started == TRUE;
}

int RunTestsThenClose()
{
    const int result = RUN_ALL_TESTS();
    // A test may have closed the window already; Frame() is then null.
    if (CFrameWnd* pFrame = Frame())
        pFrame->OnClose();
    theApp.ExitInstance();
    return result;
}

void AppTest::SetUp()
{
    UsePhtsimPort();
    m_boxes.Clear();
}

void AppTest::UsePhtsimPort()
{
    // Usually true after the first test, but a test that left another port behind makes the next
    // one move back.
    if (Inside(*Doc()).m_strPort == Pht().SlavePath().c_str())
        return;
    DialogAnswers answers([](CDialog& dlg) {
        Type(dlg, IDC_PORT_COMBO, Pht().SlavePath().c_str());
        nobrel::platform::ClickButton(dlg, IDOK);
        return INT_PTR{IDOK};
    });
    Frame()->ExecuteCommand(ID_EDIT_COMMUNICATIONS);
    ASSERT_NE(Inside(*Doc()).m_hComm, INVALID_HANDLE_VALUE);
}

void AppTest::SendTelemetry(const std::vector<phtsim::Bytes>& frames)
{
    // The reader leaves m_bNewTelemetry raised until the next tick, so count
    // by what reached the line and was taken off it.
    for (const phtsim::Bytes& frame : frames)
        Pht().Send(frame);
    ASSERT_TRUE(Pht().WaitIdle());
    // Both conditions count: the first of several frames can raise the flag while a later one is
    // still pending.
    PumpUntil([] { return !FramePending(*Doc()) && NewTelemetry(*Doc()); });
    PumpFor(std::chrono::milliseconds(50));
}

} // namespace nobrel::test

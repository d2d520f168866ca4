// The running application of app_tests: started once in main() against
// phtsim, its dialogs answered by the tests.
#pragma once

#include "event_pump.h"
#include "message_boxes.h"
#include "resource.h"
#include "settings_file.h"

#include "core_inside.h"
#include "main_frame.h"
#include "nobrel_app.h"
#include "nobrel_doc.h"
#include "nobrel_view.h"

#include "dialog.h"
#include "file_dialog.h"

#include "phtsim/terminal.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nobrel::test {

// What happened during start-up, in order: "box:<caption>", "file:<title>",
// each with "+reader" when a reader ran at that moment and "+shown" when the
// main window was visible.
extern std::vector<std::string> g_startupEvents;
extern std::string g_startupLog;

phtsim::Terminal& Pht();
std::string TempPath(const std::string& name);

CMainFrame* Frame();
CNobrelView* View();
CNobrelDoc* Doc();

// Answers every modal dialog of the framework while it lives.
class DialogAnswers {
public:
    explicit DialogAnswers(nobrel::platform::DialogHandler handler);
    ~DialogAnswers();

private:
    nobrel::platform::DialogHandler m_previous;
};

class FileAnswers {
public:
    explicit FileAnswers(nobrel::platform::FileDialogHandler handler);
    ~FileAnswers();

private:
    nobrel::platform::FileDialogHandler m_previous;
};

// Sets the edit or combo control's text.
void Type(CDialog& dlg, int nID, const char* text);
CString Text(CDialog& dlg, int nID);

// The log file's contents.
std::string ReadFile(const std::string& path);

// Starts the application with its start-up boxes and dialogs answered by these.
bool StartApp(nobrel::platform::MessageBoxHandler boxes, nobrel::platform::FileDialogHandler files);
// Runs the tests, then closes the window (if still open) as a user would; the tests' result.
int RunTestsThenClose();

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Moves the station onto phtsim's port through Edit > Communications, once.
    void UsePhtsimPort();
    // Sends frames and waits until the document has decoded n more of them.
    void SendTelemetry(const std::vector<phtsim::Bytes>& frames);
    MessageBoxes m_boxes;
};

} // namespace nobrel::test

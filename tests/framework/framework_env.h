// Shared pieces of the framework tests: the Qt application, test resources,
// event pumping and scoped answers to the framework's modal hooks.
#pragma once

#include "framework.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nobrel::test {

// Command ids of the test resources.
constexpr UINT IDR_TEST = 128;
constexpr UINT ID_TEST_ALL = 32771;   // handled by view, document, frame and application
constexpr UINT ID_TEST_DOC = 32772;   // document, frame, application
constexpr UINT ID_TEST_FRAME = 32773; // frame, application
constexpr UINT ID_TEST_APP = 32774;   // application only
constexpr UINT ID_TEST_VETOED = 32775; // handled by the view, disabled by its update handler
constexpr UINT IDD_TEST = 200;
constexpr UINT IDD_TEST_MODELESS = 201;
constexpr int IDC_TEXT = 1001;
constexpr int IDC_COMBO = 1002;
constexpr int IDC_LABEL = 1003;
constexpr int IDC_NUMBER = 1004;
constexpr int IDC_PROGRESS = 1005;
constexpr int IDC_ACTION = 1006;

// The test resource table (set for every test by the environment).
const nobrel::platform::ResourceTable& TestResources();
// The folder for files a test writes.
std::string TempDir();

// Processes events (and deferred deletes) until done() or the timeout.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
void FlushEvents();

// Records every message box and answers IDOK.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    std::vector<nobrel::platform::MessageBoxRequest> boxes;

private:
    nobrel::platform::MessageBoxHandler m_previous;
};

class DialogAnswer {
public:
    explicit DialogAnswer(nobrel::platform::DialogHandler handler)
        : m_previous(nobrel::platform::SetDialogHandler(std::move(handler)))
    {
    }
    ~DialogAnswer() { nobrel::platform::SetDialogHandler(std::move(m_previous)); }

private:
    nobrel::platform::DialogHandler m_previous;
};

class FileDialogAnswer {
public:
    explicit FileDialogAnswer(nobrel::platform::FileDialogHandler handler)
        : m_previous(nobrel::platform::SetFileDialogHandler(std::move(handler)))
    {
    }
    ~FileDialogAnswer() { nobrel::platform::SetFileDialogHandler(std::move(m_previous)); }

private:
    nobrel::platform::FileDialogHandler m_previous;
};

} // namespace nobrel::test

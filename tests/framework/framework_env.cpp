/*
 * Starts one QApplication for the whole test run and lets tests wait for Qt events. A static
 * initialiser registers the environment before the tests run; its SetUp creates the application,
 * then the temporary folder, then installs the resources, whose toolbar picture is saved in that
 * folder. PumpUntil and FlushEvents need that application alive.
 */
#include "framework_env.h"

#include <QApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace nobrel::test {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QApplication::setQuitOnLastWindowClosed(false);
        QDir().mkpath(QString::fromStdString(TempDir()));
        nobrel::platform::AfxSetResources(&TestResources());
    }
    void TearDown() override
    {
        // Pending deletions run while the application still exists.
        FlushEvents();
        nobrel::platform::AfxSetResources(nullptr);
        m_app.reset();
    }

private:
    // QApplication keeps references to these, so they are declared before m_app and outlive it.
    int m_argc = 1;
    char m_name[16] = "framework_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return true;
}();

} // namespace

std::string TempDir()
{
    const char* dir = std::getenv("NOBREL_TEST_TMP");
    return dir && *dir ? dir : QDir::tempPath().toStdString() + "/nobrel_framework_tests";
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one already true succeeds even with a zero
    // timeout.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

void FlushEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves deferred deletes queued, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

MessageBoxRecorder::MessageBoxRecorder()
    : m_previous(nobrel::platform::SetMessageBoxHandler([this](const nobrel::platform::MessageBoxRequest& request) {
          boxes.push_back(request);
          return IDOK;
      }))
{
}

MessageBoxRecorder::~MessageBoxRecorder() { nobrel::platform::SetMessageBoxHandler(std::move(m_previous)); }

} // namespace nobrel::test

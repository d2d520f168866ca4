#include "station_harness.h"

#include "app.h"
#include "clock.h"
#include "nobrel_resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace nobrel::fuzz {
namespace {

// Settings naming a port that does not exist: the document opens nothing, and
// each input gives it a scripted port.
const char kSettings[] = "[Communications]\nPort=/dev/nobrel-fuzz-no-port\nDCBLength=28\nDCBBaudRate=38400\n"
                         "fBinary=1\nfParity=0\nfOutxCtsFlow=0\nfOutxDsrFlow=0\nfDtrControl=1\nfDsrSensitivity=0\n"
                         "fTXContinueOnXoff=0\nfOutX=0\nfInX=0\nfErrorChar=0\nfNull=0\nfRtsControl=1\n"
                         "fAbortOnError=0\nXonLim=2048\nXoffLim=512\nByteSize=8\nParity=0\nStopBits=0\nXonChar=17\n"
                         "XoffChar=19\nErrorChar=0\nEofChar=0\nEvtChar=0\n[User]\nCallSign=N0CALL\nUTCOffset=0\n";

[[noreturn]] void Die(const char* why)
{
    // The abort is what makes the fuzzer record the current input as a failure.
    std::fprintf(stderr, "station harness: %s\n", why);
    std::abort();
}

class FuzzApp : public CWinApp {
public:
    FuzzApp() : CWinApp("Nobrel") { SetRegistryKey("TAVRIK-1"); }
};

// Takes the reader's hand-offs as the view does: m_nRxLength bytes copied out
// under m_csRx into a buffer of the view's size, then the acknowledgement.
class HandoffTaker : public nobrel::platform::MessageSink {
public:
    explicit HandoffTaker(CStationCore& doc) : m_doc(doc), m_hWnd(nobrel::platform::RegisterMessageSink(this)) {}
    ~HandoffTaker() override { nobrel::platform::UnregisterMessageSink(m_hWnd); }
    HandoffTaker(const HandoffTaker&) = delete;
    HandoffTaker& operator=(const HandoffTaker&) = delete;

    LRESULT OnPostedMessage(UINT message, WPARAM, LPARAM) override
    {
        if (message != WM_DOWNLINK_RAW && message != WM_DOWNLINK_TELEMETRY)
            return 0;
        BYTE copy[RX_BUFFER_SIZE];
        Inside(m_doc).m_csRx.Lock();
        const DWORD n = Inside(m_doc).m_nRxLength;
        if (n > RX_BUFFER_SIZE)
            Die("a hand-off longer than its buffer");
        std::memcpy(copy, Inside(m_doc).m_rxBuffer, n);
        Inside(m_doc).m_csRx.Unlock();
        m_taken.push_back({message, std::vector<BYTE>(copy, copy + n)});
        Inside(m_doc).m_bFramePending = 0;
        return 0;
    }
    std::vector<Handoff> m_taken;
    HWND Window() const { return m_hWnd; }

private:
    CStationCore& m_doc;
    HWND m_hWnd;
};

struct World {
    World(int* argc, char*** argv) : qapp(*argc, *argv)
    {
        nobrel::res::RegisterResources();
        boxesBefore = nobrel::platform::SetMessageBoxHandler([this](const nobrel::platform::MessageBoxRequest& r) {
            std::lock_guard lock(boxLock);
            boxes.push_back(r.text);
            return IDOK;
        });
        doc = std::make_unique<CStationCore>(winApp.GetProfileStore(), nullptr);
        taker.emplace(*doc);
    }
    ~World()
    {
        doc->Close();
        taker.reset();
        doc.reset();
        nobrel::platform::SetMessageBoxHandler(boxesBefore);
    }

    QApplication qapp;
    FuzzApp winApp;
    std::mutex boxLock;
    std::vector<std::string> boxes;
    nobrel::platform::MessageBoxHandler boxesBefore;
    std::unique_ptr<CStationCore> doc;
    std::optional<HandoffTaker> taker;
};

// InitStation calls this before TheWorld, so the folder is built first and, as statics are
// destroyed in reverse, removed only after the World has closed.
QTemporaryDir& Scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The arguments count only on the first call, which builds the World and dereferences them; the
// null defaults serve later calls.
World& TheWorld(int* argc = nullptr, char*** argv = nullptr)
{
    static World world(argc, argv);
    return world;
}

} // namespace

void InitStation(int* argc, char*** argv, double clockRate)
{
    // Waits on the sped-up clock end when due, not up to 50 us later (half a
    // second of it at the reader's rate); the reader threads inherit this.
    prctl(PR_SET_TIMERSLACK, 1UL);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString home = QString::fromStdString(ScratchPath("config"));
    qputenv("XDG_CONFIG_HOME", home.toUtf8());
    QDir().mkpath(home + "/TAVRIK-1");
    QFile settings(home + "/TAVRIK-1/Nobrel.conf");
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Die("no settings file");
    settings.write(kSettings);
    settings.close();
    TheWorld(argc, argv);
    TakeBoxes(); // the port that is not there
    nobrel::platform::SetTestClock(1'000'000'000, clockRate);
}

CStationCore& Doc()
{
    return *TheWorld().doc;
}

HWND MainWindow()
{
    return TheWorld().taker->Window();
}

std::string ScratchPath(const std::string& name)
{
    return QDir(Scratch().path()).filePath(QString::fromStdString(name)).toStdString();
}

std::vector<Handoff> TakeHandoffs()
{
    return std::exchange(TheWorld().taker->m_taken, {});
}

std::vector<std::string> TakeBoxes()
{
    World& world = TheWorld();
    std::lock_guard lock(world.boxLock);
    return std::exchange(world.boxes, {});
}

void PumpEvents()
{
    // The 1 is a limit in milliseconds, and the call returns sooner when the queue is empty, so a
    // caller waiting for something has to loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // Without an event loop of its own the harness must let closed windows go itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ScriptedStation::ScriptedStation() : m_line(std::make_shared<nobrel::platform::ScriptedLine>())
{
    CStationCore& doc = Doc();
    Inside(doc).m_hComm = nobrel::platform::OpenScriptedPort(m_line);
    if (Inside(doc).m_hComm == INVALID_HANDLE_VALUE)
        Die("no scripted port");
    doc.SetPortTimeouts();
    SetCommState(Inside(doc).m_hComm, &Inside(doc).m_dcb);
}

ScriptedStation::~ScriptedStation()
{
    StopReader();
    CStationCore& doc = Doc();
    CloseHandle(Inside(doc).m_hComm);
    Inside(doc).m_hComm = INVALID_HANDLE_VALUE;
    // Messages posted before the stop are delivered now, not into the next input.
    PumpEvents();
    TakeHandoffs();
}

void ScriptedStation::StopReader()
{
    // This measures real time, not the accelerated test clock.
    const auto start = std::chrono::steady_clock::now();
    Doc().StopReader();
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2))
        Die("StopReader took more than 2 s");
}

} // namespace nobrel::fuzz

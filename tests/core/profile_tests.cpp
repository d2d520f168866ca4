/*
 * Checks what CProfileStore reads from and writes to its settings file, by putting files, folders
 * and FIFOs at that path and comparing the values returned with what is left on disk. The fixture
 * removes the file before each test, and a store reaches it only once SetRegistryKey has been
 * called. Without a QCoreApplication a write is in the file when the call returns; the last test
 * creates one, and there writes wait for an event loop turn or Flush.
 */
#include "profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

class ProfileStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test mode would move Qt's standard locations away from the XDG_CONFIG_HOME folder that
        // m_file is built from.
        QStandardPaths::setTestModeEnabled(false);
        // The variable has to be set for the run: an empty one makes this path relative to the
        // working directory.
        m_file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("TAVRIK-1/Nobrel.conf");
        QFile::remove(m_file);
    }
    void WriteFile(const char* text)
    {
        // Opening a file for writing does not create its folder, so that comes first.
        QDir().mkpath(QFileInfo(m_file).path());
        QFile f(m_file);
        // A failed ASSERT leaves only this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A missing file and an empty one both give an empty string here.
    std::string ReadFile() const
    {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    QString m_file;
};

} // namespace

TEST_F(ProfileStore, WithoutRegistryKeyReadsDefaultsAndWritesNothing)
{
    CProfileStore store;
    EXPECT_FALSE(store.WriteProfileInt("User", "UTCOffset", 3));
    // The value comes back unsigned, so the default -2 has to be cast to compare as -2 again.
    EXPECT_EQ(static_cast<int>(store.GetProfileInt("User", "UTCOffset", -2)), -2);
    EXPECT_EQ(store.GetProfileString("User", "CallSign", "<Unknown>"), "<Unknown>");
}

TEST_F(ProfileStore, ValuesSurviveInTheSettingsFile)
{
    {
        CProfileStore store;
        store.SetRegistryKey("TAVRIK-1");
        store.WriteProfileInt("Communications", "XonChar", -1);
        store.WriteProfileString("User", "CallSign", "N0CALL, op");
        store.WriteProfileString("User", "Empty", "");
        EXPECT_EQ(QString::fromStdString(store.GetFileName().str()), m_file);
    }
    // The first store is gone by now, so these values can only come from the file.
    CProfileStore store;
    store.SetRegistryKey("TAVRIK-1");
    // Only the low byte counts for a character setting: -1 masked with 0xFF is 255.
    EXPECT_EQ(store.GetProfileInt("Communications", "XonChar", 0) & 0xFF, 0xFFu);
    EXPECT_EQ(store.GetProfileString("User", "CallSign", ""), "N0CALL, op");
    // A key stored empty differs from an absent one: it gives the empty string, not the default.
    EXPECT_EQ(store.GetProfileString("User", "Empty", "x"), "");
    EXPECT_EQ(store.GetProfileString("User", "Absent", "dflt"), "dflt");
}

TEST_F(ProfileStore, HandEditedValuesReadSafely)
{
    WriteFile("[Communications]\nDCBBaudRate=fast\nByteSize= 264\nXonLim=99999999999\nPort=COM1, COM2\n");
    CProfileStore store;
    store.SetRegistryKey("TAVRIK-1");
    EXPECT_EQ(store.GetProfileInt("Communications", "DCBBaudRate", 9600), 9600u);
    // The blank before the number is skipped and the value is not cut to a byte: 264 modulo 256 is
    // 8, which would look just like the default.
    EXPECT_EQ(store.GetProfileInt("Communications", "ByteSize", 8), 264u);
    // 99999999999 does not fit in 32 bits, so the default comes back instead of a truncated
    // number.
    EXPECT_EQ(store.GetProfileInt("Communications", "XonLim", 1), 1u);
    // QSettings splits an unquoted value at its commas; the store has to give the text back in one
    // piece.
    EXPECT_EQ(store.GetProfileString("Communications", "Port", "NONE"), "COM1, COM2");
}

// Binary values written by hand (QSettings would trust the counts in them and
// ask for gigabytes) are left out of the file before it is read or written;
// everything else in it stays.
TEST_F(ProfileStore, HandWrittenBinaryValuesAreLeftOutOfTheFile)
{
    // Found by the fuzzer: these eleven bytes made QSettings ask for 22 GB.
    WriteFile("[Communications]\nPort=/dev/ttyUSB0\nXonChar=@Variant(\\0\\0\\0\\v7f\x0b)\n"
              "ErrorChar=\"\\x40Variant(\\0\\0\\0\\v7f\\x0b)\"\nEofChar=@DateTime(\\0\\0\\0\\x10\\0)\n"
              "XoffChar=19\n[User]\nCallSign=\"DL1ABC, portable\"\nName=@@Variant(text)\n");
    CProfileStore store;
    store.SetRegistryKey("TAVRIK-1");
    EXPECT_EQ(store.GetProfileInt("Communications", "XonChar", 17), 17u);
    // This one is quoted and hides its "@" as \x40, so a search for the plain marker alone would
    // miss it.
    EXPECT_EQ(store.GetProfileInt("Communications", "ErrorChar", 0), 0u);
    EXPECT_EQ(store.GetProfileInt("Communications", "EofChar", 0), 0u);
    EXPECT_EQ(store.GetProfileInt("Communications", "XoffChar", 0), 19u);
    EXPECT_EQ(store.GetProfileString("Communications", "Port", "NONE"), "/dev/ttyUSB0");
    EXPECT_EQ(store.GetProfileString("User", "CallSign", ""), "DL1ABC, portable");
    EXPECT_EQ(store.GetProfileString("User", "Name", ""), "@Variant(text)"); // a written "@", as QSettings writes it
    // No write was made: opening and reading were enough to drop the three entries, with the other
    // lines unchanged and in order.
    EXPECT_EQ(ReadFile(), "[Communications]\nPort=/dev/ttyUSB0\nXoffChar=19\n[User]\nCallSign=\"DL1ABC, portable\"\n"
                          "Name=@@Variant(text)\n");

    // An edit while the store is open is looked through too, and a write keeps the rest.
    WriteFile("[Communications]\nPort=/dev/ttyUSB1\nXonChar=@Variant(\\0\\0\\0\\v7f\x0b)\n");
    // The same store picks up the new file without SetRegistryKey being called again.
    EXPECT_EQ(store.GetProfileString("Communications", "Port", "NONE"), "/dev/ttyUSB1");
    EXPECT_TRUE(store.WriteProfileInt("Communications", "XoffChar", 19));
    const std::string text = ReadFile();
    EXPECT_EQ(text.find("Variant("), std::string::npos) << text;
    EXPECT_NE(text.find("Port=/dev/ttyUSB1"), std::string::npos) << text;
    EXPECT_NE(text.find("XoffChar=19"), std::string::npos) << text;
}

namespace {

// Lets a reader stuck on the FIFO go after a while, so a fault fails the test instead of hanging it.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString& path)
        : m_thread([this, file = QFile::encodeName(path).toStdString()] {
              for (int tick = 0; !m_done; ++tick) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  // Sixty ticks of 50 ms keep it quiet for about 3 s, longer than the 2 s a case
                  // may take, so a reader it had to free still fails the test.
                  if (tick < 60)
                      continue;
                  // Opening the write end releases a reader blocked in open, and closing it gives
                  // that reader end of file. With O_NONBLOCK the call fails at once when nobody is
                  // reading, so the watchdog cannot get stuck itself.
                  if (const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                      ::close(fd);
              }
          })
    {
    }
    ~FifoWatchdog()
    {
        m_done = true;
        m_thread.join();
    }

private:
    // Stays declared before m_thread: members are initialised in that order, and the thread reads
    // this flag as soon as it starts.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

TEST_F(ProfileStore, WhatIsNoRegularFileIsNeitherReadNorWrittenAndNeverWaitedFor)
{
    namespace fs = std::filesystem;
    const fs::path path = QFile::encodeName(m_file).toStdString();
    const auto fifo = [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const struct {
        const char* kind;
        bool fileFirst; // a regular file at first, the FIFO put in its place while the store is open
        std::function<void()> make;
        fs::file_type type;
    } cases[] = {
        {"a FIFO", false, fifo, fs::file_type::fifo},
        {"a folder", false, [&] { fs::create_directories(path); }, fs::file_type::directory},
        {"a FIFO put in place of the file", true, fifo, fs::file_type::fifo},
    };
    for (const auto& c : cases) {
        // SetUp ran once for all the cases, so what the previous case left at the path is cleared
        // here.
        fs::remove_all(path);
        fs::create_directories(path.parent_path());
        if (c.fileFirst)
            WriteFile("[User]\nCallSign=N0CALL\n");
        else
            c.make();
        // Declared before the store and so destroyed after it, which covers a store that blocks in
        // its destructor too.
        const FifoWatchdog watchdog(m_file);
        const auto start = std::chrono::steady_clock::now();
        CProfileStore store;
        store.SetRegistryKey("TAVRIK-1");
        if (c.fileFirst) {
            EXPECT_EQ(store.GetProfileString("User", "CallSign", "<Unknown>"), "N0CALL");
            EXPECT_FALSE(store.IsRefused());
            fs::remove(path);
            c.make();
        }
        // In the third case N0CALL was read a moment ago; the default shows that the path is
        // checked again and the old value is not served.
        EXPECT_EQ(store.GetProfileString("User", "CallSign", "<Unknown>"), "<Unknown>") << c.kind;
        EXPECT_EQ(static_cast<int>(store.GetProfileInt("User", "UTCOffset", -2)), -2) << c.kind;
        EXPECT_FALSE(store.WriteProfileInt("User", "UTCOffset", 3)) << c.kind;
        EXPECT_FALSE(store.WriteProfileString("User", "CallSign", "N0CALL")) << c.kind;
        EXPECT_TRUE(store.IsRefused()) << c.kind;
        EXPECT_EQ(QString::fromStdString(store.GetFileName().str()), m_file) << c.kind;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.kind;
        // A write that replaced the path by renaming a new file over it would show here as a
        // regular file.
        EXPECT_EQ(fs::status(path).type(), c.type) << c.kind;
    }
    fs::remove_all(path);
}

// Writes made on the GUI thread are held and go to the file together, in one
// write, when its event loop next turns or at a flush; reads see them at once.
TEST_F(ProfileStore, WritesReachTheFileTogetherAtTheNextTurnOfTheEventLoopOrAFlush)
{
    // QCoreApplication keeps references to argc and argv, so both must outlive it.
    int argc = 1;
    char arg0[] = "core_tests";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    const auto fileText = [this] {
        QFile f(m_file);
        // Unlike ReadFile, this tells a missing file from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(none)");
    };
    // A file replaced by renaming gets another inode number, while one rewritten in place keeps
    // it; 0 stands for no file.
    const auto fileId = [this] {
        struct stat info {};
        return ::stat(QFile::encodeName(m_file).constData(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    CProfileStore store;
    store.SetRegistryKey("TAVRIK-1");
    EXPECT_TRUE(store.WriteProfileString("User", "CallSign", "N0CALL"));
    EXPECT_TRUE(store.WriteProfileInt("User", "UTCOffset", 3));
    EXPECT_EQ(store.GetProfileString("User", "CallSign", "<Unknown>"), "N0CALL");
    EXPECT_EQ(fileText(), "(none)");
    QCoreApplication::processEvents();
    EXPECT_EQ(fileText(), "[User]\nCallSign=N0CALL\nUTCOffset=3\n");

    const ino_t written = fileId();
    store.WriteProfileInt("User", "UTCOffset", 3); // the same again: nothing to write
    QCoreApplication::processEvents();
    EXPECT_EQ(fileId(), written);
    store.WriteProfileInt("User", "UTCOffset", -4);
    // A null string removes the key, so the read below gives its default and the line is gone
    // after the flush.
    store.WriteProfileString("User", "CallSign", nullptr);
    EXPECT_EQ(store.GetProfileString("User", "CallSign", "<Unknown>"), "<Unknown>");
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(fileText(), "[User]\nUTCOffset=-4\n");
    EXPECT_NE(fileId(), written); // the file is replaced as a whole
}

// Port names, refusals of what is no terminal, and exclusive opening.
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace serial_test {
namespace {

namespace fs = std::filesystem;

// One row of the name table: the port name as a caller gives it, and the path it must turn into.
struct NameCase {
    const char* name;
    const char* path;
};

class DevicePath : public ::testing::TestWithParam<NameCase> {};

// Only COM1 to COM9 are translated, in either case, with the number lowered by one: com3 becomes
// /dev/ttyS2. Anything else must come back unchanged, including the near misses COM0, COM10 and
// bare COM.
TEST_P(DevicePath, MapsComNamesOnly)
{
    EXPECT_EQ(nobrel::platform::SerialDevicePath(GetParam().name), GetParam().path);
}

// The cases stay numbered rather than named: gtest accepts only letters, digits and underscores in
// a case name, which the empty name and the /dev paths would break.
INSTANTIATE_TEST_SUITE_P(Table, DevicePath,
                         ::testing::Values(NameCase{"COM1", "/dev/ttyS0"}, NameCase{"COM9", "/dev/ttyS8"},
                                           NameCase{"com3", "/dev/ttyS2"}, NameCase{"COM0", "COM0"},
                                           NameCase{"COM10", "COM10"}, NameCase{"COM", "COM"}, NameCase{"", ""},
                                           NameCase{"/dev/ttyUSB0", "/dev/ttyUSB0"},
                                           NameCase{"/dev/serial/by-id/usb-X-if00", "/dev/serial/by-id/usb-X-if00"}));

// A scratch folder of its own for each test.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("NOBREL_TEST_TMP");
        fs::path root = base ? fs::path(base) : fs::temp_directory_path();
        fs::create_directories(root);
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string and
        // afterwards holds the real folder name.
        std::string templ = (root / "serial-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        // Set only once the folder exists, because TearDown runs even after a failed SetUp and
        // deletes whatever this names.
        folder_ = templ;
    }
    // Symbolic links are removed as links, so a linked pseudo-terminal is left alone.
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(ScratchFolder, WhatIsNoTerminalOpensNothingAndCreatesNothing)
{
    const fs::path file = folder_ / "notes.txt";
    // The temporary stream closes at the end of this statement, so the four bytes are in the file
    // before any open is tried.
    std::ofstream(file) << "keep";
    const fs::path missing = folder_ / "ttyUSB7";
    const fs::path fifo = folder_ / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::size_t handles_before = nobrel::platform::OpenHandleCount();
    // What exists but is no terminal gives ERROR_INVALID_PARAMETER; what can't be found gives
    // ERROR_FILE_NOT_FOUND, also when a parent folder is missing or the name is empty.
    const struct {
        std::string name;
        DWORD error;
        const char* why;
    } cases[] = {
        {file.string(), ERROR_INVALID_PARAMETER, "not a serial device"},
        {"/dev/null", ERROR_INVALID_PARAMETER, "not a serial device"},
        {fifo.string(), ERROR_INVALID_PARAMETER, "not a serial device"},
        {folder_.string(), ERROR_INVALID_PARAMETER, "not a serial device"},
        {missing.string(), ERROR_FILE_NOT_FOUND, "no such device"},
        {(folder_ / "no" / "dir").string(), ERROR_FILE_NOT_FOUND, "no such device"},
        {"", ERROR_FILE_NOT_FOUND, "no such device"},
    };
    for (const auto& c : cases) {
        // Neighbouring cases expect the same code, so one left over from the case before could
        // pass for a fresh one.
        SetLastError(0);
        EXPECT_EQ(open_port(c.name), INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(nobrel::platform::PortOpenFailure(), c.why) << c.name;
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(fs::file_size(file), 4u);
    // Just notes.txt and pipe: no refused name was created on the way.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
    EXPECT_EQ(nobrel::platform::OpenHandleCount(), handles_before);
}

TEST(PortOpen, NullNameIsRefused)
{
    // Called directly because open_port takes a std::string, which can't carry a null pointer.
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ScratchFolder, LinkToAPseudoTerminalOpensIt)
{
    PtyPair pty;
    const fs::path link = folder_ / "tnc";
    fs::create_symlink(pty.slave_path(), link);
    PortHandle port(open_port(link.string()));
    ASSERT_TRUE(port.valid()) << GetLastError();
    // In canonical mode the 0x00 after the line end would be held back and not counted, so a count
    // of 3 also shows that the port left that mode.
    pty.send({0x41, 0x0D, 0x00});
    EXPECT_EQ(wait_queued(port.get(), 3), 3u);
}

class Exclusive : public ScratchFolder {
protected:
    PtyPair pty_;
};

TEST_F(Exclusive, SecondOpenFailsUntilTheFirstCloses)
{
    PortHandle first(open_port(pty_.slave_path()));
    ASSERT_TRUE(first.valid());
    const fs::path link = folder_ / "same-device";
    fs::create_symlink(pty_.slave_path(), link);
    // The same device under two names: the refusal has to go by the device, not by the path it was
    // opened with.
    for (const std::string& name : {pty_.slave_path(), link.string()}) {
        SetLastError(0);
        EXPECT_EQ(open_port(name), INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << name;
    }
    first.close();
    PortHandle again(open_port(pty_.slave_path()));
    EXPECT_TRUE(again.valid()) << GetLastError();
}

TEST_F(Exclusive, OpenFromAnotherProcessFails)
{
    PortHandle held(open_port(pty_.slave_path()));
    ASSERT_TRUE(held.valid());
    // Built before the fork, since getpid in the child would give the child's own number. It ends
    // at the bracket because the holder's program name is not checked here.
    const std::string held_by = "held by process " + std::to_string(getpid()) + " (";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const HANDLE h = open_port(pty_.slave_path());
        // The child reports through its exit status, as a gtest failure recorded there would never
        // reach the parent. _exit also keeps it from running the parent's exit handlers or
        // flushing copied output buffers.
        _exit(h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION &&
                      nobrel::platform::PortOpenFailure().rfind(held_by, 0) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A process that holds the device in exclusive mode but takes no lock: it
// turns away others' opens but root's.
class ExclusiveHolder {
public:
    // Returns only after the child has reported over the pipe, so opened() is settled and the
    // device is already held when the test goes on.
    explicit ExclusiveHolder(const std::string& path)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_NAME, "probe-holder");
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char state = fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &state, 1);
            // Keeps the descriptor, and with it the exclusive mode, until the destructor kills the
            // process.
            pause();
            _exit(0);
        }
        ::close(ready[1]);
        char state = 0;
        // With the parent's write end closed, a child that dies early makes the read return 0
        // instead of blocking, and opened_ stays false.
        opened_ = pid_ > 0 && ::read(ready[0], &state, 1) == 1 && state == 'y';
        ::close(ready[0]);
    }
    ~ExclusiveHolder()
    {
        // The guard matters: kill with a pid of -1 would signal every process the user may reach.
        // Waiting afterwards ensures the holder is gone, and its descriptor closed, before the
        // device is opened again.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool opened() const { return opened_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool opened_ = false;
};

TEST_F(Exclusive, ADeviceAnotherProcessHoldsWithoutALockIsRefusedAndItsHolderNamed)
{
    const std::size_t handles_before = nobrel::platform::OpenHandleCount();
    {
        ExclusiveHolder holder(pty_.slave_path());
        ASSERT_TRUE(holder.opened());
        // Run as root, the kernel would let this open through despite the exclusive mode, so the
        // layer has to notice the holder itself.
        EXPECT_EQ(open_port(pty_.slave_path()), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(nobrel::platform::PortOpenFailure(),
                  "held by process " + std::to_string(holder.pid()) + " (probe-holder)");
        EXPECT_EQ(nobrel::platform::OpenHandleCount(), handles_before);
    }
    PortHandle port(open_port(pty_.slave_path())); // free again once the holder has gone
    EXPECT_TRUE(port.valid()) << nobrel::platform::PortOpenFailure();
    // A successful open clears the text left by the refusal before it.
    EXPECT_EQ(nobrel::platform::PortOpenFailure(), "");
}

// Run as a user outside the device's group, the open is refused and the
// group named. Needs root to become that user.
TEST_F(Exclusive, PermissionDeniedNamesTheGroupToJoin)
{
    const group* dialout = getgrnam("dialout");
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !dialout || !nobody)
        GTEST_SKIP() << "needs root, a dialout group and a nobody user";
    // With root as owner, dialout as group and mode 0660, the nobody user falls under others and
    // has no access.
    ASSERT_EQ(chown(pty_.slave_path().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(pty_.slave_path().c_str(), 0660), 0);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups go first and the user last: once the process is no longer root, it may not change
        // its groups.
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(1);
        const bool refused = open_port(pty_.slave_path()) == INVALID_HANDLE_VALUE;
        const std::string text = refused ? std::to_string(GetLastError()) + " " + nobrel::platform::PortOpenFailure()
                                         : std::string("opened");
        [[maybe_unused]] const ssize_t n = ::write(answer[1], text.data(), text.size());
        _exit(0);
    }
    ::close(answer[1]);
    char text[256] = {};
    const ssize_t n = ::read(answer[0], text, sizeof text - 1);
    ::close(answer[0]);
    waitpid(child, nullptr, 0);
    // Nothing arrives if the child could not change user, as it then exits without writing.
    ASSERT_GT(n, 0);
    EXPECT_STREQ(text, "5 permission denied (add your user to the dialout group)");
}

TEST(PortEnumeration, ListsExistingDevicesSorted)
{
    const std::vector<std::string> ports = nobrel::platform::EnumerateSerialPorts();
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    for (const std::string& port : ports)
        EXPECT_TRUE(fs::exists(port)) << port;
    // Exactly the 16550-style ports whose chip is there (it answers its type,
    // where a missing one says "unknown") or that another program holds.
    std::error_code error;
    for (fs::directory_iterator it("/dev", error), end; !error && it != end; it.increment(error)) {
        const std::string port = it->path().string();
        if (!port.starts_with("/dev/ttyS"))
            continue;
        const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        serial_struct info{};
        // A port held elsewhere fails with EBUSY and counts as there; so does one that opens but
        // refuses the type query. Only an answer of PORT_UNKNOWN, or another open error, means
        // absent.
        const bool bThere = fd < 0 ? errno == EBUSY : ::ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
        if (fd >= 0)
            ::close(fd);
        // Counting rather than searching also catches a port listed twice.
        EXPECT_EQ(std::count(ports.begin(), ports.end(), port), bThere ? 1 : 0) << port;
    }
}

} // namespace
} // namespace serial_test

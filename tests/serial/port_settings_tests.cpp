// Line settings through a real pseudo-terminal, seen from a second descriptor.
#include "case_name.h"
#include "dcb_cases.h"
#include "termios2_probe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace serial_test {
namespace {

// A rate with no case here, 250000 for instance, gives CBAUDEX, the same value the table test
// expects where standard_rate is false.
speed_t b_constant(DWORD rate)
{
    switch (rate) {
    case 1200:
        return B1200;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 4000000:
        return B4000000;
    default:
        return CBAUDEX; // BOTHER: the number is in the termios2 record
    }
}

// Compares raw bytes, so bit fields, reserved members and padding count as well. Both sides must
// therefore start from DCB{} or from a copy; a DCB left uninitialised could differ in bytes that
// no test set.
bool same_dcb(const DCB& a, const DCB& b)
{
    return std::memcmp(&a, &b, sizeof(DCB)) == 0;
}

// The observer is opened before the port, so that the port's exclusive mode
// does not turn it away; through it the test sees what the device was given.
class PortSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process, where a hang-up could signal it.
        observer_ = ::open(pty_.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(observer_, 0);
    }
    void TearDown() override
    {
        // The port goes first, while the observer and the pair still exist. The later close from
        // ~PortHandle then finds INVALID_HANDLE_VALUE and does nothing.
        port_.close();
        ::close(observer_);
    }
    void open()
    {
        // The argument is evaluated before reset closes the old handle. A test that opens a second
        // time has to call port_.close() first, or the exclusive port would still be held during
        // the new open.
        port_.reset(open_port(pty_.slave_path()));
        ASSERT_TRUE(port_.valid()) << GetLastError();
    }
    // Reads the settings past the port layer, so a value the layer merely remembers cannot pass
    // for one that reached the terminal.
    termios device() const
    {
        termios t{};
        tcgetattr(observer_, &t);
        return t;
    }

    PtyPair pty_;
    int observer_ = -1;
    PortHandle port_;
};

class DcbOnDevice : public PortSettings, public ::testing::WithParamInterface<DcbCase> {};

TEST_P(DcbOnDevice, IsKeptAndReachesTheTerminal)
{
    const DcbCase& c = GetParam();
    open();
    // SetCommState takes a non-const pointer, so it gets a copy. The checks below compare with
    // c.dcb, and a call that altered its argument could not hide the difference.
    DCB applied = c.dcb;
    ASSERT_TRUE(SetCommState(port_.get(), &applied)) << GetLastError();

    DCB read_back{};
    ASSERT_TRUE(GetCommState(port_.get(), &read_back));
    EXPECT_TRUE(same_dcb(read_back, c.dcb));

    // A pseudo-terminal always reports CS8 without PARENB; the encoding test covers those two.
    const termios t = device();
    EXPECT_EQ(cfgetospeed(&t), c.standard_rate ? b_constant(c.dcb.BaudRate) : CBAUDEX);
    // The speed bits hold just a code, and CBAUDEX is the same for all rates without one. This
    // compares the number itself.
    EXPECT_EQ(output_speed(observer_), c.dcb.BaudRate);
    // PARODD is read together with CMSPAR: without it the bit chooses odd over even, with it mark
    // over space.
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.has(kParodd));
    EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.has(kCmspar));
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.has(kCstopb));
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.has(kCrtscts));
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.has(kIxon));
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.has(kIxoff));
    // cc_t is unsigned. If the DCB's character is signed, a value above 0x7F would compare as
    // negative without the cast.
    EXPECT_EQ(t.c_cc[VSTART], static_cast<cc_t>(c.dcb.XonChar));
    EXPECT_EQ(t.c_cc[VSTOP], static_cast<cc_t>(c.dcb.XoffChar));
    // Raw mode, in both directions. ICANON would hold input back until a line end, ISIG would turn
    // a byte such as 0x03 into a signal, OPOST could expand a newline, and ISTRIP would clear the
    // top bit of binary data.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    // CLOCAL makes the line ignore carrier loss and CREAD enables the receiver.
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
}

INSTANTIATE_TEST_SUITE_P(Table, DcbOnDevice, ::testing::ValuesIn(dcb_cases()), CaseName());

// Each case spoils a copy of settings that were just accepted, so the refusal can come only from
// what spoil changed. The lambdas capture nothing and so convert to a plain function pointer.
struct RefusedCase {
    const char* name;
    void (*spoil)(DCB&);
};

class RefusedDcb : public PortSettings, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDcb, FailsWith87AndChangesNothing)
{
    open();
    // 7 data bits, even parity and two stop bits at 19200 are far from a usual default, so a
    // refusal that reset the port would show.
    DCB good = make_dcb(19200, 7, EVENPARITY, TWOSTOPBITS);
    ASSERT_TRUE(SetCommState(port_.get(), &good));
    const termios before = device();

    DCB bad = good;
    GetParam().spoil(bad);
    // Clears the thread's error code, so the 87 expected below cannot be left over from an earlier
    // call.
    SetLastError(0);
    EXPECT_FALSE(SetCommState(port_.get(), &bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    DCB now{};
    ASSERT_TRUE(GetCommState(port_.get(), &now));
    EXPECT_TRUE(same_dcb(now, good));
    const termios after = device();
    // GetCommState may answer from what the layer remembers. Comparing the device's flags and
    // speed as well catches a refusal that came after part of the settings had been written.
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(output_speed(observer_), 19200u);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedDcb,
                         ::testing::Values(RefusedCase{"nine_data_bits", [](DCB& d) { d.ByteSize = 9; }},
                                           RefusedCase{"four_data_bits", [](DCB& d) { d.ByteSize = 4; }},
                                           RefusedCase{"speed_zero", [](DCB& d) { d.BaudRate = 0; }},
                                           RefusedCase{"parity_5", [](DCB& d) { d.Parity = 5; }},
                                           RefusedCase{"stop_bits_3", [](DCB& d) { d.StopBits = 3; }},
                                           RefusedCase{"same_xon_and_xoff",
                                                       [](DCB& d) {
                                                           // Equal characters are tested with fInX on, so that
                                                           // XON/XOFF is in use and the two would be
                                                           // indistinguishable on the line.
                                                           d.fInX = 1;
                                                           d.XoffChar = d.XonChar;
                                                       }}),
                         CaseName());

// Sets up the terminal through the observer before the port exists. Opening must take over speed,
// stop bits, RTS/CTS and the two flow characters, yet clear line editing, echo, IXON and newline
// translation.
TEST_F(PortSettings, FreshPortReportsTheDeviceAndIsBinary)
{
    termios t = device();
    cfsetospeed(&t, B4800);
    cfsetispeed(&t, B4800);
    t.c_cflag |= CSTOPB | CRTSCTS;
    t.c_iflag |= IXON | ICRNL;
    t.c_lflag |= ICANON | ECHO;
    t.c_cc[VSTART] = 0x01;
    t.c_cc[VSTOP] = 0x02;
    ASSERT_EQ(tcsetattr(observer_, TCSANOW, &t), 0);
    open();

    DCB dcb{};
    ASSERT_TRUE(GetCommState(port_.get(), &dcb));
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.BaudRate, 4800u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
    EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_HANDSHAKE);
    EXPECT_EQ(dcb.fOutX, 0u); // binary from the open on: XON/XOFF would swallow bytes
    EXPECT_EQ(dcb.XonChar, 0x01);
    EXPECT_EQ(dcb.XoffChar, 0x02);

    const termios now = device();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(now.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(now.c_cflag & (CSTOPB | CRTSCTS), tcflag_t{CSTOPB | CRTSCTS});
}

// Everything a DCB holds, most of which termios has no place for.
DCB full_dcb()
{
    // Nearly every setting differs from zero, and the two limits differ from each other, so a
    // member that is lost or swapped shows up in same_dcb.
    DCB dcb = with_flow(make_dcb(19200, 7, EVENPARITY, TWOSTOPBITS), false, RTS_CONTROL_ENABLE, true, true);
    dcb.fParity = 1;
    dcb.fOutxDsrFlow = 1;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fDsrSensitivity = 1;
    dcb.fTXContinueOnXoff = 1;
    dcb.fErrorChar = 1;
    dcb.fNull = 1;
    dcb.fAbortOnError = 1;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    dcb.ErrorChar = '?';
    dcb.EofChar = 0x1A;
    dcb.EvtChar = '\n';
    return dcb;
}

// Closes and reopens the port to show that settings are remembered beyond the handle, then changes
// the terminal directly to show which side wins for each member.
TEST_F(PortSettings, AppliedSettingsOutliveTheHandleWithTheDeviceReportOver)
{
    const DCB applied = full_dcb();
    open();
    DCB given = applied;
    ASSERT_TRUE(SetCommState(port_.get(), &given));
    port_.close();

    open(); // as the settings dialog does, on a port the station has configured
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port_.get(), &dcb));
    EXPECT_TRUE(same_dcb(dcb, applied));
    EXPECT_NE(device().c_iflag & IXOFF, 0u); // the reopen kept XON/XOFF as it was set

    // Changed behind the layer's back: the device's word counts where it has one.
    termios t = device();
    // Both directions are set, so the terminal does not end up with one rate for input and another
    // for output.
    cfsetospeed(&t, B4800);
    cfsetispeed(&t, B4800);
    t.c_iflag &= ~IXON;
    ASSERT_EQ(tcsetattr(observer_, TCSANOW, &t), 0);
    ASSERT_TRUE(GetCommState(port_.get(), &dcb));
    // Just two members follow the device: BaudRate goes from 19200 to 4800 and fOutX from 1 to 0.
    // XonLim stays 2048 because termios has no field that could contradict it.
    DCB expected = applied;
    expected.BaudRate = 4800;
    expected.fOutX = 0;
    EXPECT_TRUE(same_dcb(dcb, expected));
    EXPECT_EQ(dcb.ByteSize, 7); // a pseudo-terminal reports 8 whatever it is given
    EXPECT_EQ(dcb.XonLim, 2048);
}

// Remembered settings must belong to the device and not to its path: a new pseudo-terminal under
// an old name must not inherit them.
TEST(DeviceMemory, APseudoTerminalMadeAgainUnderTheSameNameStartsFresh)
{
    std::string path;
    {
        // The pair is declared before the port, so at the end of the block the port closes first
        // and then the master, which frees the number for reuse.
        PtyPair first;
        path = first.slave_path();
        PortHandle port(open_port(path));
        DCB dcb = full_dcb();
        ASSERT_TRUE(SetCommState(port.get(), &dcb));
    }
    // The kernel hands out the lowest free number: usually the same one again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Destroyed at the end of each pass, which gives a wrong number back before the next
        // attempt.
        PtyPair again;
        if (again.slave_path() != path)
            continue;
        PortHandle port(open_port(path));
        DCB dcb{};
        ASSERT_TRUE(GetCommState(port.get(), &dcb));
        // full_dcb left 2048 here; a zero shows that the old record was not used.
        EXPECT_EQ(dcb.XonLim, 0);
        EXPECT_EQ(dcb.fOutX, 0u);
        EXPECT_EQ(dcb.fAbortOnError, 0u);
        return;
    }
    // Another process may hold the number, which says nothing about the layer, so the test skips
    // instead of failing.
    GTEST_SKIP() << "no pseudo-terminal came again under " << path;
}

} // namespace
} // namespace serial_test

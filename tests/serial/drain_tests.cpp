// New line settings wait for queued output to leave at the old ones, but not
// for output that flow control holds up.
#include "case_name.h"
#include "ioctl_spy.h"
#include "pty_pair.h"
#include "termios2_probe.h"

#include <gtest/gtest.h>

#include <ostream>

namespace serial_test {
namespace {

struct DrainCase {
    const char* name;
    OutputQueue queue;
    std::vector<SettingsRequest> expected;
};

std::ostream& operator<<(std::ostream& os, const DrainCase& c)
{
    return os << c.name;
}

class SettingsAndQueuedOutput : public ::testing::TestWithParam<DrainCase> {};

TEST_P(SettingsAndQueuedOutput, WaitWhileTheQueueMoves)
{
    const DrainCase& c = GetParam();
    PtyPair pty;
    PortHandle port(open_port(pty.slave_path()));
    ASSERT_TRUE(port.valid());
    DCB dcb = plain_dcb(57600);
    ASSERT_TRUE(SetCommState(port.get(), &dcb));

    spy_start(c.queue);
    dcb.BaudRate = 38400;
    const BOOL applied = SetCommState(port.get(), &dcb);
    const std::vector<SettingsRequest> requests = spy_stop();
    EXPECT_TRUE(applied);
    EXPECT_EQ(requests, c.expected);
    EXPECT_FALSE(spy_waited_on_stuck_queue());
    EXPECT_EQ(output_speed(pty.master()), 38400u);
}

// Built one case at a time: GCC 12's optimiser misreads a braced table of
// nested vectors as reading them uninitialised.
std::vector<DrainCase> DrainCases()
{
    std::vector<DrainCase> cases;
    cases.push_back({"nothing_queued", OutputQueue{}, {SettingsRequest::after_output}});
    cases.push_back({"queue_draining", OutputQueue{{40, 25, 25, 9, 0}, false}, {SettingsRequest::after_output}});
    cases.push_back({"held_by_flow_control", OutputQueue{{5}, true}, {SettingsRequest::at_once}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsAndQueuedOutput, ::testing::ValuesIn(DrainCases()), CaseName());

} // namespace
} // namespace serial_test

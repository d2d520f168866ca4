// A telemetry log that cannot be written: the user is told once, naming the
// file, the display goes on, and the log resumes once it can be written.
#include "app_log_fixture.h"

#include "phtsim/frames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

// Sends a frame and waits until the view's timer has shown it (and tried the log).
bool ShowVoltage(std::int32_t millivolts)
{
    Pht().Send(phtsim::MainVoltageFrame(millivolts));
    return PumpUntil(
        [&] { return Inside(*Doc()).m_telemetry.nMainVoltage == millivolts && Inside(*Doc()).m_bNewTelemetry == 0; });
}

std::string LogText()
{
    QFile f(QString::fromStdString(LogPath()));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

} // namespace

TEST(TelemetryLog, UnwritableLogIsReportedOnceAndTheDisplayGoesOn)
{
    ASSERT_EQ(Inside(*Doc()).m_strLogFile, LogPath().c_str());
    ASSERT_EQ(Inside(*Doc()).m_bReaderRun, 1);
    MessageBoxes boxes;
    ASSERT_TRUE(ShowVoltage(7001));
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() >= 1; }));
    const ShownBox told{"Unable to write to the telemetry log\n" + LogPath(), "Telemetry Log", MB_ICONEXCLAMATION,
                        false};
    EXPECT_EQ(boxes.Shown().front(), told);

    for (std::int32_t mv = 7002; mv <= 7005; ++mv)
        ASSERT_TRUE(ShowVoltage(mv)) << mv; // each shown at a tick that failed to log it
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(Frame()->IsWindowVisible());

    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(LogFolder())));
    ASSERT_TRUE(ShowVoltage(7006));
    ASSERT_TRUE(PumpUntil([] { return LogText().find(", 7006, ") != std::string::npos; }));
    EXPECT_EQ(boxes.Count(), 1u);
}

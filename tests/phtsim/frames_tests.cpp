/*
 * Pins down the byte layout of the frames that go on the line. A telemetry frame is the lead 0x05,
 * a two-byte payload length and the payload, whose first byte is the kind in the named frames; an
 * uptime frame has a fixed size with its text at offset 10. The expected bytes are written out by
 * hand, so they do not follow a change in the builders.
 */
#include "phtsim/frames.h"

#include <gtest/gtest.h>

namespace {

using namespace phtsim;
using std::chrono::seconds;

struct FrameCase {
    const char* name;
    Bytes frame;
    Bytes expected;
};

TEST(FrameBuilders, EveryKindPutsItsExactBytesOnTheLine)
{
    // The length counts the kind byte too: a four-byte value gives 5, a single byte 2, ten
    // temperatures 11, five sun sensors 21. Values go low byte first, negative ones in two's
    // complement: 7421 is 0x1CFD and goes out as FD 1C 00 00.
    const std::vector<FrameCase> cases{
        {"amps in batteries", AmpsInBatteriesFrame(-1000), {0x05, 5, 0, 0, 0x18, 0xFC, 0xFF, 0xFF}},
        {"kind 1", Kind1ValueFrame(0x01020304), {0x05, 5, 0, 1, 0x04, 0x03, 0x02, 0x01}},
        {"main voltage", MainVoltageFrame(7421), {0x05, 5, 0, 2, 0xFD, 0x1C, 0, 0}},
        {"images available", ImagesAvailableFrame(255), {0x05, 2, 0, 3, 0xFF}},
        {"temperatures",
         TemperaturesFrame({21, -128, 18, 25, 19, 20, 15, 16, 30, -10}),
         {0x05, 11, 0, 4, 21, 0x80, 18, 25, 19, 20, 15, 16, 30, 0xF6}},
        {"sun sensors", SunSensorsFrame({1, 2, 3, 4, -5}), {0x05, 21, 0, 5, 1, 0, 0, 0, 2,    0,    0,    0,
                                                            3,    0,  0, 0, 4, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}},
        {"KORVEX boot", KorvexBootFrame(1), {0x05, 2, 0, 6, 1}},
        {"CDS boot", CdsBootFrame(200), {0x05, 2, 0, 7, 200}},
        {"main current", MainCurrentFrame(312), {0x05, 5, 0, 8, 0x38, 0x01, 0, 0}},
        {"kind 9", Kind9ValueFrame(0xF6), {0x05, 2, 0, 9, 0xF6}},
        {"Mode-L state", ModeLStateFrame(1), {0x05, 2, 0, 10, 1}},
        {"Mode-A state", ModeAStateFrame(0), {0x05, 2, 0, 11, 0}},
        {"cameras state", CamerasStateFrame(-1), {0x05, 2, 0, 12, 0xFF}},
        {"KORVEX state", KorvexStateFrame(3), {0x05, 2, 0, 13, 3}},
        {"reset count", ResetCountFrame(-1), {0x05, 2, 0, 14, 0xFF}},
        {"panel state", PanelStateFrame(-128), {0x05, 2, 0, 15, 0x80}},
        {"empty payload", TelemetryFrame({}), {0x05, 0, 0}},
    };
    for (const FrameCase& c : cases)
        EXPECT_EQ(c.frame, c.expected) << c.name;
}

TEST(FrameBuilders, LengthFieldIsLowByteFirstAndCapped)
{
    // 300 is 0x012C, sent as 2C 01; the three bytes in front make 303.
    const Bytes long_frame = TelemetryFrame(Bytes(300, 0xAA));
    ASSERT_EQ(long_frame.size(), 303u);
    EXPECT_EQ(long_frame[1], 0x2C);
    EXPECT_EQ(long_frame[2], 0x01);

    // 70000 does not fit in 16 bits. The payload is cut to 65535, so the length field still agrees
    // with the bytes that follow.
    const Bytes capped = TelemetryFrame(Bytes(70000, 1));
    EXPECT_EQ(capped.size(), 3 + 65535u);
    EXPECT_EQ(capped[1], 0xFF);
    EXPECT_EQ(capped[2], 0xFF);
}

TEST(UptimeFrames, TextIsDaysThenHoursMinutesSecondsZeroPadded)
{
    EXPECT_EQ(UptimeText(seconds(0)), "000:00:00:00");
    EXPECT_EQ(UptimeText(seconds(86400 + 2 * 3600 + 3 * 60 + 4)), "001:02:03:04");
    EXPECT_EQ(UptimeText(seconds(999LL * 86400 + 86399)), "999:23:59:59");
    // Days wrap at 1000 to keep three digits, so only the 61 seconds remain.
    EXPECT_EQ(UptimeText(seconds(1000LL * 86400 + 61)), "000:00:01:01");
}

TEST(UptimeFrames, AreTwentyThreeBytesWithTheTextAtTenEndingInZero)
{
    const Bytes frame = UptimeFrame(seconds(12 * 86400 + 4 * 3600 + 33 * 60 + 51));
    Bytes expected{0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (char c : std::string("012:04:33:51"))
        expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(0);
    EXPECT_EQ(frame, expected);

    // Short text is filled up with zeros: "up" takes offsets 10 and 11 and leaves eleven.
    const Bytes short_text = UptimeFrame("up");
    ASSERT_EQ(short_text.size(), kUptimeFrameSize);
    EXPECT_EQ(short_text[10], 'u');
    EXPECT_EQ(short_text[11], 'p');
    EXPECT_EQ(Bytes(short_text.begin() + 12, short_text.end()), Bytes(11, 0));

    const Bytes long_text = UptimeFrame("0123456789ABCDEF");
    ASSERT_EQ(long_text.size(), kUptimeFrameSize);
    EXPECT_EQ(long_text[22], 'C'); // cut after 13 characters, no terminator
}

} // namespace

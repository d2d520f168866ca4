/*
 * Pins down the exact text a frame is reported with and how a server's answer is taken. The whole
 * form body is checked once, then its parts: positions, times and percent-encoding. Frame
 * recognition is tried on frames built by TelemetryLineFrame and by hand, and status codes are
 * checked for whether the frame is done with, refused or tried again.
 */
#include "line_frames.h"
#include "server_answer.h"
#include "sids_form.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nobrel::sharing;

namespace {

qint64 Utc(const char* iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toMSecsSinceEpoch();
}

} // namespace

TEST(SidsForm, KnownFramePositionAndTimeGiveTheseExactBytes)
{
    const StationIdentity station{99999, "DL1ABC/P", 52.52, 13.405};
    const QByteArray frame = QByteArray::fromHex("050400020a1bff");
    // The length 04 00 covers the four bytes 02 0a 1b ff. The frame goes out in upper-case hex,
    // and the field order and the escaped slash and colons are part of what is compared.
    EXPECT_EQ(SidsForm(station, frame, Utc("2026-12-22T03:14:05.123Z")),
              "noradID=99999&source=DL1ABC%2FP&timestamp=2026-12-22T03%3A14%3A05.123Z&frame=050400020A1BFF"
              "&locator=longLat&longitude=13.405E&latitude=52.52N&version=Nobrel-" NOBREL_VERSION);
}

TEST(SidsForm, PositionTimeAndTextAsTheConventionSpellsThem)
{
    EXPECT_EQ(SidsLatitude(-33.8688), "33.8688S");
    EXPECT_EQ(SidsLongitude(-77.0369), "77.0369W");
    EXPECT_EQ(SidsLatitude(90), "90N");
    EXPECT_EQ(SidsLongitude(-180), "180W");
    EXPECT_EQ(SidsLatitude(0), "0N");
    EXPECT_EQ(SidsLongitude(-0.0000001), "0E") << "rounded to nothing, no side";
    EXPECT_EQ(SidsLatitude(1.0000004), "1N");
    // Six decimals are kept, rounded and without trailing zeros, which is why 1.0000004 above
    // becomes plain 1.
    EXPECT_EQ(SidsLongitude(12.3456789), "12.345679E");

    EXPECT_EQ(SidsTimestamp(Utc("2027-01-01T00:00:00.000Z")), "2027-01-01T00:00:00.000Z");
    EXPECT_EQ(SidsTimestamp(Utc("2026-12-31T23:59:59.999Z")), "2026-12-31T23:59:59.999Z");
    // Local time never leaks in: the same instant written with an offset.
    EXPECT_EQ(SidsTimestamp(Utc("2026-06-01T12:00:00.007+02:00")), "2026-06-01T10:00:00.007Z");

    EXPECT_EQ(FormEncode("A-z_0.9*"), "A-z_0.9*");
    // A space becomes a plus, so a real plus has to be escaped as %2B to stay distinct.
    EXPECT_EQ(FormEncode("a b&c=d+e%f"), "a+b%26c%3Dd%2Be%25f");
    EXPECT_EQ(FormEncode(QString::fromUtf8("Ö/\n")), "%C3%96%2F%0A");
}

TEST(SidsForm, OnlyFramesAsOnTheLineAreFrames)
{
    const QByteArray uptime = QByteArray(1, kUptimeLead) + QByteArray(22, '\0');
    const QByteArray longest = TelemetryLineFrame(QByteArray(1024, 'x'));
    struct Case {
        QByteArray bytes;
        bool frame;
    };
    // The length is two bytes, low byte first, so 01 04 announces 1025: the count matches the
    // payload, yet the frame is refused for passing 1024.
    const Case cases[] = {
        {QByteArray::fromHex("050000"), true},
        {QByteArray::fromHex("05020001ff"), true},
        {longest, true},
        {uptime, true},
        {QByteArray::fromHex("050200010203"), false}, // one byte more than its length
        {QByteArray::fromHex("050200ff"), false},     // one byte short
        {QByteArray::fromHex("050104") + QByteArray(1025, 'x'), false},
        {uptime.left(22), false},
        {uptime + 'x', false},
        {QByteArray::fromHex("07"), false}, // a stray byte
        {QByteArray::fromHex("05"), false},
        {QByteArray(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLineFrame(c.bytes), c.frame) << c.bytes.toHex().left(40).toStdString();
    EXPECT_EQ(longest.size(), 1027);
    EXPECT_EQ(longest.left(3), QByteArray::fromHex("050004"));
    EXPECT_TRUE(TelemetryLineFrame(QByteArray(1025, 'x')).isEmpty());
}

TEST(SidsForm, ServerAnswersSortedIntoDeliveredRejectedAndRetried)
{
    struct Case {
        int status;
        Outcome outcome;
    };
    // Of the 4xx codes here, 408 and 429 ask for another try and the others refuse for good. The
    // codes outside 2xx and 4xx are retried.
    const Case cases[] = {
        {200, Outcome::Delivered}, {201, Outcome::Delivered}, {204, Outcome::Delivered}, {400, Outcome::Rejected},
        {404, Outcome::Rejected},  {413, Outcome::Rejected},  {408, Outcome::Retry},     {429, Outcome::Retry},
        {500, Outcome::Retry},     {503, Outcome::Retry},     {301, Outcome::Retry},     {100, Outcome::Retry},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutcomeOf(c.status), c.outcome) << c.status;
}

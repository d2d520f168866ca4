// The elements reader: the fields of a good set, choosing a set out of many,
// and a refusal naming the line and column for each rule of the format.
#include "elements.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nobrel::orbit;

namespace {

const QByteArray kName = "TAVRIK-1";
// Neither line goes to the reader as it stands: Fixed or Put works out the last digit again each
// time.
const QByteArray kLine1 = "1 25544U 98067A   26360.50000000  .00016717 -12345-5  30270-3 0  9993";
const QByteArray kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472 47651";

QByteArray Fixed(QByteArray line)
{
    // Keeps the 68 characters the checksum covers and appends the digit worked out from them, so a
    // line that already has a checksum gets a new one.
    line = line.left(68);
    return line + char('0' + ElementsChecksum(line));
}

// The line with text put in at a column (1-based), its checksum made right again.
QByteArray Put(const QByteArray& line, int column, const QByteArray& text)
{
    QByteArray changed = line;
    // The text overwrites as many characters as it has, so the line keeps its length and the other
    // columns stay put. With a matching checksum, the reader's complaint is about the changed
    // field and not about the sum.
    changed.replace(column - 1, text.size(), text);
    return Fixed(changed);
}

QByteArray Set(const QByteArray& line1, const QByteArray& line2)
{
    return kName + "\n" + line1 + "\n" + line2 + "\n";
}

QDateTime Utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace

TEST(ElementsReader, ReadsEveryFieldOfAThreeLineSet)
{
    const ElementsResult read = ReadElements(Set(Fixed(kLine1), Fixed(kLine2)), 25544);
    // Stops the test here if the set was refused, as the next line dereferences the result.
    ASSERT_TRUE(read.elements) << read.error.toStdString();
    const Elements& e = *read.elements;
    EXPECT_EQ(e.name, "TAVRIK-1");
    EXPECT_EQ(e.catalogue, 25544);
    // Day 360 of 2026, not a leap year, is 26 December, and the half day makes it noon.
    EXPECT_EQ(e.Epoch(), Utc("2026-12-26T12:00:00Z"));
    EXPECT_DOUBLE_EQ(e.meanMotionDot, 0.00016717);
    // The field has no decimal point and no E: -12345-5 stands for -0.12345 times ten to the power
    // -5. The drag term 30270-3 is read in the same way.
    EXPECT_DOUBLE_EQ(e.meanMotionDdot, -0.12345e-5);
    EXPECT_DOUBLE_EQ(e.bstar, 0.3027e-3);
    EXPECT_DOUBLE_EQ(e.inclinationDeg, 51.6416);
    EXPECT_DOUBLE_EQ(e.raanDeg, 247.4627);
    // The column holds 0006703, and the point in front of it is implied.
    EXPECT_DOUBLE_EQ(e.eccentricity, 0.0006703);
    EXPECT_DOUBLE_EQ(e.argPerigeeDeg, 130.536);
    EXPECT_DOUBLE_EQ(e.meanAnomalyDeg, 325.0288);
    EXPECT_DOUBLE_EQ(e.meanMotion, 15.50103472);
}

TEST(ElementsReader, PublishedLinesPassTheirChecksums)
{
    // Sets as published, with their own checksums (minus signs count as 1).
    const ElementsResult read = ReadElements("1 04632U 70093B   04031.91070959 -.00000084  00000-0  10000-3 0  9955\n"
                                             "2 04632  11.4628 273.1101 1450506 207.6000 143.9350  1.20231981 44145\n"
                                             "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985\n"
                                             "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774\n",
                                             0);
    EXPECT_TRUE(read.elements) << read.error.toStdString();
    // The digits add up to 143 and the two minus signs to 2. Of the total 145 the last digit, 5,
    // is the checksum; letters, points and blanks count nothing.
    EXPECT_EQ(ElementsChecksum("1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  398"), 5);
}

TEST(ElementsReader, EpochYearsAndDays)
{
    // Years 57..99 are the 1900s, 00..56 the 2000s; day 1.0 is 1 January at midnight.
    for (const auto& [field, when] :
         {std::pair{"57001.00000000", "1957-01-01T00:00:00Z"}, std::pair{"56366.75000000", "2056-12-31T18:00:00Z"},
          std::pair{"00060.00000000", "2000-02-29T00:00:00Z"}}) {
        // The field covers year and day together, columns 19 to 32. Day 366 is accepted as 2056 is
        // a leap year, and day 60 of 2000 is 29 February for the same reason.
        const ElementsResult read = ParseElements(Put(kLine1, 19, field), Fixed(kLine2));
        ASSERT_TRUE(read.elements) << read.error.toStdString();
        EXPECT_EQ(read.elements->Epoch(), Utc(when)) << field;
    }
}

TEST(ElementsReader, PicksTheWantedSetOutOfMany)
{
    // The number is changed in both lines, since a set whose lines disagree is refused. Day 100 of
    // 2026 is 10 April.
    const QByteArray other1 = Put(Put(kLine1, 3, "11111"), 21, "100.00000000");
    const QByteArray other2 = Put(kLine2, 3, "11111");
    // CR LF line ends, blank lines, a bare two-line set and the "0 " form of a name line.
    const QByteArray text = other1 + "\r\n" + other2 + "\r\n\r\n0 TAVRIK-1 \r\n" + Fixed(kLine1) + "\r\n" +
                            Fixed(kLine2) + "\r\nA NAME WITH NO SET\n";
    ElementsResult read = ReadElements(text, 25544);
    ASSERT_TRUE(read.elements) << read.error.toStdString();
    // Neither the leading "0 " nor the blank at the end of the line becomes part of the name.
    EXPECT_EQ(read.elements->name, "TAVRIK-1");
    EXPECT_EQ(read.elements->line1, Fixed(kLine1));
    read = ReadElements(text, 11111);
    ASSERT_TRUE(read.elements) << read.error.toStdString();
    // This set has no name line before it, which is allowed and leaves the name empty.
    EXPECT_EQ(read.elements->name, "");
    EXPECT_EQ(read.elements->Epoch(), Utc("2026-04-10T00:00:00Z"));
    read = ReadElements(text, 0); // the first
    ASSERT_TRUE(read.elements);
    EXPECT_EQ(read.elements->catalogue, 11111);

    // The name at the end of the text has no lines after it and is not counted as a set.
    EXPECT_EQ(ReadElements(text, 99999).error, "None of the 2 element sets is for catalogue number 99999.");
    // Another satellite's broken set is no concern of this one's.
    read = ReadElements(other1 + "\n" + Fixed(kLine1) + "\n" + Fixed(kLine2) + "\n", 25544);
    EXPECT_TRUE(read.elements) << read.error.toStdString();
    EXPECT_EQ(ReadElements("<html><body>Not here</body></html>", 25544).error, "No orbital elements were found.");
    EXPECT_EQ(ReadElements("", 25544).error, "No orbital elements were found.");
}

TEST(ElementsReader, RefusesEachBrokenRuleNamingLineAndColumn)
{
    const QByteArray l1 = Fixed(kLine1), l2 = Fixed(kLine2);
    QByteArray badSum1 = l1;
    // Adding 1 modulo 10 always gives a different digit, also from 9, so the line breaks the
    // checksum rule and no other.
    badSum1[68] = char('0' + (badSum1[68] - '0' + 1) % 10);
    QByteArray badSum2 = l2;
    badSum2[68] = char('0' + (badSum2[68] - '0' + 3) % 10);
    struct Case {
        QByteArray text;
        const char* expected;
        qint64 wanted = 25544; // 0: a set whose number cannot be read is not skipped
    };
    const Case cases[] = {
        {Set(badSum1, l2), "Line 2, column 69: the checksum is"},
        {Set(l1, badSum2), "Line 3, column 69: the checksum is"},
        {Set(l1, l2.left(60)), "Line 3, column 61: the line is 60 characters long, not 69."},
        {Set(l1 + "0", l2), "Line 2, column 70: the line is 70 characters long, not 69."},
        {Set(l1, Put(l2, 10, "x")), "Line 3, column 10: the inclination \" x1.6416\" is not a number."},
        {Set(l1, Put(l2, 9, "181.0000")), "Line 3, column 9: the inclination 181 is outside 0 to 180 degrees."},
        {Set(l1, Put(l2, 18, "-12.0000")), "Line 3, column 18: the right ascension -12 is outside 0 to 360"},
        {Set(l1, Put(l2, 30, " ")), "Line 3, column 30: the eccentricity \"000 703\" is not a number."},
        {Set(l1, Put(l2, 27, "-000670")), "Line 3, column 27: the eccentricity \"-000670\" is not a number."},
        {Set(l1, Put(l2, 53, " 0.00000000")), "Line 3, column 53: the mean motion must be above 0"},
        {Set(l1, Put(l2, 53, "15.5.103472")), "Line 3, column 57: the mean motion \"15.5.103472\" is not a number."},
        {Set(l1, Put(l2, 3, "25545")), "Line 3, column 3: the catalogue number 25545 differs from line 1's 25544."},
        {Set(l1, Put(l2, 8, "x")), "Line 3, column 8: a blank is expected here."},
        {Set(Put(l1, 21, "000.50000000"), l2), "Line 2, column 21: the epoch day 0.50000000 is not a day of 2026."},
        {Set(Put(l1, 21, "366.50000000"), l2), "Line 2, column 21: the epoch day 366.50000000 is not a day of 2026."},
        {Set(Put(l1, 19, "2x"), l2), "Line 2, column 20: the epoch year \"2x\" is not a number."},
        {Set(Put(l1, 54, " 3027+x"), l2), "Line 2, column 54: the drag term \" 3027+x3\" is not a number."},
        {Set(Put(l1, 45, "-12345 5"), l2), "Line 2, column 45: the second derivative of the mean motion"},
        {Set(Put(l1, 34, " .0001x717"), l2), "Line 2, column 40: the first derivative of the mean motion"},
        {Set(Put(l1, 8, "%"), l2), "Line 2, column 8: the classification must be a letter."},
        {Set(Put(l1, 9, "9"), l2), "Line 2, column 9: a blank is expected here."},
        {Set(Put(l1, 63, "x"), l2), "Line 2, column 63: the ephemeris type must be a digit."},
        {Set(Put(l1, 3, " 2 44"), l2), "Line 2, column 5: the catalogue number \" 2 44\" is not a number.", 0},
        {Set(Put(l1, 40, "\t"), l2), "Line 2, column 40: a character that has no place in orbital elements."},
        {kName + "\n" + l1 + "\n", "Line 3: line 2 of the elements should follow line 2 here."},
        {l1 + "\n\n" + Put(l2, 10, "x"), "Line 3, column 10: the inclination"},
        {"TAV\x01RIK\n" + l1 + "\n" + l2, "Line 1: the name line holds a character that has no place"},
    };
    for (const Case& c : cases) {
        const ElementsResult read = ReadElements(c.text, c.wanted);
        EXPECT_FALSE(read.elements) << c.expected;
        // Only the beginning is compared, as several of the expected texts stop before the figures
        // or the explanation that follow.
        EXPECT_TRUE(read.error.startsWith(QLatin1String(c.expected)))
            << "expected: " << c.expected << "\n     got: " << read.error.toStdString();
    }
}

TEST(ElementsReader, LinesOutOfPlaceAreRefused)
{
    EXPECT_EQ(ParseElements(Fixed(kLine2), Fixed(kLine1)).error,
              "Line 1, column 1: line 1 of the elements must begin with \"1 \".");
    EXPECT_EQ(ParseElements(Fixed(kLine1), Fixed(kLine1), {}, 7).error,
              "Line 8, column 1: line 2 of the elements must begin with \"2 \".");
}

TEST(ElementsReader, AgeAndWarnings)
{
    // Dereferenced without a check, since the first test already requires this set to be read.
    const Elements e = *ReadElements(Set(Fixed(kLine1), Fixed(kLine2)), 25544).elements;
    const QDateTime fresh = Utc("2026-12-29T12:00:00Z");
    EXPECT_DOUBLE_EQ(ElementsAgeDays(e, fresh), 3.0);
    EXPECT_EQ(ElementsSummary(e, fresh), "epoch 2026-12-26 12:00:00Z, 3.0 days old");
    EXPECT_TRUE(ElementsWarnings(e, fresh).isEmpty());
    EXPECT_TRUE(ElementsWarnings(e, Utc("2027-01-09T12:00:00Z")).isEmpty()); // 14 days exactly
    // One hour past the limit is enough for the warning, and the age is still given as 14 whole
    // days. value(0) yields an empty string when there is no warning, so the test fails instead of
    // crashing.
    EXPECT_EQ(ElementsWarnings(e, Utc("2027-01-09T13:00:00Z")).value(0),
              "The elements are 14 days old: passes may be minutes off.");
    EXPECT_TRUE(ElementsWarnings(e, Utc("2026-12-25T12:00:00Z")).isEmpty()); // a day ahead exactly
    // An epoch after the given time is worded as days ahead instead of as a negative age.
    EXPECT_EQ(ElementsSummary(e, Utc("2026-12-24T12:00:00Z")), "epoch 2026-12-26 12:00:00Z, 2.0 days ahead");
    EXPECT_EQ(ElementsWarnings(e, Utc("2026-12-24T12:00:00Z")).value(0),
              "The elements' epoch is 2.0 days ahead: check the clock and the elements.");
}

#include "elements.h"

#include <QList>
#include <QTimeZone>

#include <cmath>

namespace nobrel::orbit {

namespace {

constexpr int kLineLength = 69;

// Reads the fields of one line; the first fault found is kept with its column.
class LineReader {
public:
    LineReader(const QByteArray& line, int lineNumber) : m_line(line), m_lineNumber(lineNumber) {}

    bool Failed() const { return !m_error.isEmpty(); }
    QString Error() const { return m_error; }

    // A field that fails reads as 0 and reading goes on, so a later fault may only follow from an
    // earlier one; the first is the one worth reporting.
    void Fail(int column, const QString& what)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Line %1, column %2: %3.").arg(m_lineNumber).arg(column).arg(what);
    }

    // Columns count from 1 and both ends belong to the field: Field(3, 7) is the five bytes at
    // indexes 2 to 6.
    QByteArray Field(int first, int last) const { return m_line.mid(first - 1, last - first + 1); }

    // The column must lie inside the line; CheckShape tests the length before its first call.
    void Expect(int column, char c, const char* what)
    {
        if (m_line.at(column - 1) != c)
            Fail(column, QString::fromLatin1(what));
    }

    // Digits, leading blanks allowed; all blanks reads as 0 only where blank is allowed.
    qint64 Whole(int first, int last, const char* what, bool blankAllowed = false)
    {
        const QByteArray text = Field(first, last);
        int i = 0;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i == text.size() && blankAllowed)
            return 0;
        qint64 value = 0;
        if (i == text.size())
            Fail(first, QStringLiteral("the %1 is missing").arg(QLatin1String(what)));
        for (; i < text.size(); ++i) {
            // Only leading blanks were skipped, so a blank after a digit is refused here: "12 45"
            // read from column 3 fails at column 5.
            if (text[i] < '0' || text[i] > '9') {
                Fail(first + i, NotANumber(what, text));
                return 0;
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    }

    // [blanks][sign][digits][.digits]: a plain decimal number.
    double Decimal(int first, int last, const char* what)
    {
        const QByteArray text = Field(first, last);
        int i = 0;
        while (i < text.size() && text[i] == ' ')
            ++i;
        const int start = i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        int digits = 0;
        bool point = false;
        for (; i < text.size(); ++i) {
            if (text[i] == '.' && !point)
                point = true;
            else if (text[i] >= '0' && text[i] <= '9')
                ++digits;
            else
                break;
        }
        // The scan must have met a digit and reached the field's end; a second point, an inner
        // blank or a trailing blank stops it early.
        if (digits == 0 || i != text.size()) {
            Fail(first + (digits == 0 ? start : i), NotANumber(what, text));
            return 0;
        }
        return text.mid(start).toDouble();
    }

    // [sign]ddddd[sign]d with the decimal point before the first digit: " 28098-4" is 0.28098e-4.
    double ImpliedPoint(int first, const char* what)
    {
        const QByteArray text = Field(first, first + 7);
        const char sign = text[0];
        bool ok = sign == ' ' || sign == '+' || sign == '-';
        for (int i = 1; i <= 5; ++i)
            ok = ok && text[i] >= '0' && text[i] <= '9';
        // Eight columns in all: sign, five digits, exponent sign, one exponent digit. "-11606-4"
        // gives mantissa 0.11606 and exponent -4, so -0.000011606.
        ok = ok && (text[6] == '-' || text[6] == '+') && text[7] >= '0' && text[7] <= '9';
        if (!ok) {
            Fail(first, NotANumber(what, text));
            return 0;
        }
        const double mantissa = text.mid(1, 5).toDouble() / 1e5;
        const int exponent = (text[6] == '-' ? -1 : 1) * (text[7] - '0');
        return (sign == '-' ? -1 : 1) * mantissa * std::pow(10.0, exponent);
    }

private:
    static QString NotANumber(const char* what, const QByteArray& text)
    {
        return QStringLiteral("the %1 \"%2\" is not a number").arg(QLatin1String(what), QString::fromLatin1(text));
    }

    // Only a reference: the line must outlive the reader and stay unchanged, as e.line1 and
    // e.line2 do in Parse.
    const QByteArray& m_line;
    int m_lineNumber;
    QString m_error;
};

// Cuts the end only. Leading blanks stay, because every field is found by its column.
QByteArray Trimmed(QByteArray line)
{
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
        line.chop(1);
    return line;
}

// Length, characters, line number and checksum: what must hold before any field is read.
void CheckShape(LineReader& reader, const QByteArray& line, char number)
{
    // Comes before the length test, so a stray byte is named by its column. Bytes above 0x7f are
    // refused whether char is signed (below 0x20) or unsigned (above 0x7e).
    for (int i = 0; i < line.size(); ++i)
        if (line[i] < 0x20 || line[i] > 0x7e)
            return reader.Fail(i + 1, QStringLiteral("a character that has no place in orbital elements"));
    // Points to the first missing or first surplus column: 61 for a line of 60 characters, 70 for
    // one of 75.
    if (line.size() != kLineLength)
        return reader.Fail(std::min<int>(line.size(), kLineLength) + 1,
                           QStringLiteral("the line is %1 characters long, not %2").arg(line.size()).arg(kLineLength));
    reader.Expect(1, number,
                  number == '1' ? "line 1 of the elements must begin with \"1 \""
                                : "line 2 of the elements must begin with \"2 \"");
    reader.Expect(2, ' ', "a blank is expected here");
    const char last = line[kLineLength - 1];
    if (last < '0' || last > '9')
        return reader.Fail(kLineLength, QStringLiteral("the checksum is not a digit"));
    const int sum = ElementsChecksum(line);
    if (sum != last - '0')
        reader.Fail(kLineLength,
                    QStringLiteral("the checksum is %1 but the line adds up to %2").arg(QChar(last)).arg(sum));
}

// Days from 1970-01-01 to a Gregorian date. Years are counted from March, so a leap day falls at
// the end of its year and January belongs to the year before. For 2000-01-01, y becomes 1999, era
// 4, yoe 399, doy 306 and doe 146037, which gives 10957.
qint64 DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// Needs a line that passed CheckShape. Faults are left in r, and e is fit for use only if r has
// not failed.
void ReadLine1(LineReader& r, Elements& e)
{
    e.catalogue = r.Whole(3, 7, "catalogue number");
    const char cls = e.line1[7];
    if (cls != ' ' && (cls < 'A' || cls > 'Z'))
        r.Fail(8, QStringLiteral("the classification must be a letter"));
    for (int column : {9, 18, 33, 44, 53, 62, 64})
        r.Expect(column, ' ', "a blank is expected here");
    const int yy = int(r.Whole(19, 20, "epoch year"));
    const double day = r.Decimal(21, 32, "epoch day");
    // Two-digit years 57 to 99 mean 1957 to 1999, and 00 to 56 mean 2000 to 2056.
    const int year = yy < 57 ? 2000 + yy : 1900 + yy;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Day 1.0 is the first midnight of the year and the fraction is the time of day, so a common
    // year ends just below 366 and a leap year just below 367.
    if (!r.Failed() && (day < 1 || day >= (leap ? 367 : 366)))
        r.Fail(21, QStringLiteral("the epoch day %1 is not a day of %2").arg(day, 0, 'f', 8).arg(year));
    // Year 27 with day 1.5 is half a day past the start of 2027, that is 2027-01-01 12:00:00Z.
    e.epochUnix = double(DaysFromCivil(year, 1, 1)) * 86400 + (day - 1) * 86400;
    e.meanMotionDot = r.Decimal(34, 43, "first derivative of the mean motion");
    e.meanMotionDdot = r.ImpliedPoint(45, "second derivative of the mean motion");
    e.bstar = r.ImpliedPoint(54, "drag term");
    const char type = e.line1[62];
    if (type != ' ' && (type < '0' || type > '9'))
        r.Fail(63, QStringLiteral("the ephemeris type must be a digit"));
    // Read for the check alone; the value is not kept, and a blank field passes.
    r.Whole(65, 68, "element set number", true);
}

void ReadLine2(LineReader& r, Elements& e)
{
    for (int column : {8, 17, 26, 34, 43, 52})
        r.Expect(column, ' ', "a blank is expected here");
    const qint64 catalogue = r.Whole(3, 7, "catalogue number");
    if (!r.Failed() && catalogue != e.catalogue)
        r.Fail(3, QStringLiteral("the catalogue number %1 differs from line 1's %2").arg(catalogue).arg(e.catalogue));
    // One row per angle: first of its eight columns, highest value allowed, name for the refusal,
    // and the member of e to fill.
    struct Angle {
        int first;
        double high;
        const char* what;
        double* value;
    };
    for (const Angle& a :
         {Angle{9, 180, "inclination", &e.inclinationDeg}, Angle{18, 360, "right ascension", &e.raanDeg},
          Angle{35, 360, "argument of perigee", &e.argPerigeeDeg}, Angle{44, 360, "mean anomaly", &e.meanAnomalyDeg}}) {
        *a.value = r.Decimal(a.first, a.first + 7, a.what);
        // Both ends are allowed, so exactly 360 passes.
        if (!r.Failed() && (*a.value < 0 || *a.value > a.high))
            r.Fail(a.first, QStringLiteral("the %1 %2 is outside 0 to %3 degrees")
                                .arg(QLatin1String(a.what))
                                .arg(*a.value)
                                .arg(a.high));
    }
    // The decimal point is implied before the first digit: "0006703" is 0.0006703. Seven digits at
    // most keep the result below 1.
    e.eccentricity = double(r.Whole(27, 33, "eccentricity")) / 1e7;
    // Whole lets leading blanks through, which would hide a missing digit here.
    if (!r.Failed() && r.Field(27, 33).contains(' '))
        r.Fail(27, QStringLiteral("the eccentricity must be seven digits"));
    e.meanMotion = r.Decimal(53, 63, "mean motion");
    if (!r.Failed() && !(e.meanMotion > 0))
        r.Fail(53, QStringLiteral("the mean motion must be above 0 revolutions a day"));
    r.Whole(64, 68, "revolution number", true);
}

QString NameProblem(const QString& name)
{
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return QStringLiteral("the name line holds a character that has no place in orbital elements");
    return {};
}

// Looks at two characters only, so a damaged line is still recognised and then refused by
// CheckShape with its column, not mistaken for a name.
bool LooksLikeLine(const QByteArray& line, char number)
{
    return line.size() >= 2 && line[0] == number && line[1] == ' ';
}

// Each line carries its own number, counted from 1, because blank lines may stand between them in
// the text.
struct SetLines {
    QByteArray line1;
    QByteArray line2;
    QString name;
    int nameNumber;
    int line1Number;
    int line2Number;
};

ElementsResult Parse(const SetLines& set)
{
    Elements e;
    e.name = set.name.trimmed();
    e.line1 = Trimmed(set.line1);
    e.line2 = Trimmed(set.line2);
    if (const QString problem = NameProblem(e.name); !problem.isEmpty())
        return {std::nullopt, QStringLiteral("Line %1: %2.").arg(set.nameNumber).arg(problem)};
    LineReader r1(e.line1, set.line1Number);
    CheckShape(r1, e.line1, '1');
    if (!r1.Failed())
        ReadLine1(r1, e);
    if (r1.Failed())
        return {std::nullopt, r1.Error()};
    LineReader r2(e.line2, set.line2Number);
    CheckShape(r2, e.line2, '2');
    if (!r2.Failed())
        ReadLine2(r2, e);
    if (r2.Failed())
        return {std::nullopt, r2.Error()};
    return {e, {}};
}

} // namespace

QDateTime Elements::Epoch() const
{
    // Rounded, not cut, so that a double lying a hair under a whole second does not show as the
    // second before.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(epochUnix * 1000)), QTimeZone::utc());
}

int ElementsChecksum(const QByteArray& line)
{
    int sum = 0;
    // Leaves the checksum digit itself out, and stops at the end of a shorter line.
    for (int i = 0; i < std::min<int>(line.size(), kLineLength - 1); ++i) {
        if (line[i] >= '0' && line[i] <= '9')
            sum += line[i] - '0';
        else if (line[i] == '-')
            sum += 1;
    }
    return sum % 10;
}

ElementsResult ParseElements(const QByteArray& line1, const QByteArray& line2, const QString& name, int lineNumber)
{
    return Parse({line1, line2, name, lineNumber - 1, lineNumber, lineNumber + 1});
}

ElementsResult ReadElements(const QByteArray& text, qint64 wantedCatalogue)
{
    const QList<QByteArray> lines = text.split('\n');
    QString name;
    int nameNumber = 0;
    int sets = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = Trimmed(lines[i]);
        if (line.trimmed().isEmpty())
            continue;
        if (!LooksLikeLine(line, '1')) {
            // A name line, the optional "0 " of the three-line form taken off.
            name = QString::fromLatin1(line.startsWith("0 ") ? line.mid(2) : line);
            nameNumber = i + 1;
            continue;
        }
        int next = i + 1;
        while (next < lines.size() && Trimmed(lines[next]).trimmed().isEmpty())
            ++next;
        const bool paired = next < lines.size() && LooksLikeLine(Trimmed(lines[next]), '2');
        sets += paired;
        // A number that cannot be read converts to 0, which never equals a wanted number, so such
        // a set is passed over.
        if (wantedCatalogue > 0 && line.mid(2, 5).trimmed().toLongLong() != wantedCatalogue) {
            // Without this the skipped set's name would stick to a following set that has none.
            name.clear();
            i = paired ? next : i;
            continue;
        }
        // Reached only for the set asked for, so a broken pair elsewhere does not spoil the
        // search.
        if (!paired)
            return {std::nullopt, QStringLiteral("Line %1: line 2 of the elements should follow line %2 here.")
                                      .arg(std::min<int>(next, lines.size() - 1) + 1)
                                      .arg(i + 1)};
        return Parse({line, lines[next], name, nameNumber, i + 1, next + 1});
    }
    if (sets == 0)
        return {std::nullopt, QStringLiteral("No orbital elements were found.")};
    return {std::nullopt,
            QStringLiteral("None of the %1 element sets is for catalogue number %2.").arg(sets).arg(wantedCatalogue)};
}

double ElementsAgeDays(const Elements& elements, const QDateTime& now)
{
    return (double(now.toMSecsSinceEpoch()) / 1000 - elements.epochUnix) / 86400;
}

QString ElementsSummary(const Elements& elements, const QDateTime& now)
{
    const double age = ElementsAgeDays(elements, now);
    const QString when = elements.Epoch().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + 'Z';
    if (age < 0)
        return QStringLiteral("epoch %1, %2 days ahead").arg(when).arg(-age, 0, 'f', 1);
    return QStringLiteral("epoch %1, %2 days old").arg(when).arg(age, 0, 'f', 1);
}

// Both limits are exclusive, and at most one sentence results: an age of exactly 14 days gives
// none, 20.4 gives "20 days old".
QStringList ElementsWarnings(const Elements& elements, const QDateTime& now)
{
    const double age = ElementsAgeDays(elements, now);
    QStringList warnings;
    if (age > kElementsOldDays)
        warnings << QStringLiteral("The elements are %1 days old: passes may be minutes off.").arg(age, 0, 'f', 0);
    if (-age > kElementsAheadDays)
        warnings << QStringLiteral("The elements' epoch is %1 days ahead: check the clock and the elements.")
                        .arg(-age, 0, 'f', 1);
    return warnings;
}

} // namespace nobrel::orbit

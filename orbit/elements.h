// Two-line orbital elements: reading one set out of text that may hold many,
// with every rule of the format checked, and what a set's epoch means to the
// operator (its age, and the warnings that go with it). A refusal is one
// plain sentence that names the line and column at fault.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace nobrel::orbit {

struct Elements {
    QString name;         // the name line, trimmed; empty for a two-line set
    qint64 catalogue = 0; // the satellite's catalogue (NORAD) number
    QByteArray line1;     // the two lines as read, without their line ends
    QByteArray line2;
    double epochUnix = 0;      // the epoch, seconds since 1970-01-01T00:00:00Z
    double meanMotionDot = 0;  // first derivative of mean motion / 2, revolutions a day squared
    double meanMotionDdot = 0; // second derivative / 6, revolutions a day cubed
    double bstar = 0;          // drag term, 1/earth radii
    double inclinationDeg = 0;
    double raanDeg = 0;      // right ascension of the ascending node
    double eccentricity = 0; // [0, 1)
    double argPerigeeDeg = 0;
    double meanAnomalyDeg = 0;
    double meanMotion = 0; // revolutions a day, above 0

    QDateTime Epoch() const;
};

struct ElementsResult {
    std::optional<Elements> elements;
    QString error; // why there is no set, when there is none
};

// The set with that catalogue number out of text of one or many sets (each two
// lines, or three with a name line first; blank lines and CR LF line ends are
// taken). Sets of other numbers are skipped unread; wantedCatalogue 0 takes
// the first set. A name line with no set after it is no fault.
ElementsResult ReadElements(const QByteArray& text, qint64 wantedCatalogue);

// One set from its lines; lineNumber is where line1 stands in its text, for the refusal.
ElementsResult ParseElements(const QByteArray& line1, const QByteArray& line2, const QString& name = {},
                             int lineNumber = 1);

// The mod-10 checksum of a line's first 68 characters: digits count as
// themselves, a minus sign as 1, everything else as 0.
int ElementsChecksum(const QByteArray& line);

// The set's age at now in days (negative when its epoch lies ahead).
double ElementsAgeDays(const Elements& elements, const QDateTime& now);
// "epoch 2027-01-01 12:00:00Z, 0.9 days old"
QString ElementsSummary(const Elements& elements, const QDateTime& now);
// Sentences for the operator: older than 14 days, or an epoch more than a day ahead.
QStringList ElementsWarnings(const Elements& elements, const QDateTime& now);

inline constexpr double kElementsOldDays = 14;
inline constexpr double kElementsAheadDays = 1;

} // namespace nobrel::orbit

/*
 * Builds the form-encoded body that reports one received frame. SidsForm appends the fields in a
 * fixed order to one byte array; Field adds the separators but encodes nothing, so each value must
 * arrive ready for the form. Free text goes through FormEncode first, while plain digits and the
 * fixed word go in directly.
 */
#include "sids_form.h"

#include <QTimeZone>

#include <cmath>

#ifndef NOBREL_SHARING_VERSION
// Has to be a string literal, because it is joined to "Nobrel-" at compile time.
#define NOBREL_SHARING_VERSION "0"
#endif

namespace nobrel::sharing {

namespace {

QString Degrees(double degrees, char positive, char negative)
{
    QString text = QString::number(std::fabs(degrees), 'f', 6);
    // Six decimals put a point in the text, so trimming zeros stops there: 100 becomes "100.",
    // then "100".
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    // -0.0000001 rounds to "0" and gets the positive letter, not a zero marked south or west.
    return text + QLatin1Char(degrees < 0 && text != QLatin1String("0") ? negative : positive);
}

// The characters the form encoding of HTML leaves as they are.
bool Unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '*';
}

void Field(QByteArray& out, const char* name, const QByteArray& encodedValue)
{
    if (!out.isEmpty())
        out += '&';
    out += name;
    out += '=';
    out += encodedValue;
}

} // namespace

QByteArray FormEncode(const QString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (Unreserved(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // Plain char may be signed; without the cast a UTF-8 byte such as 0xC3 could give a
            // negative index instead of "%C3".
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

QString SidsTimestamp(qint64 msUtc)
{
    return QDateTime::fromMSecsSinceEpoch(msUtc, QTimeZone::utc()).toString("yyyy-MM-ddTHH:mm:ss.zzz") + 'Z';
}

QString SidsLatitude(double degrees)
{
    return Degrees(degrees, 'N', 'S');
}
QString SidsLongitude(double degrees)
{
    return Degrees(degrees, 'E', 'W');
}

QByteArray SidsForm(const StationIdentity& station, QByteArrayView frame, qint64 receivedMsUtc)
{
    QByteArray out;
    out.reserve(200 + 2 * frame.size());
    Field(out, "noradID", QByteArray::number(station.noradId));
    Field(out, "source", FormEncode(station.source));
    Field(out, "timestamp", FormEncode(SidsTimestamp(receivedMsUtc)));
    Field(out, "frame", frame.toByteArray().toHex().toUpper());
    Field(out, "locator", "longLat");
    Field(out, "longitude", FormEncode(SidsLongitude(station.longitude)));
    Field(out, "latitude", FormEncode(SidsLatitude(station.latitude)));
    Field(out, "version", FormEncode(QStringLiteral("Nobrel-" NOBREL_SHARING_VERSION)));
    return out;
}

} // namespace nobrel::sharing

// The request of the Simple Downlink Share Convention (SiDS): one HTTP POST
// per frame, form-encoded (application/x-www-form-urlencoded), with the
// fields, in this order:
//
//   noradID    the satellite's catalogue number            25544
//   source     the receiving station's callsign            DL1ABC
//   timestamp  UTC time of reception, to the millisecond   2026-12-22T03:14:05.123Z
//   frame      the frame's bytes, two upper-case hex digits each
//   locator    "longLat": the position follows as
//   longitude  degrees east or west                        13.405E
//   latitude   degrees north or south                      52.52N
//   version    the sending program and its version        Nobrel-1.0.0.1
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace nobrel::sharing {

// Who heard a frame and where, as sent with it.
struct StationIdentity {
    qint64 noradId = 0;
    QString source;
    double latitude = 0;
    double longitude = 0;
    bool operator==(const StationIdentity&) const = default;
};

QByteArray SidsForm(const StationIdentity& station, QByteArrayView frame, qint64 receivedMsUtc);
QString SidsTimestamp(qint64 msUtc);
QString SidsLatitude(double degrees);
QString SidsLongitude(double degrees);
// Form encoding of one name or value (UTF-8; letters, digits and "*-._" kept, space as '+').
QByteArray FormEncode(const QString& text);

} // namespace nobrel::sharing

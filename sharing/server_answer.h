// Posting one form to a telemetry server and what its answer means for the
// frame: 2xx delivered; any other 4xx rejected for good (the frame, not the
// server, is at fault), but 408 and 429, which ask to come back later; all
// else (5xx, 3xx, no answer, a time-out, a failed or untrusted TLS
// handshake) is tried again. Redirects are not followed: a POST must not
// turn into something else on the way.
//
// The time-out covers the whole exchange, however slowly the server
// trickles its answer, and at most 64 KiB of an answer is read: then the
// request is abandoned, and what came so far (the status, the start of the
// body) is its answer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace nobrel::sharing {

enum class Outcome { Delivered, Rejected, Retry };

struct ServerAnswer {
    int status = 0;  // the HTTP status code, 0 when none came
    QString text;    // "201 Created", "400 Bad Request", or what went wrong ("Connection refused")
    QByteArray body; // what the server said, at most kMaxAnswerBody bytes
    Outcome outcome = Outcome::Retry;

    // For people: the text, and for an answer that is no success the first
    // line of the body (an HTML page's title), at most 200 characters of it.
    QString Said() const;
};

inline constexpr qsizetype kMaxAnswerBody = 2000;
inline constexpr qsizetype kMaxAnswerRead = 64 * 1024;

Outcome OutcomeOf(int httpStatus);
// The reply belongs to the manager; TLS certificates are checked against the system's.
QNetworkReply* PostForm(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& form,
                        std::chrono::milliseconds timeout);
// Of a finished reply from PostForm.
ServerAnswer ReadAnswer(QNetworkReply& reply);
// The first line of a body with something in it, or an HTML page's title; at most 200 characters.
QString FirstLine(const QByteArray& body);

} // namespace nobrel::sharing

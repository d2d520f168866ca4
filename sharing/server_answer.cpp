/*
 * Posts a form over HTTP and turns what came back into a verdict on the frame it carried. PostForm
 * gives the reply a deadline and a size limit; while the answer arrives, Take gathers it in
 * dynamic properties of the reply, so the state of an exchange lives and dies with the reply
 * itself. Once the reply has finished, ReadAnswer collects the rest and builds the ServerAnswer,
 * with OutcomeOf judging the status code. FirstLine and Said shorten the body to something fit to
 * show.
 */
#include "server_answer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#ifndef NOBREL_SHARING_VERSION
#define NOBREL_SHARING_VERSION "0"
#endif

namespace nobrel::sharing {

namespace {

constexpr const char* kTimeoutProperty = "nobrelTimeoutMs";
constexpr const char* kBodyProperty = "nobrelBody";
constexpr const char* kCutProperty = "nobrelCut"; // why the sender abandoned the exchange
constexpr qsizetype kMaxSaid = 200;

QString Seconds(const QNetworkReply& reply)
{
    return QString::number(reply.property(kTimeoutProperty).toLongLong() / 1000.0);
}

// Reads what came, up to the limit; beyond it, the exchange is abandoned.
void Take(QNetworkReply& reply)
{
    // The gathered body stays within kMaxAnswerRead, so the size asked for next cannot turn
    // negative; at the limit it is 0 and the rest stays unread in the reply.
    QByteArray body = reply.property(kBodyProperty).toByteArray();
    body += reply.read(kMaxAnswerRead - body.size());
    reply.setProperty(kBodyProperty, body);
    if (body.size() >= kMaxAnswerRead && reply.bytesAvailable() > 0 && !reply.isFinished()) {
        // The reason must be set before abort(), which can emit finished() at once and so lead to
        // ReadAnswer inside the call.
        reply.setProperty(kCutProperty, QStringLiteral("answer cut at 64 KiB"));
        reply.abort();
    }
}

} // namespace

Outcome OutcomeOf(int httpStatus)
{
    if (httpStatus >= 200 && httpStatus <= 299)
        return Outcome::Delivered;
    // Tested before the general 4xx range: a 429 would otherwise count as Rejected.
    if (httpStatus == 408 || httpStatus == 429)
        return Outcome::Retry;
    if (httpStatus >= 400 && httpStatus <= 499)
        return Outcome::Rejected;
    return Outcome::Retry;
}

QNetworkReply* PostForm(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& form,
                        std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Nobrel/" NOBREL_SHARING_VERSION));
    // A 302 thus reaches ReadAnswer as an ordinary status, and OutcomeOf makes it a Retry.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.post(request, form);
    reply->setProperty(kTimeoutProperty, static_cast<qlonglong>(timeout.count()));
    // Qt holds no more than this of an answer not yet read.
    reply->setReadBufferSize(kMaxAnswerRead);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { Take(*reply); });
    // The timer is a child of the reply and goes with it, so its lambda cannot outlive the pointer
    // it holds.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty(kCutProperty, QStringLiteral("answer not finished within %1 s").arg(Seconds(*reply)));
        reply->abort();
    });
    deadline->start(timeout);
    return reply;
}

ServerAnswer ReadAnswer(QNetworkReply& reply)
{
    ServerAnswer answer;
    if (reply.isOpen())
        Take(reply);
    answer.body = reply.property(kBodyProperty).toByteArray().left(kMaxAnswerBody);
    const QString cut = reply.property(kCutProperty).toString();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status that arrived counts even when the exchange was cut short later: a 200 followed by
    // the deadline is Delivered, with a text like "200 OK (answer not finished within 30 s)".
    if (status.isValid()) {
        answer.status = status.toInt();
        answer.outcome = OutcomeOf(answer.status);
        const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        answer.text =
            reason.isEmpty() ? QString::number(answer.status) : QStringLiteral("%1 %2").arg(answer.status).arg(reason);
        const QByteArray location = reply.rawHeader("Location");
        if (answer.status >= 300 && answer.status <= 399 && !location.isEmpty())
            answer.text += QStringLiteral(" (to %1)").arg(QString::fromUtf8(location.left(200)));
        if (!cut.isEmpty())
            answer.text += QStringLiteral(" (%1)").arg(cut);
        return answer;
    }
    answer.outcome = Outcome::Retry;
    if (!cut.isEmpty())
        answer.text = QStringLiteral("No answer within %1 s").arg(Seconds(reply));
    else
        answer.text = reply.errorString();
    return answer;
}

QString FirstLine(const QByteArray& body)
{
    const QString text = QString::fromUtf8(body);
    static const QRegularExpression title(QStringLiteral("<title[^>]*>([^<]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString line;
    // A title stands for the whole page even when it is blank: the lines of the body are then not
    // tried, and the result is empty.
    if (const QRegularExpressionMatch m = title.match(text); m.hasMatch()) {
        line = m.captured(1).simplified();
    } else {
        for (const QString& l : text.split(QLatin1Char('\n')))
            if (!(line = l.trimmed()).isEmpty())
                break;
    }
    // Control characters would break the status line.
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return line.left(kMaxSaid);
}

QString ServerAnswer::Said() const
{
    const QString line = outcome == Outcome::Delivered ? QString() : FirstLine(body);
    return line.isEmpty() ? text : text + QStringLiteral(": ") + line;
}

} // namespace nobrel::sharing

/*
 * Sends a form as an HTTP POST and turns the finished reply into a verdict on the frame. PostForm
 * leaves the time-out on the reply as a property, and ReadAnswer picks it up there to word a
 * time-out. A reply with a status code is judged by OutcomeOf; one without is to be retried.
 */
#include "server_answer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#ifndef NOBREL_SHARING_VERSION
#define NOBREL_SHARING_VERSION "0"
#endif

namespace nobrel::sharing {

namespace {

constexpr const char* kTimeoutProperty = "nobrelTimeoutMs";

} // namespace

Outcome OutcomeOf(int httpStatus)
{
    if (httpStatus >= 200 && httpStatus <= 299)
        return Outcome::Delivered;
    // Must come before the 4xx test, which would otherwise reject these two for good.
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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    QNetworkReply* reply = manager.post(request, form);
    reply->setProperty(kTimeoutProperty, static_cast<qlonglong>(timeout.count()));
    return reply;
}

ServerAnswer ReadAnswer(QNetworkReply& reply)
{
    ServerAnswer answer;
    // A reply that failed may be closed, and reading a closed device only brings a warning from
    // Qt.
    if (reply.isOpen())
        answer.body = reply.read(kMaxAnswerBody);
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status counts even if the reply also reports an error, as Qt does for 4xx and 5xx, so
    // those are judged by their code.
    if (status.isValid()) {
        answer.status = status.toInt();
        answer.outcome = OutcomeOf(answer.status);
        const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // HTTP/2 carries no reason phrase, so the text may be the bare number.
        answer.text =
            reason.isEmpty() ? QString::number(answer.status) : QStringLiteral("%1 %2").arg(answer.status).arg(reason);
        const QByteArray location = reply.rawHeader("Location");
        if (answer.status >= 300 && answer.status <= 399 && !location.isEmpty())
            answer.text += QStringLiteral(" (to %1)").arg(QString::fromUtf8(location.left(200)));
        return answer;
    }
    answer.outcome = Outcome::Retry;
    // A transfer time-out shows as a cancel; the sender's own cancels never get here.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        answer.text =
            QStringLiteral("No answer within %1 s").arg(reply.property(kTimeoutProperty).toLongLong() / 1000.0);
    else
        answer.text = reply.errorString();
    return answer;
}

} // namespace nobrel::sharing

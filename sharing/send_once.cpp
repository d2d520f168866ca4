/*
 * Checks the settings, posts one frame as a form, and hands the server's answer to a callback from
 * the event loop.
 */
#include "send_once.h"

#include "sids_form.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace nobrel::sharing {

QString SendOnce(const SharingSettings& settings, const QString& callsign, const QByteArray& lineFrame,
                 const QDateTime& receivedUtc, QObject* context, std::function<void(const ServerAnswer&)> done,
                 std::chrono::milliseconds timeout)
{
    if (QString problem = SharingProblem(settings, callsign); !problem.isEmpty())
        return problem;
    // These dereferences rely on the check above having refused settings without a satellite
    // number or position.
    const StationIdentity station{*settings.place.noradId, callsign.trimmed(), *settings.place.latitude,
                                  *settings.place.longitude};
    auto* manager = new QNetworkAccessManager(context);
    QNetworkReply* reply = PostForm(*manager, QUrl(settings.url.trimmed(), QUrl::StrictMode),
                                    SidsForm(station, lineFrame, receivedUtc.toMSecsSinceEpoch()), timeout);
    // With the manager as receiver and context as its parent, destroying context also drops this
    // connection, so done is not called afterwards. The reply belongs to the manager, so the
    // answer is read out first.
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, done = std::move(done)] {
        const ServerAnswer answer = ReadAnswer(*reply);
        manager->deleteLater();
        done(answer);
    });
    return {};
}

} // namespace nobrel::sharing

/*
 * Downloads element text over the network, has ReadElements check it and writes the accepted set
 * to the cache. FetchElements creates a Fetch that is driven by signals on the calling thread's
 * event loop: Take gathers the body, Finished judges the whole answer, and the timer or the size
 * cap may cut it short. Every outcome passes through End, which acts once, reports to done and
 * schedules the object's deletion. FetchElementsNow runs the same fetch inside a local event loop.
 */
#include "elements_fetch.h"

#include "elements_source.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace nobrel::orbit {

namespace {

// The state of one fetch; it deletes itself (and its manager) when done.
class Fetch : public QObject {
public:
    Fetch(const QUrl& url, qint64 wanted, QObject* context, std::function<void(const ElementsResult&)> done,
          std::chrono::milliseconds timeout)
        : m_wanted(wanted), m_context(context), m_done(std::move(done))
    {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "text/plain");
        request.setMaximumRedirectsAllowed(3);
        m_reply = m_manager.get(request);
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { Take(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { Finished(); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this, timeout] {
            Fail(QStringLiteral("No whole answer came within %1 seconds.").arg(double(timeout.count()) / 1000));
        });
        // Started once and not restarted by arriving data, so a server that trickles bytes is cut
        // off too.
        m_timer.start(timeout);
    }

private:
    void Take()
    {
        m_body += m_reply->readAll();
        // Tested after each piece, so an oversized answer is dropped while still arriving. Fail
        // ends the fetch, so a caller must look at m_bOver afterwards.
        if (m_body.size() > kMaxElementsBytes)
            Fail(QStringLiteral("The answer is larger than 1 MiB."));
    }

    void Finished()
    {
        if (m_bOver)
            return;
        // Picks up bytes not yet read; this may itself break the size cap, hence the second test.
        Take();
        if (m_bOver)
            return;
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means no HTTP answer came, so Qt's own error text is used. An answer such as
        // 404 also sets error() but is better told by its status below.
        if (m_reply->error() != QNetworkReply::NoError && status == 0)
            return Fail(m_reply->errorString() + '.');
        if (status < 200 || status > 299)
            return Fail(QStringLiteral("The server answered %1 %2.")
                            .arg(status)
                            .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        const QByteArray type = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
        // A web page can come with status 200; caught here, it gets a plain reason instead of a
        // complaint about columns.
        if (type.contains("html") || m_body.trimmed().startsWith('<'))
            return Fail(QStringLiteral("The server sent a web page, not orbital elements."));
        ElementsResult result = ReadElements(m_body, m_wanted);
        if (!result.elements)
            return Fail(QStringLiteral("The answer was refused: %1").arg(result.error));
        // Here the result holds both a set and an error, so done must judge success by elements,
        // not by an empty error.
        if (const QString problem = WriteElementsCache(*result.elements); !problem.isEmpty())
            result.error = problem; // the set is good; only keeping it failed
        End(result);
    }

    void Fail(const QString& why) { End({std::nullopt, why}); }

    void End(const ElementsResult& result)
    {
        if (m_bOver)
            return;
        m_bOver = true;
        m_timer.stop();
        // Must come before abort(), which can emit finished and lead back into Finished.
        m_reply->disconnect(this);
        m_reply->abort();
        // Null once the context is destroyed; what done captured may be gone with it.
        if (m_context)
            m_done(result);
        // End runs inside a signal from the reply or the timer, both owned by this object, so
        // deleting at once would pull them away mid-call.
        deleteLater();
    }

    QNetworkAccessManager m_manager;
    QNetworkReply* m_reply = nullptr; // the manager's
    QTimer m_timer;
    QByteArray m_body;
    qint64 m_wanted;
    QPointer<QObject> m_context;
    std::function<void(const ElementsResult&)> m_done;
    bool m_bOver = false;
};

} // namespace

void FetchElements(const QUrl& url, qint64 wantedCatalogue, QObject* context,
                   std::function<void(const ElementsResult&)> done, std::chrono::milliseconds timeout)
{
    // No pointer is kept, as the object ends itself. Destroying context only silences done: the
    // download goes on and a good set is still cached.
    new Fetch(url, wantedCatalogue, context, std::move(done), timeout);
}

ElementsResult FetchElementsNow(const QUrl& url, qint64 wantedCatalogue, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    // Stands if the loop is ended by something other than done, such as the application quitting.
    ElementsResult outcome{std::nullopt, QStringLiteral("The fetch did not end.")};
    FetchElements(
        url, wantedCatalogue, &loop,
        [&](const ElementsResult& result) {
            outcome = result;
            loop.quit();
        },
        timeout);
    loop.exec();
    return outcome;
}

} // namespace nobrel::orbit

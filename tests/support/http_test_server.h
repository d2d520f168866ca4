// A small HTTP/1.1 server on 127.0.0.1 for tests, in a thread of its own:
// it answers each request as the test tells it (status, body, delay) and
// records the requests it answered. Optionally over TLS.
#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace nobrel::test {

struct HttpRequest {
    QByteArray method;
    QByteArray target;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    QByteArray Header(const QByteArray& lowerCaseName) const;
    // The body as form fields, in order, decoded.
    std::vector<std::pair<QString, QString>> Form() const;
    QString Field(const QString& name) const;
};

struct HttpAnswer {
    int status = 201;
    QByteArray body = "{}";
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds trickle{0}; // after the head, the body one byte at a time, this far apart
    bool endless = false;                 // after the head, a chunked body that never ends
    QByteArray contentType = "application/json";
    // With a pause the body goes out chunkBytes at a time, that long apart.
    std::chrono::milliseconds chunkPause{0};
    qsizetype chunkBytes = 1;
    // The body sent again and again, with no length and no end.
    bool repeatBody = false;
};

// What a telemetry server's validation of the form says: 201, or 400 with
// its field error when `source` is blank once trimmed, longer than 45
// characters or holds a NUL.
HttpAnswer SidsServerAnswer(const HttpRequest& request);

// Called in the server's thread, once per request, with how many requests came before it.
using HttpResponder = std::function<HttpAnswer(const HttpRequest& request, int index)>;

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Listens on 127.0.0.1 (port 0: any free one); the port, 0 when it cannot.
    quint16 Listen(quint16 port = 0);
    quint16 ListenTls(const QSslConfiguration& tls, quint16 port = 0);
    // Stops listening and cuts every connection; what was recorded stays.
    void Close();
    quint16 Port() const;
    QUrl Url(const QString& path = QStringLiteral("/api/telemetry/")) const;

    void SetResponder(HttpResponder responder);
    // Requests whose answer was written, in order.
    std::vector<HttpRequest> Answered() const;
    int Received() const;          // requests read, answered or not
    int HandshakesStarted() const; // TLS handshakes begun
    bool WaitForAnswered(std::size_t count, std::chrono::milliseconds timeout) const;
    bool WaitForReceived(int count, std::chrono::milliseconds timeout) const;
    // Processor time the server's thread has used.
    double CpuSeconds() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// A self-signed certificate and key for 127.0.0.1, written by the build.
QSslConfiguration SelfSignedServerConfiguration(const QString& certificatePath, const QString& keyPath);

} // namespace nobrel::test

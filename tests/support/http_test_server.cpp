/*
 * Serves HTTP/1.1 to tests, plain or over TLS, from a thread of its own, so it can answer while
 * the test's thread waits. Incoming bytes are gathered per connection and parsed into requests,
 * the responder picks an answer, and that is written at once, late, in pieces or without end. The
 * sockets belong to the server's thread, and other threads reach them through blocking calls. The
 * responder, counters, port and answered requests are shared under one mutex, with a condition
 * variable to wake the waiting calls.
 */
#include "http_test_server.h"

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace nobrel::test {

namespace {

const char* Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Answer";
    }
}

// Plus signs become spaces before the percent codes are decoded, so an encoded plus survives:
// a+b%2Bc gives "a b+c".
QString Decoded(QByteArray text)
{
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

} // namespace

// The length is counted in code points, so a character that takes two QString units counts as one.
// After trimming, 45 pass and 46 are refused. A request without the field is answered as blank.
HttpAnswer SidsServerAnswer(const HttpRequest& request)
{
    const QString source = request.Field(QStringLiteral("source"));
    // As the server's form field: null characters refused, then the value trimmed, then its length.
    const char* error = nullptr;
    if (source.contains(QChar(0)))
        error = "Null characters are not allowed.";
    else if (source.trimmed().isEmpty())
        error = "This field may not be blank.";
    else if (source.trimmed().toUcs4().size() > 45)
        error = "Ensure this field has no more than 45 characters.";
    if (error)
        return HttpAnswer{400, QByteArray(R"({"source":[")") + error + R"("]})"};
    return HttpAnswer{201, "{}"};
}

// Read stores header names in lower case, so the name asked for must be lower case too. The first
// match wins, and a missing header gives an empty value.
QByteArray HttpRequest::Header(const QByteArray& lowerCaseName) const
{
    for (const auto& [name, value] : headers)
        if (name == lowerCaseName)
            return value;
    return {};
}

// The body is split before it is decoded, so an encoded & or = inside a value doesn't cut it.
// Order and repeated names are kept.
std::vector<std::pair<QString, QString>> HttpRequest::Form() const
{
    std::vector<std::pair<QString, QString>> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        fields.emplace_back(Decoded(pair.left(eq)), eq < 0 ? QString() : Decoded(pair.mid(eq + 1)));
    }
    return fields;
}

QString HttpRequest::Field(const QString& name) const
{
    for (const auto& [key, value] : Form())
        if (key == name)
            return value;
    return {};
}

// The private members are used on the server's thread without a lock. The public data is read from
// other threads as well and needs m_lock.
class HttpTestServer::Impl {
public:
    Impl()
    {
        // An object can only be pushed to another thread from the one it lives in, so this is done
        // here, by the creating thread.
        m_context.moveToThread(&m_thread);
        m_thread.start();
        Run([this] { m_threadId = pthread_self(); });
    }

    ~Impl()
    {
        // The sockets must go while the thread's event loop still runs. After quit, a blocking
        // call to it would not return.
        Run([this] { CloseNow(); });
        m_thread.quit();
        m_thread.wait();
    }

    // Waits until f has run on the server's thread, which is why the lambdas may capture the
    // caller's locals by reference. Calling it from that thread would deadlock, so a responder
    // must not call Listen or Close.
    template <class F> void Run(F f) { QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection); }

    // Replaces any server already listening and drops its connections. Port 0 lets the system
    // choose a free port, and the result is 0 if listening fails.
    quint16 Listen(quint16 port, const QSslConfiguration* tls)
    {
        quint16 bound = 0;
        Run([&] {
            CloseNow();
            if (tls) {
                auto server = std::make_unique<QSslServer>();
                server->setSslConfiguration(*tls);
                // Counted when a handshake starts, so one that fails later is included.
                QObject::connect(server.get(), &QSslServer::startedEncryptionHandshake, &m_context, [this] {
                    std::lock_guard guard(m_lock);
                    ++m_nHandshakes;
                });
                m_server = std::move(server);
            } else {
                m_server = std::make_unique<QTcpServer>();
            }
            QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, &m_context, [this] { Accept(); });
            if (m_server->listen(QHostAddress::LocalHost, port))
                bound = m_server->serverPort();
            else
                m_server.reset();
        });
        std::lock_guard guard(m_lock);
        // A failed attempt keeps the last port that was bound, as does Close, so Url can still
        // name a server that is down.
        m_port = bound ? bound : m_port;
        return bound;
    }

    void Close()
    {
        Run([this] { CloseNow(); });
    }

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    HttpResponder m_responder;
    std::vector<HttpRequest> m_answered;
    int m_nReceived = 0;
    int m_nHandshakes = 0;
    quint16 m_port = 0;
    pthread_t m_threadId{};

private:
    struct Connection {
        QByteArray buffer;
        bool busy = false; // an answer is being delayed
    };

    void CloseNow()
    {
        if (m_server)
            m_server->close();
        m_server.reset();
        // Deleting a socket runs the destroyed handler, which erases it from m_connections.
        // Looping over a copy keeps the iteration valid.
        const auto sockets = m_connections;
        for (auto& [socket, connection] : sockets) {
            socket->abort();
            delete socket;
        }
    }

    void Accept()
    {
        while (m_server && m_server->hasPendingConnections()) {
            QTcpSocket* socket = m_server->nextPendingConnection();
            // The socket starts as a child of the server. CloseNow deletes the server before it
            // goes through the sockets, so they need another parent to be still there.
            socket->setParent(&m_context);
            m_connections[socket] = Connection();
            QObject::connect(socket, &QTcpSocket::readyRead, &m_context, [this, socket] { Read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QObject::destroyed, &m_context, [this, socket] { m_connections.erase(socket); });
            // Data may have arrived before readyRead was connected, and no signal would come for
            // it.
            Read(socket);
        }
    }

    void Read(QTcpSocket* socket)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        Connection& c = it->second;
        c.buffer += socket->readAll();
        // Takes as many complete requests as the buffer holds. While an answer is delayed, new
        // bytes are only gathered, so requests on one connection are answered in order.
        while (!c.busy) {
            const qsizetype headEnd = c.buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            HttpRequest request;
            // Splitting at the line feed leaves a carriage return on each line, which the trimming
            // below removes.
            const QList<QByteArray> lines = c.buffer.left(headEnd).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = lines[i].left(colon).trimmed().toLower();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                request.headers.emplace_back(name, value);
                if (name == "content-length")
                    length = value.toLongLong();
            }
            // With a head of 50 bytes and a Content-Length of 5, the request is complete at 59
            // bytes, the 4 being the blank line's. Until then everything stays in the buffer and
            // is parsed again when more arrives.
            if (c.buffer.size() < headEnd + 4 + length)
                return;
            request.body = c.buffer.mid(headEnd + 4, length);
            c.buffer.remove(0, headEnd + 4 + length);
            HttpResponder responder;
            int index = 0;
            {
                // The index is the count before this request, so the first gets 0. The responder
                // is copied and then called without the lock, so it may itself call Received or
                // SetResponder.
                std::lock_guard guard(m_lock);
                index = m_nReceived++;
                responder = m_responder;
            }
            // Waiters on the received count wake before the answer is made, even if it is to be
            // delayed.
            m_changed.notify_all();
            const HttpAnswer answer = responder ? responder(request, index) : HttpAnswer();
            if (answer.delay.count() > 0) {
                c.busy = true;
                // With the socket as context, the timer dies with it. The connection is looked up
                // again rather than kept by reference, and Read then takes up requests that came
                // in during the delay.
                QTimer::singleShot(answer.delay, socket, [this, socket, request, answer] {
                    Write(socket, request, answer);
                    if (auto found = m_connections.find(socket); found != m_connections.end()) {
                        found->second.busy = false;
                        Read(socket);
                    }
                });
                return;
            }
            Write(socket, request, answer);
        }
    }

    void Write(QTcpSocket* socket, const HttpRequest& request, const HttpAnswer& answer)
    {
        // A request whose client has gone by now is not added to the answered ones.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + Reason(answer.status) + "\r\n";
        out += "Content-Type: " + answer.contentType + "\r\n";
        if (answer.endless) {
            socket->write(out + "Transfer-Encoding: chunked\r\n\r\n");
            Endless(socket);
        } else if (answer.trickle.count() > 0 || answer.chunkPause.count() > 0 || answer.repeatBody) {
            // A repeated body has no end, so no length can be announced.
            if (!answer.repeatBody)
                out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            socket->write(out + "\r\n");
            Trickle(socket, answer, 0);
        } else {
            socket->write(out + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body);
        }
        socket->flush();
        {
            // A slow or endless answer counts as answered once it has begun, not when it is
            // complete.
            std::lock_guard guard(m_lock);
            m_answered.push_back(request);
        }
        m_changed.notify_all();
    }

    // Chunks of 16 KiB for as long as the client reads them.
    static void Endless(QTcpSocket* socket)
    {
        // Keeps at least 64 KiB queued and refills as the socket drains, so memory stays bounded
        // when the client stops reading. The size line is in hexadecimal, 4000 for 16384 bytes.
        const auto more = [socket] {
            const QByteArray chunk(16 * 1024, 'x');
            while (socket->bytesToWrite() < 4 * chunk.size())
                socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    // The next piece of a slow or repeated body (a byte at a time for a
    // trickle), then the one after it.
    void Trickle(QTcpSocket* socket, const HttpAnswer& answer, qsizetype sent)
    {
        // The test for an empty body matters when repeating, where the timer would otherwise go on
        // with nothing to send.
        if (socket->state() != QAbstractSocket::ConnectedState || answer.body.isEmpty())
            return;
        if (!answer.repeatBody && sent >= answer.body.size())
            return;
        const bool bTrickle = answer.trickle.count() > 0;
        const qsizetype offset = answer.repeatBody ? 0 : sent;
        // A body of 10 bytes with chunkBytes 4 goes out as 4, 4 and 2, since mid stops at the end;
        // sent is then 12 and the next call returns. The minimum of 1 keeps a chunkBytes of 0
        // moving.
        const qsizetype size = answer.repeatBody ? answer.body.size()
                               : bTrickle        ? 1
                                                 : std::max<qsizetype>(1, answer.chunkBytes);
        socket->write(answer.body.mid(offset, size));
        QTimer::singleShot(bTrickle ? answer.trickle : answer.chunkPause, socket,
                           [this, socket, answer, sent, size] { Trickle(socket, answer, sent + size); });
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<QTcpServer> m_server;
    std::map<QTcpSocket*, Connection> m_connections;
};

HttpTestServer::HttpTestServer() : m_impl(std::make_unique<Impl>()) {}

HttpTestServer::~HttpTestServer() = default;

quint16 HttpTestServer::Listen(quint16 port)
{
    return m_impl->Listen(port, nullptr);
}

quint16 HttpTestServer::ListenTls(const QSslConfiguration& tls, quint16 port)
{
    return m_impl->Listen(port, &tls);
}

void HttpTestServer::Close()
{
    m_impl->Close();
}

quint16 HttpTestServer::Port() const
{
    std::lock_guard guard(m_impl->m_lock);
    return m_impl->m_port;
}

// The port is the last one bound, so call this after Listen. The scheme is http after ListenTls
// too.
QUrl HttpTestServer::Url(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(Port());
    url.setPath(path);
    return url;
}

// Takes effect from the next request; one already being answered keeps the responder it copied.
void HttpTestServer::SetResponder(HttpResponder responder)
{
    std::lock_guard guard(m_impl->m_lock);
    m_impl->m_responder = std::move(responder);
}

std::vector<HttpRequest> HttpTestServer::Answered() const
{
    std::lock_guard guard(m_impl->m_lock);
    return m_impl->m_answered;
}

int HttpTestServer::Received() const
{
    std::lock_guard guard(m_impl->m_lock);
    return m_impl->m_nReceived;
}

int HttpTestServer::HandshakesStarted() const
{
    std::lock_guard guard(m_impl->m_lock);
    return m_impl->m_nHandshakes;
}

// Counts all answers since the server was built, not since this call, and returns false on a
// timeout. The calling thread sleeps and processes no events meanwhile.
bool HttpTestServer::WaitForAnswered(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_impl->m_lock);
    return m_impl->m_changed.wait_for(guard, timeout, [&] { return m_impl->m_answered.size() >= count; });
}

bool HttpTestServer::WaitForReceived(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_impl->m_lock);
    return m_impl->m_changed.wait_for(guard, timeout, [&] { return m_impl->m_nReceived >= count; });
}

// Processor time used by the server's thread alone, which shows whether it is idle or spinning.
// Gives 0 if the clock can't be read.
double HttpTestServer::CpuSeconds() const
{
    clockid_t clock{};
    timespec t{};
    if (pthread_getcpuclockid(m_impl->m_threadId, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Expects a PEM certificate and an RSA key in PEM. If either file can't be opened, neither is set
// and the configuration is returned without an error.
QSslConfiguration SelfSignedServerConfiguration(const QString& certificatePath, const QString& keyPath)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QFile cert(certificatePath);
    QFile key(keyPath);
    if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
        tls.setLocalCertificate(QSslCertificate(cert.readAll(), QSsl::Pem));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey));
    }
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

} // namespace nobrel::test

#include "http_test_server.h"
#include "share_sender.h"
#include "sharing_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace nobrel::sharing;
using namespace nobrel::test;
using namespace std::chrono_literals;

TEST(Https, AServerWithAnUntrustedCertificateIsRefused)
{
    HttpTestServer server;
    const quint16 port = server.ListenTls(SelfSignedServerConfiguration(NOBREL_TEST_CERT, NOBREL_TEST_KEY));
    ASSERT_NE(port, 0);
    QUrl url = server.Url();
    url.setScheme("https");

    // A client that trusts this very certificate gets through: the server speaks TLS.
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(NOBREL_TEST_CERT);
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = manager.post(request, QByteArray("noradID=1"));
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::processEvents();
            return reply->isFinished();
        }));
        ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201)
            << reply->errorString().toStdString();
        delete reply;
    }
    ASSERT_EQ(server.Answered().size(), 1u);

    // The sender checks against the system's certificates only.
    ShareSender sender(FastOptions(TestFolder()));
    QString error;
    ASSERT_TRUE(sender.Start(LocalSettings(url), kCallsign, &error)) << error.toStdString();
    ASSERT_TRUE(sender.Submit(NumberedFrame(1)));
    ASSERT_TRUE(WaitFor([&] { return sender.Status().failures >= 2; }));
    const SharingStatus status = sender.Status();
    EXPECT_GE(server.HandshakesStarted(), 2);
    EXPECT_EQ(server.Answered().size(), 1u) << "the frame never reached the server";
    EXPECT_EQ(status.sent, 0);
    EXPECT_EQ(status.queued, 1);
    EXPECT_TRUE(status.lastAnswer.contains("SSL", Qt::CaseInsensitive)) << status.lastAnswer.toStdString();
}

/*
 * Kills a child process in the middle of queueing frames, then starts a second one on the same
 * data folder and checks that what was reported as committed reaches the server once and in order.
 * The server's port is closed in the first phase and opened again for the second, so nothing can
 * leave the queue before the kill.
 */
#include "http_test_server.h"
#include "sharing_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

QProcess* Child(QObject* parent, const QString& dataHome, const QStringList& args)
{
    auto* child = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both children get the same folder here, which is how the second finds the queue the first
    // left behind.
    env.insert("XDG_DATA_HOME", dataHome);
    child->setProcessEnvironment(env);
    child->start(NOBREL_SHARE_CHILD, args);
    return child;
}

} // namespace

TEST(Restart, KilledWhileFramesAreQueuedLosesNothingCommitted)
{
    const QString dataHome = TestFolder() + "/data";
    HttpTestServer server;
    const quint16 port = server.Listen();
    ASSERT_NE(port, 0);
    const QString url = server.Url().toString();
    server.Close(); // the frames pile up in the queue

    QObject parent;
    QProcess* first = Child(&parent, dataHome, {"hand", url, "400"});
    ASSERT_TRUE(first->waitForStarted(10000));
    QByteArray out;
    // Ends in a line break at the end of the text, so a half-read report does not match and the
    // last whole one counts.
    const QRegularExpression progress("handed (\\d+) committed (\\d+)\n$");
    int handed = 0;
    int committed = 0;
    while (handed < 150) {
        ASSERT_TRUE(first->waitForReadyRead(10000)) << out.toStdString() << first->readAllStandardError().toStdString();
        out += first->readAllStandardOutput();
        const QRegularExpressionMatch m = progress.match(QString::fromLatin1(out));
        if (m.hasMatch()) {
            handed = m.captured(1).toInt();
            committed = m.captured(2).toInt();
        }
    }
    first->kill(); // SIGKILL: no chance to finish anything
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitStatus(), QProcess::CrashExit);
    EXPECT_GT(committed, 100);

    ASSERT_EQ(server.Listen(port), port);
    QProcess* second = Child(&parent, dataHome, {"drain", url});
    ASSERT_TRUE(second->waitForFinished(90000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    const std::vector<int> numbers = FrameNumbers(server.Answered());
    // Everything committed, each once, in order; at most the last instant's frames lost.
    ASSERT_GE(numbers.size(), std::size_t(committed));
    // One more than reported, for a frame handed in after the last report that was read.
    EXPECT_LE(numbers.size(), std::size_t(handed) + 1);
    EXPECT_EQ(numbers, Range(0, int(numbers.size())));
}

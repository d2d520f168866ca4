#include "sharing_fixture.h"

#include "http_test_server.h"
#include "line_frames.h"

#include <QDir>

#include <gtest/gtest.h>

#include <thread>

namespace nobrel::test {

int FrameNumber(const HttpRequest& request)
{
    return NumberFromFrame(QByteArray::fromHex(request.Field(QStringLiteral("frame")).toLatin1()));
}

int NumberFromFrame(const QByteArray& frame)
{
    if (frame.size() != 8 || frame[0] != sharing::kTelemetryLead)
        return -1;
    return static_cast<unsigned char>(frame[4]) + 256 * static_cast<unsigned char>(frame[5]);
}

std::vector<int> FrameNumbers(const std::vector<HttpRequest>& requests)
{
    std::vector<int> numbers;
    for (const HttpRequest& r : requests)
        numbers.push_back(FrameNumber(r));
    return numbers;
}

std::vector<int> Range(int first, int count)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers.push_back(first + i);
    return numbers;
}

sharing::SharingSettings LocalSettings(const QUrl& url)
{
    sharing::SharingSettings s;
    s.enabled = true;
    s.url = url.toString();
    s.place.noradId = 99999;
    s.place.latitude = 52.52;
    s.place.longitude = 13.405;
    s.place.altitude = 40;
    return s;
}

QString TestFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QStringLiteral("%1.%2").arg(info->test_suite_name(), info->name());
    name.replace('/', '_');
    QDir folder(qEnvironmentVariable("NOBREL_TEST_TMP", QDir::tempPath()) + "/" + name);
    folder.removeRecursively();
    folder.mkpath(".");
    return folder.path();
}

sharing::SenderOptions FastOptions(const QString& folder)
{
    sharing::SenderOptions options;
    options.queuePath = folder + "/queue.sqlite";
    options.firstRetry = std::chrono::milliseconds(20);
    options.maxRetry = std::chrono::milliseconds(200);
    options.requestTimeout = std::chrono::seconds(10);
    return options;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace nobrel::test

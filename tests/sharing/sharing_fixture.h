// What the sharing tests share: numbered frames, settings for a local
// server, sender options with a fast retry clock, a folder of the test's own.
#pragma once

#include "numbered_frame.h"
#include "share_sender.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <vector>

namespace nobrel::test {

struct HttpRequest;

// The number of the frame a request carried; -1 when it carried none.
int FrameNumber(const HttpRequest& request);
int NumberFromFrame(const QByteArray& lineFrame); // -1 when it is no NumberedFrame
std::vector<int> FrameNumbers(const std::vector<HttpRequest>& requests);
std::vector<int> Range(int first, int count);

sharing::SharingSettings LocalSettings(const QUrl& url);
inline const QString kCallsign = QStringLiteral("DL1ABC");

// A fresh, empty folder for the running test, under NOBREL_TEST_TMP.
QString TestFolder();
// Retries after 20 ms doubling to 200 ms; the queue in the given folder.
sharing::SenderOptions FastOptions(const QString& folder);

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

} // namespace nobrel::test

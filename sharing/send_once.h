// One frame posted at once, outside the queue: the settings dialog's test.
#pragma once

#include "server_answer.h"
#include "sharing_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>

class QObject;

namespace nobrel::sharing {

// Posts the frame on the calling thread, which must run an event loop; done
// gets the server's answer there, unless context is destroyed first. With
// incomplete settings nothing is sent and their problem is returned (done is
// not called); otherwise the result is empty.
QString SendOnce(const SharingSettings& settings, const QString& callsign, const QByteArray& lineFrame,
                 const QDateTime& receivedUtc, QObject* context, std::function<void(const ServerAnswer&)> done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(15));

} // namespace nobrel::sharing

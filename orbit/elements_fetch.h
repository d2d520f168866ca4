// Fetching elements from an http:// or https:// URL: the answer is capped at
// 1 MiB, one time-out covers the whole exchange, and only a 2xx answer that
// holds a set passing every check is taken. A taken set replaces the cache
// (see elements_source.h); a failure leaves the cache as it was and says why.
#pragma once

#include "elements.h"

#include <QUrl>

#include <chrono>
#include <functional>

class QObject;

namespace nobrel::orbit {

inline constexpr std::chrono::milliseconds kFetchTimeout{30000};

// Starts the fetch on the calling thread, which must run an event loop; done
// gets the outcome there, once, unless context is destroyed first. A set that
// passed but could not be cached comes with error saying so.
void FetchElements(const QUrl& url, qint64 wantedCatalogue, QObject* context,
                   std::function<void(const ElementsResult&)> done, std::chrono::milliseconds timeout = kFetchTimeout);

// The same, waiting for the outcome in an event loop of its own (for the command line).
ElementsResult FetchElementsNow(const QUrl& url, qint64 wantedCatalogue,
                                std::chrono::milliseconds timeout = kFetchTimeout);

} // namespace nobrel::orbit

#pragma once

#include <chrono>
#include <functional>

namespace nobrel::test {

// Processes GUI events until done() holds or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Processes GUI events for a while.
void PumpFor(std::chrono::milliseconds duration);

} // namespace nobrel::test

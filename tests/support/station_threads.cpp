/*
 * Counts what the process holds by counting entries under /proc/self, and adds the platform
 * layer's handle count for a snapshot that can be compared.
 */
#include "station_threads.h"

#include "win_types.h"

#include <filesystem>

namespace nobrel::test {

namespace {

int CountEntries(const char* folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace

int CountThreads()
{
    return CountEntries("/proc/self/task");
}

int CountDescriptors()
{
    // Listing the folder opens a descriptor that is counted too; it adds one to each measurement,
    // so differences stay right.
    return CountEntries("/proc/self/fd");
}

Footprint MeasureFootprint()
{
    return {CountThreads(), CountDescriptors(), nobrel::platform::OpenHandleCount()};
}

std::ostream& operator<<(std::ostream& os, const Footprint& f)
{
    return os << f.threads << " threads, " << f.descriptors << " descriptors, " << f.handles << " handles";
}

} // namespace nobrel::test

/*
 * Reads thread, descriptor and processor figures of this process from /proc, and adds the
 * platform's handle count to make a footprint. Each call takes a fresh reading and keeps no state.
 */
#include "station_threads.h"

#include "win_types.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// The count includes the descriptor the directory iterator holds while it reads, the same one
// extra in each measurement, so differences stay right.
int CountDescriptors()
{
    return CountEntries("/proc/self/fd");
}

Footprint MeasureFootprint()
{
    return {CountThreads(), CountDescriptors(), nobrel::platform::OpenHandleCount()};
}

std::vector<int> ThreadIds()
{
    std::vector<int> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.push_back(std::stoi(entry.path().filename().string()));
    return ids;
}

ThreadActivity MeasureThread(int tid)
{
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    ThreadActivity activity;
    std::ifstream status(task + "/status");
    long long total = 0;
    int found = 0;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string key;
        long long n = 0;
        // Lines whose second field is no number fail the extraction and are passed over.
        if (fields >> key >> n && (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:")) {
            total += n;
            ++found;
        }
    }
    // Both counters are needed: 12 voluntary and 3 involuntary give 15, but with one missing the
    // result stays -1.
    if (found == 2)
        activity.switches = total;
    std::ifstream schedstat(task + "/schedstat");
    // The first field is the time on the processor; if the file cannot be opened, -1 stays.
    schedstat >> activity.cpuNanoseconds;
    return activity;
}

std::ostream& operator<<(std::ostream& os, const Footprint& f)
{
    return os << f.threads << " threads, " << f.descriptors << " descriptors, " << f.handles << " handles";
}

} // namespace nobrel::test

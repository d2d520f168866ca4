#include "station_threads.h"

#include <filesystem>

namespace nobrel::test {

int CountThreads()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

} // namespace nobrel::test

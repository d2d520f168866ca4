// What a process holds, from /proc: a test compares it before and after.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

namespace nobrel::test {

// Threads of this process, from /proc.
int CountThreads();
// Open descriptors of this process, from /proc.
int CountDescriptors();

struct Footprint {
    int threads;
    int descriptors;
    std::size_t handles; // of the platform layer's handle table
    bool operator==(const Footprint&) const = default;
};
Footprint MeasureFootprint();

// The ids of this process's threads, from /proc.
std::vector<int> ThreadIds();
// How often a thread of this process has been switched out so far (voluntary
// and not), and the processor time it has used, from /proc.
struct ThreadActivity {
    long long switches = -1;
    long long cpuNanoseconds = -1;
};
ThreadActivity MeasureThread(int tid);
std::ostream& operator<<(std::ostream& os, const Footprint& f);

} // namespace nobrel::test

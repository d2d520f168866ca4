// What a process holds, from /proc: a test compares it before and after.
#pragma once

#include <cstddef>
#include <ostream>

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
std::ostream& operator<<(std::ostream& os, const Footprint& f);

} // namespace nobrel::test

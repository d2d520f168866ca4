#pragma once

namespace nobrel::test {
// Threads of this process, from /proc.
int CountThreads();
} // namespace nobrel::test

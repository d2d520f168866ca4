// A test of this executable run again in a child whose folders are small
// tmpfs, each in a private mount namespace (root only, as CI runs them): a
// real full disk for the log, the capture and the sharing queue.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace nobrel::test {

inline constexpr int kNoNamespace = 77; // unshare refused: no private mount namespace here
inline constexpr int kNoMount = 78;     // mounting the tmpfs refused

struct SmallFileSystem {
    std::filesystem::path folder; // made if missing
    std::string size;             // tmpfs's size option, "64k", "1m"
};

// Runs the test of that name ("Suite.Name") in the child, with envName=envValue
// set for it; its exit status, or kNoNamespace/kNoMount, or -1.
int RunOnSmallFileSystems(const std::vector<SmallFileSystem>& mounts, const std::string& test,
                          const std::string& envName, const std::string& envValue);

} // namespace nobrel::test

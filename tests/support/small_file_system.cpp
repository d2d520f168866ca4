/*
 * Forks a child that mounts a tmpfs on each folder in a mount namespace of its own, then executes
 * this same binary with a filter for one test. Making the mounts private keeps them out of the
 * parent's view. Paths, options, arguments and environment are all built before the fork, as the
 * child may not allocate.
 */
#include "small_file_system.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>

extern char** environ;

namespace nobrel::test {

int RunOnSmallFileSystems(const std::vector<SmallFileSystem>& mounts, const std::string& test,
                          const std::string& envName, const std::string& envValue)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string filter = "--gtest_filter=" + test;
    std::vector<std::string> folders, options;
    for (const SmallFileSystem& m : mounts) {
        std::filesystem::create_directories(m.folder);
        folders.push_back(m.folder.string());
        options.push_back("size=" + m.size);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(envName + "=" + envValue);
    std::vector<char*> envp, argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    // Pointers are taken only once env is complete, since a later push_back could move the
    // strings.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here to the exec: the parent has threads.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kNoNamespace);
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (::mount("nobrel-test", folders[i].c_str(), "tmpfs", 0, options[i].c_str()) != 0)
                ::_exit(kNoMount);
        ::execve(self.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    // A child ended by a signal gives -1; a failed exec shows as 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace nobrel::test

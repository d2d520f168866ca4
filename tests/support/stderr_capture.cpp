/*
 * Points descriptor 2 at an unlinked temporary file, so stdio output and direct writes both land
 * there. Text reads that file from its start, Count searches the result, and the destructor
 * restores the saved descriptor.
 */
#include "stderr_capture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace nobrel::test {

StderrCapture::StderrCapture()
{
    char path[] = "/tmp/nobrel-stderr-XXXXXX";
    m_file = ::mkstemp(path);
    if (m_file < 0)
        throw std::runtime_error("mkstemp");
    ::unlink(path);
    // Text still buffered belongs to the old target, so it goes out before the switch.
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(m_file, STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    ::close(m_file);
}

std::string StderrCapture::Text() const
{
    std::fflush(stderr);
    std::string text;
    char chunk[4096];
    for (off_t at = 0;;) {
        // pread leaves alone the file offset that descriptor 2 shares, so later writes still
        // append.
        const ssize_t n = ::pread(m_file, chunk, sizeof chunk, at);
        if (n <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

std::size_t StderrCapture::Count(const std::string& text) const
{
    const std::string all = Text();
    std::size_t n = 0;
    // Matches do not overlap: "aa" is found twice in "aaaa". The text must not be empty, or the
    // search would not advance.
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        ++n;
    return n;
}

} // namespace nobrel::test

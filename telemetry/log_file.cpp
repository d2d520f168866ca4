#include "log_file.h"

#include "line_capture.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Writes all of the text at the end of the file, or cuts the file back to
// nLength, its length before, and says false.
bool WriteWhole(int fd, off_t nLength, const CString& strText, const FileWriteFunction& write)
{
    const char* p = strText;
    std::size_t nLeft = static_cast<std::size_t>(strText.GetLength());
    while (nLeft > 0) {
        const ssize_t n = write(fd, p, nLeft);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            while (::ftruncate(fd, nLength) != 0 && errno == EINTR) {
            }
            return false;
        }
        p += n;
        nLeft -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool AppendToFile(const CString& strPath, const CString& strText, const FileWriteFunction& write)
{
    // Non-blocking, so that a FIFO with no reader is refused at once instead of holding the station.
    const int fd = ::open(strPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !IsLineCaptureFile(info.st_dev, info.st_ino) &&
                    WriteWhole(fd, info.st_size, strText, write);
    return ::close(fd) == 0 && ok;
}

bool CanAppendTo(const CString& strPath)
{
    struct stat info {};
    if (::stat(strPath, &info) == 0)
        return S_ISREG(info.st_mode) && ::access(strPath, W_OK) == 0;
    if (errno != ENOENT)
        return false;
    const std::string path = strPath.str();
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

/*
 * Writes a PNG under a temporary name in the target's directory and moves it into place when it is
 * complete. ExportRefusal first decides whether the target may be taken; WritePngFile then notes
 * the target's identity, fills a TempFile and lets Replace compare that identity again before
 * renaming. Until the rename the target is untouched, and each failure before it leaves the
 * temporary file to the destructor. Device and inode numbers identify files, not their paths.
 */
#include "png_file.h"

#include "block_map.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nobrel::image {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

bool SameFile(const struct stat& a, const QString& path)
{
    // stat follows links, so a guarded path that is itself a link is compared by the file it leads
    // to, and another hard link to that file matches too.
    struct stat b {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Opened without following a link or waiting on a FIFO.
bool HoldsPng(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    char head[8] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // A file shorter than 8 bytes gives a short read and a directory a failed one; both count as
    // no PNG.
    return n == 8 && std::memcmp(head, kPngSignature, 8) == 0;
}

// lstat of path; false when nothing is there.
bool Look(const QString& path, struct stat* pInfo)
{
    return ::lstat(QFile::encodeName(path).constData(), pInfo) == 0;
}

// The new PNG beside path, removed unless kept. Made as any new file is
// (the process's umask applies), or with the mode of the file it replaces.
class TempFile {
public:
    explicit TempFile(const QString& path)
    {
        const QFileInfo target(path);
        // O_EXCL refuses a name that is taken, and the next number is tried then. Any other error
        // would come back for each name, so it ends the loop with errno telling why.
        for (int i = 0; i < 100 && m_fd < 0; ++i) {
            m_path = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                       QStringLiteral(".%1-%2.tmp").arg(::getpid()).arg(i));
            m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Without a descriptor the name in m_path was never created here and may belong to another
        // file, so it is not removed.
        if (m_fd >= 0 && !m_bKept)
            ::unlink(m_path.constData());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // The bytes whole on the disk; false with errno set.
    bool Write(const QByteArray& bytes, const struct stat* pReplaced)
    {
        if (m_fd < 0)
            return false;
        // write may take fewer bytes than asked, so the loop goes on from nDone; a call
        // interrupted by a signal is simply repeated.
        for (qsizetype nDone = 0; nDone < bytes.size();) {
            const ssize_t n = ::write(m_fd, bytes.constData() + nDone, static_cast<size_t>(bytes.size() - nDone));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write of 0 bytes sets no errno, and the caller builds its message from errno.
                errno = n == 0 ? ENOSPC : errno;
                return false;
            }
            nDone += n;
        }
        // Keeps the permission bits and drops the file type: 0100644 & 07777 is 0644.
        if (pReplaced && ::fchmod(m_fd, pReplaced->st_mode & 07777) != 0)
            return false;
        // Synced before the rename, so that the target's name does not pass to contents that may
        // not have reached the disk.
        return ::fsync(m_fd) == 0;
    }
    QString Path() const { return QFile::decodeName(m_path); }
    void Keep() { m_bKept = true; }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_bKept = false;
};

// The new file takes path's name: only where nothing is, or over the very
// PNG file that was looked at before.
bool Replace(const QString& temp, const QString& path, const struct stat* pBefore, QString* pError)
{
    const QByteArray from = QFile::encodeName(temp), to = QFile::encodeName(path);
    struct stat now {};
    const bool bThere = Look(path, &now);
    // A target seen at just one of the two looks has appeared or vanished in between and is
    // refused. Past that test nothing was there either time.
    if (!pBefore || !bThere) {
        if (bThere || pBefore) {
            *pError = QStringLiteral("it changed while the PNG was written");
            return false;
        }
        // The flag makes the rename fail if something has taken the name since the look above; a
        // plain rename would replace it.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        // A file system without the flag: a link fails just as well where something is.
        if ((errno == EINVAL || errno == ENOSYS) && ::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
        *pError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The same inode can have been given other contents meanwhile, so the signature is read again
    // as well.
    if (!S_ISREG(now.st_mode) || now.st_dev != pBefore->st_dev || now.st_ino != pBefore->st_ino || !HoldsPng(path)) {
        *pError = QStringLiteral("it changed while the PNG was written");
        return false;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        *pError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

QString ExportRefusal(const QString& path, const ExportGuard& guard)
{
    struct stat info {};
    // Any failure of lstat counts as a free name. If the directory is missing, for example,
    // WritePngFile fails later when it creates the temporary file.
    if (!Look(path, &info))
        return {};
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link; an export writes a new file or replaces a PNG file");
    // Comes before HoldsPng, so that devices, FIFOs and directories are turned away without being
    // opened.
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is no regular file");
    if (SameFile(info, guard.input))
        return QStringLiteral("it is the image being exported");
    if (!guard.input.isEmpty() && SameFile(info, MapPathFor(guard.input)))
        return QStringLiteral("it is the image's block map");
    if (guard.kept)
        if (const QString name = guard.kept(info.st_dev, info.st_ino); !name.isEmpty())
            return QStringLiteral("it is %1").arg(name);
    if (!HoldsPng(path))
        return QStringLiteral("it holds no PNG; an export replaces only a PNG file");
    return {};
}

bool WritePngFile(const QByteArray& bytes, const QString& path, const ExportGuard& guard, QString* pError)
{
    // pError may be null here, while Replace writes to its own unchecked, which is why that one is
    // given the local error.
    auto fail = [pError](const QString& reason) {
        if (pError)
            *pError = reason;
        return false;
    };
    QString error = ExportRefusal(path, guard);
    if (!error.isEmpty())
        return fail(error);
    struct stat before {};
    const bool bThere = Look(path, &before);
    TempFile file(path);
    if (!file.Write(bytes, bThere ? &before : nullptr))
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!Replace(file.Path(), path, bThere ? &before : nullptr, &error))
        return fail(error);
    // The temporary name is gone after a successful Replace, so the destructor must no longer
    // unlink it.
    file.Keep();
    return true;
}

} // namespace nobrel::image

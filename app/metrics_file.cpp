/*
 * Collects the station's counts and states as metrics text and writes such text to a file.
 * MetricsText passes one CMetrics through four functions, which append the link, sky, sharing and
 * image figures in that order. Some figures are left out while they have no meaning, so a missing
 * line is not the same as a zero. WriteMetricsFile fills a temporary file beside the target and
 * renames it into place, so that a reader of the path gets the old text or the new, not a part of
 * it.
 */
#include "metrics_file.h"

#include "station_core.h"
#include "station_sharing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace nobrel::app {
namespace {

// Gathers the text in the order of the calls. Each figure takes three lines: help, type and value,
// the last being for example "nobrel_link_up 1". Counter takes an unsigned total; Gauge is signed,
// since a difference of times can fall below zero.
class CMetrics {
public:
    void Counter(const char* pszName, const char* pszHelp, unsigned long long nValue)
    {
        Head(pszName, pszHelp, "counter");
        m_text += std::string(pszName) + " " + std::to_string(nValue) + "\n";
    }
    void Gauge(const char* pszName, const char* pszHelp, long long nValue)
    {
        Head(pszName, pszHelp, "gauge");
        m_text += std::string(pszName) + " " + std::to_string(nValue) + "\n";
    }
    const std::string& Text() const { return m_text; }

private:
    // Name and help go in as they are, without escaping, so neither may contain a line break.
    void Head(const char* pszName, const char* pszHelp, const char* pszType)
    {
        m_text += std::string("# HELP ") + pszName + " " + pszHelp + "\n# TYPE " + pszName + " " + pszType + "\n";
    }
    std::string m_text;
};

void LinkFigures(CMetrics& m, const CStationCore& core, std::time_t now)
{
    const LinkCounts counts = core.Link().Counts();
    m.Counter("nobrel_frames_decoded_total", "Telemetry frames decoded.", counts.n[LINK_TELEMETRY]);
    m.Counter("nobrel_frames_short_total", "Telemetry frames dropped short.", counts.n[LINK_SHORT]);
    m.Counter("nobrel_frames_unknown_kind_total", "Telemetry frames of a kind the decoder does not know.",
              counts.n[LINK_UNKNOWN_KIND]);
    m.Counter("nobrel_frames_oversized_total", "Telemetry frames longer than the buffers, dropped.",
              counts.n[LINK_OVERSIZED]);
    m.Counter("nobrel_stray_bytes_total", "Bytes that began no frame.", counts.n[LINK_STRAY]);
    m.Counter("nobrel_uptime_frames_total", "Uptime frames applied.", counts.n[LINK_UPTIME]);
    m.Counter("nobrel_log_lines_total", "Telemetry log lines written.", core.LogLines());
    m.Counter("nobrel_log_write_failures_total", "Telemetry log lines that could not be written.", core.LogFailures());
    m.Counter("nobrel_reconnects_total", "Times the line came back by itself after it was lost.", core.Reconnects());
    m.Gauge("nobrel_link_up", "1 while the port to the PHT is open.", core.Link().State() == LINK_OPEN ? 1 : 0);
    // Zero means no frame yet. Without this test the figure would be the whole time since 1970.
    if (counts.timeLastFrame != 0)
        m.Gauge("nobrel_seconds_since_last_frame", "Seconds since the last telemetry or uptime frame.",
                static_cast<long long>(now - counts.timeLastFrame));
}

// While the station knows the sky.
void SkyFigures(CMetrics& m, const CStationCore& core, std::time_t now)
{
    const auto& sky = core.Sky().Sky();
    const CPassWatch& passes = core.Passes();
    // Both are needed: the age comes from the sky's elements, the pass figures from the watch.
    if (!sky || !passes.KnowsSky())
        return;
    m.Gauge("nobrel_in_pass", "1 while the satellite is above the station's horizon.", passes.InPass() ? 1 : 0);
    // Left out when no next pass is known. Fractions are rounded to the nearest second, so 1000.6
    // becomes 1001.
    if (passes.NextAosUnix())
        m.Gauge("nobrel_next_aos_seconds", "When the next pass begins, in seconds since 1970 (UTC).",
                std::llround(*passes.NextAosUnix()));
    // Negative while the epoch still lies ahead: now 1000 and epoch 1600 give -600.
    m.Gauge("nobrel_elements_age_seconds", "Age of the orbital elements in use, from their epoch.",
            std::llround(static_cast<double>(now) - sky->elements.epochUnix));
}

void SharingFigures(CMetrics& m, const CStationSharing& sharing)
{
    // With sharing off no lines are written, which tells it apart from sharing that has sent
    // nothing.
    if (!sharing.IsEnabled())
        return;
    const nobrel::sharing::SharingStatus status = sharing.Status();
    m.Counter("nobrel_shared_sent_total", "Frames the telemetry server took.",
              static_cast<unsigned long long>(status.sent));
    m.Counter("nobrel_shared_rejected_total", "Frames the telemetry server refused.",
              static_cast<unsigned long long>(status.rejected));
    m.Gauge("nobrel_shared_queued", "Frames waiting to be sent.", status.queued);
    m.Gauge("nobrel_shared_not_queued", "Frames heard that could not be queued (a full disk).", status.notQueued);
}

void ImageFigureLines(CMetrics& m, const ImageFigures& images)
{
    m.Counter("nobrel_images_fetched_total", "Image downloads that stored blocks.", images.nFetched);
    m.Counter("nobrel_image_blocks_lost_total", "Image blocks the PHT went past with none stored.", images.nBlocksLost);
}

} // namespace

// The caller passes the time in, so both ages in the text are measured from the same moment.
std::string MetricsText(const CStationCore& core, const CStationSharing& sharing, const ImageFigures& images,
                        std::time_t now)
{
    CMetrics m;
    LinkFigures(m, core, now);
    SkyFigures(m, core, now);
    SharingFigures(m, sharing);
    ImageFigureLines(m, images);
    return m.Text();
}

// Returns false on failure, with the reason in pWhy if that is given. Calls for the same path must
// not overlap, as they would share the temporary file.
bool WriteMetricsFile(const CString& strPath, const std::string& strText, std::string* pWhy)
{
    const std::string path = strPath.str();
    // In the same directory as the target, because rename cannot move a file to another file
    // system.
    const std::string temporary = path + ".tmp";
    // O_TRUNC clears what an earlier run may have left behind; O_NOFOLLOW makes the open fail if
    // the temporary name is a symbolic link.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    bool ok = fd >= 0;
    // A write may take only part of the text: if 4096 of 5000 bytes go first, the next call starts
    // at 4096 with 904 left. An interrupted call is repeated, and a result of 0 ends the loop as a
    // failure.
    for (std::size_t done = 0; ok && done < strText.size();) {
        const ssize_t n = ::write(fd, strText.data() + done, strText.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    // Closing can report a write error that came late, so it has to succeed before the old file is
    // replaced.
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    // Only a regular file (or none yet) is replaced.
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link is refused as well as a device or
    // directory. If nothing is found there, the rename goes ahead.
    if (ok && ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = EEXIST;
        ok = false;
    }
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        // The reason is read before unlink, which may set errno itself.
        if (pWhy)
            *pWhy = std::strerror(errno);
        ::unlink(temporary.c_str());
    }
    return ok;
}

} // namespace nobrel::app

// passes.csv, beside the telemetry log: a header line, then one line for
// each pass the station was running through. The file is replaced whole
// (a temporary file, then a rename), so a crash leaves the old file or the
// new one, never a torn line.
#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>
#include <vector>

struct CPassRecord {
    double aosUnix = 0, tcaUnix = 0, losUnix = 0;
    double maxElevationDeg = 0;
    unsigned long nFrames = 0, nUptime = 0, nShort = 0, nUnknown = 0;
    std::time_t timeFirstFrame = 0, timeLastFrame = 0; // 0: no frame in the pass
    unsigned long nImageBlocks = 0;
    // The station did not run through the whole pass: it started after AOS
    // or closed before LOS; the counts are of the part it saw.
    bool bPartial = false;
};

inline constexpr const char* kPassesHeader =
    "aos_utc,tca_utc,los_utc,max_elevation_deg,frames_decoded,uptime_frames,short_frames,unknown_frames,"
    "first_frame_utc,last_frame_utc,image_blocks,partial";

// One line, without its line end: times as 2027-01-02T03:14:05Z (a missing
// frame time empty), the elevation with one decimal, partial 0 or 1.
QByteArray PassRecordLine(const CPassRecord& record);
// passes.csv in the folder of the telemetry log at that path.
QString PassesFileBeside(const QString& logPath);
// The file as it was (its header written when it had none) with the lines
// added, written whole; the reason when it cannot be, else empty.
QString AppendPassRecords(const QString& path, const std::vector<QByteArray>& lines);

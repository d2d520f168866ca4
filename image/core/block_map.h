// The block map beside a downloaded image (FILE.RAW.blocks): one line per
// block cycle of the transfer with the block the PHT is taken to have sent
// and what became of it, so that every stored block can be put in its place.
// A later download of the same image into the same file opens its cycles
// with a "download N" line and appends only the blocks the file lacks.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace nobrel::image {

inline constexpr int kBlockBytes = 256;
inline constexpr int kImageBlocks = 1452;
inline constexpr const char* kMapMagic = "nobrel-blocks 1";

// Held: good, but the file had the block from an earlier download, so it
// was not appended again.
enum class CycleOutcome { Stored, BadCheck, TimedOut, Held };

struct CycleEntry {
    int cycle = 0; // from 0 in each download
    int block = 0; // the block the PHT is taken to have sent in this cycle
    CycleOutcome outcome = CycleOutcome::Stored;
    int download = 0; // from 0: the map's first download, its header's
    bool operator==(const CycleEntry&) const = default;
};

// What is known of the download; absent fields were not recorded.
struct DownloadInfo {
    std::optional<int> image;
    QDateTime utc; // invalid when unknown
    QString callsign;
};

struct BlockMap {
    DownloadInfo info;               // of the first download
    std::vector<DownloadInfo> later; // the downloads after it, in order
    std::vector<CycleEntry> cycles;  // of every download, in order
    bool bLastLineCut = false;       // an unfinished last line was left out
    int Downloads() const { return 1 + static_cast<int>(later.size()); }
};

// The map file's name for an image file.
QString MapPathFor(const QString& imagePath);

QByteArray FormatMapHeader(const DownloadInfo& info);
QByteArray FormatMapLine(const CycleEntry& entry);
// "download 2 utc 2027-01-02T13:05:00Z callsign DL1ABC": download nDownload
// (from 1, the header's) begins.
QByteArray FormatDownloadLine(int nDownload, const DownloadInfo& info);

// The map as written by FormatMapHeader, FormatMapLine and FormatDownloadLine;
// nullopt with the reason in *pError for anything else (edited, another
// file). A last line without its line end was cut by a write that never
// ended: it is left out.
std::optional<BlockMap> ParseBlockMap(const QByteArray& text, QString* pError = nullptr);

// Follows the PHT through the cycles from what the station answered: it
// resends a block once after 0x20 and goes on to the next after a second one
// or after 0x00. A wait that ran out with nothing at all on the line found no
// block out, and the PHT ignores a 0x20 then.
class BlockTracker {
public:
    int Block() const { return m_nBlock; }
    // The block the next entry names: the last one once the PHT has gone past it.
    int Sending() const { return m_nBlock < kImageBlocks ? m_nBlock : kImageBlocks - 1; }
    // The entry for the cycle that just ended; moves on to the next cycle.
    CycleEntry Record(CycleOutcome outcome, bool bLineQuiet = false);
    // Blocks the PHT is still to send at least once.
    int BlocksToCome() const { return m_nBlock < kImageBlocks ? kImageBlocks - m_nBlock : 0; }

private:
    int m_nCycle = 0;
    int m_nBlock = 0;
    int m_nNaks = 0;
};

} // namespace nobrel::image

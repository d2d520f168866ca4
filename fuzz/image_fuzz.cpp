// Arbitrary bytes as the PHT's side of an image download, through a scripted
// port into the real RetrieveImage, on a clock 5000 times as fast.
//
// The first byte: bit 0 cancels the save dialog, bits 1-7 are the image
// number; for numbers from 64 on the file holds an earlier download of the
// image first (every seventh block, with its map), which this one adds to.
// Then chunks: two bytes h (low first), then h & 0x3FF bytes, sent
// (h >> 10) / 2 seconds of the station's clock after the ones before. The PHT
// sends the next chunk for every byte the station writes; once the input is
// used up it answers each with a block whose check byte is wrong, so that the
// cycles run out quickly and nothing more is stored.
//
// Checks: the station sends 'D', then the number or 0xFF, then only 0x00 and
// 0x20, and as many 0x00 as blocks stored; the file exists only after an
// acceptance and holds whole 256-byte blocks, at most 371,712 bytes, each a
// window of what the PHT sent followed by its exclusive-or, in the order
// sent; the line has its document settings again and a reader runs. Added
// to an earlier download, the file begins with it unchanged, the map reads
// and fits the file, and each 0x00 is for a block stored or held.
#include "station_harness.h"

#include "file_dialog.h"
#include "image_transfer.h"

#include "block_map_writer.h"
#include "image_source.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>

namespace {

using Bytes = std::vector<BYTE>;

constexpr double kClockRate = 5000; // the 5-second waits in 1 ms
constexpr std::size_t kBlock = 256;
constexpr std::size_t kMostBytes = 1452 * kBlock;
constexpr BYTE kNoImage = 0xFF;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "image fuzz: %s\n", what);
        std::abort();
    }
}

// The PHT: the input's chunks, one per byte the station writes, then bad blocks.
class ScriptedPht {
public:
    explicit ScriptedPht(std::span<const BYTE> chunks) : m_chunks(chunks) {}

    void Answer(nobrel::platform::ScriptedLine& line)
    {
        if (m_chunks.size() < 2) {
            Send(line, m_badBlock, 0);
            return;
        }
        const unsigned h = m_chunks[0] + 256u * m_chunks[1];
        const std::size_t n = std::min<std::size_t>(h & 0x3FF, m_chunks.size() - 2);
        Send(line, m_chunks.subspan(2, n), (h >> 10) / 2.0);
        m_chunks = m_chunks.subspan(2 + n);
    }
    const Bytes& Sent() const { return m_sent; }

private:
    void Send(nobrel::platform::ScriptedLine& line, std::span<const BYTE> bytes, double delay)
    {
        m_sent.insert(m_sent.end(), bytes.data(), bytes.data() + bytes.size());
        line.Send(bytes, delay);
    }
    std::span<const BYTE> m_chunks;
    Bytes m_sent;
    const Bytes m_badBlock = [] {
        Bytes bad(kBlock + 1, 0x00);
        bad[kBlock] = 0x01;
        return bad;
    }();
};

Bytes FileBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return Bytes(data.begin(), data.end());
}

// Each stored block, with its exclusive-or after it, found in what the PHT sent, in order.
bool BlocksCameFromThePht(const Bytes& file, const Bytes& sent)
{
    auto at = sent.begin();
    for (std::size_t b = 0; b < file.size(); b += kBlock) {
        Bytes block(file.begin() + static_cast<std::ptrdiff_t>(b),
                    file.begin() + static_cast<std::ptrdiff_t>(b + kBlock));
        BYTE check = 0;
        for (BYTE byte : block)
            check ^= byte;
        block.push_back(check);
        at = std::search(at, sent.end(), std::boyer_moore_horspool_searcher(block.begin(), block.end()));
        if (at == sent.end())
            return false;
        at += static_cast<std::ptrdiff_t>(block.size());
    }
    return true;
}

// Every seventh block stored, the others failed twice: the file and its map.
Bytes WriteEarlierDownload(const std::string& path, BYTE number)
{
    const QString file = QString::fromStdString(path);
    nobrel::image::BlockMapWriter map;
    map.Start(nobrel::image::MapPathFor(file), {number, {}, {}});
    nobrel::image::BlockTracker tracker;
    Bytes bytes;
    for (int b = 0; b < 1452; ++b) {
        const bool bHeld = b % 7 == 0;
        for (int n = 0; n < (bHeld ? 1 : 2); ++n)
            map.Append(
                tracker.Record(bHeld ? nobrel::image::CycleOutcome::Stored : nobrel::image::CycleOutcome::BadCheck));
        if (bHeld)
            bytes.insert(bytes.end(), kBlock, static_cast<BYTE>(b));
    }
    QFile out(file);
    Check(out.open(QIODevice::WriteOnly) && out.write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<qint64>(bytes.size())) == qint64(bytes.size()),
          "the earlier download is written");
    return bytes;
}

// The good blocks of the last download: each answered 0x00.
std::size_t GoodInLastDownload(const std::string& path)
{
    QFile in(nobrel::image::MapPathFor(QString::fromStdString(path)));
    const auto map = in.open(QIODevice::ReadOnly) ? nobrel::image::ParseBlockMap(in.readAll()) : std::nullopt;
    Check(map.has_value(), "the map reads");
    std::size_t n = 0;
    for (const nobrel::image::CycleEntry& e : map->cycles)
        n += e.download == map->Downloads() - 1 &&
             (e.outcome == nobrel::image::CycleOutcome::Stored || e.outcome == nobrel::image::CycleOutcome::Held);
    return n;
}

bool IsAllowedBox(const std::string& text)
{
    return text == "Timed Out Waiting for Response From PHT!" || text == "PHT said no to transfer." ||
           text == "Error Reading Port!!!";
}

void CheckWhatWasSent(const Bytes& written, bool cancel, BYTE number, std::size_t stored)
{
    Check(written.size() >= 2 && written[0] == 'D', "the request comes first");
    Check(written[1] == (cancel ? kNoImage : number), "then the image number, or 0xFF after a cancel");
    Check(!cancel || written.size() == 2, "nothing follows a cancel");
    const auto acks = std::count(written.begin() + 2, written.end(), BYTE{0x00});
    const auto naks = std::count(written.begin() + 2, written.end(), BYTE{0x20});
    Check(static_cast<std::size_t>(acks + naks) == written.size() - 2, "blocks are answered with 0x00 or 0x20 only");
    Check(static_cast<std::size_t>(acks) == stored, "one 0x00 for each block stored or held");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    nobrel::fuzz::InitStation(argc, argv, kClockRate);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 16384)
        return -1;
    const bool cancel = data[0] & 0x01;
    const BYTE number = data[0] >> 1;
    const std::string path = nobrel::fuzz::ScratchPath("image.raw");
    QFile::remove(QString::fromStdString(path));
    QFile::remove(nobrel::image::MapPathFor(QString::fromStdString(path)));
    const Bytes earlier = number >= 64 ? WriteEarlierDownload(path, number) : Bytes();
    const auto previous = nobrel::platform::SetFileDialogHandler([&](CFileDialog& dlg) {
        if (cancel)
            return INT_PTR{IDCANCEL};
        dlg.SetResultPath(path.c_str());
        return INT_PTR{IDOK};
    });
    CStationCore& doc = nobrel::fuzz::Doc();
    nobrel::fuzz::TakeBoxes();
    ScriptedPht pht(std::span<const BYTE>(data + 1, size - 1));
    Bytes written;
    {
        nobrel::fuzz::ScriptedStation station;
        station.Line().OnWrite(
            [&pht](nobrel::platform::ScriptedLine& line, std::span<const BYTE>) { pht.Answer(line); });
        RetrieveImage(doc, nobrel::fuzz::MainWindow(), number, nullptr);
        Check(Inside(doc).m_bReaderRun == 1, "a reader runs again");
        station.StopReader();
        DCB now{};
        Check(GetCommState(Inside(doc).m_hComm, &now) && std::memcmp(&now, &Inside(doc).m_dcb, sizeof now) == 0,
              "the line has its document settings again");
        written = station.Line().Written();
    }
    nobrel::platform::SetFileDialogHandler(previous);

    const bool exists = QFile::exists(QString::fromStdString(path));
    const Bytes file = FileBytes(path);
    Check(exists == (written.size() > 2 || !earlier.empty()), "the file exists only once the PHT has accepted");
    Check(file.size() % kBlock == 0 && file.size() <= kMostBytes, "the file holds at most 1452 whole blocks");
    Check(std::equal(earlier.begin(), earlier.end(), file.begin()), "the earlier download's blocks stay as they were");
    const Bytes added(file.begin() + static_cast<std::ptrdiff_t>(std::min(earlier.size(), file.size())), file.end());
    const bool bCycles = written.size() > 2; // the PHT took the number
    CheckWhatWasSent(written, cancel, number,
                     earlier.empty() || !bCycles ? added.size() / kBlock : GoodInLastDownload(path));
    Check(BlocksCameFromThePht(added, pht.Sent()), "every stored block is a block the PHT sent with its check byte");
    if (!earlier.empty()) {
        const nobrel::image::ImageSource source = nobrel::image::LoadImageSource(QString::fromStdString(path));
        Check(source.bMapped && source.note.isEmpty(), "the map fits the file");
    }
    for (const std::string& box : nobrel::fuzz::TakeBoxes())
        Check(IsAllowedBox(box), "no box but a time-out, a refusal or a read error");
    return 0;
}

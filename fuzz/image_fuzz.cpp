// Arbitrary bytes as the PHT's side of an image download, through a scripted
// port into the real fetch, on a clock 50,000 times as fast: a 5-second wait
// in 0.1 ms, and a hiccup of 10 us on a loaded machine is half a second of
// the clock, within the slack of a wait in whole seconds.
//
// The first byte: bit 0 cancels the save dialog, bits 1-7 are the image
// number; for numbers from 64 on the file holds an earlier download of the
// image first (blocks 0 to 63, every seventh stored, with its map), which
// this one adds to. Images 0, 32, 64 and 96 go through the window's
// RetrieveImage (its save dialog, progress box and message pump), the others
// through the fetch engine with a plain observer.
// Then chunks: two bytes h (low first), then h & 0x3FF bytes, sent
// (h >> 10) / 2 seconds of the station's clock after the ones before. The PHT
// sends the next chunk for every byte the station writes; once the input is
// used up it answers a few more with a block whose check byte is wrong, so
// that nothing more is stored, then ends the transfer soon instead of letting
// all its cycles run out: the device vanishes, or, when the input leaves one
// odd byte over, the PHT goes quiet and the user presses Cancel.
//
// Checks: the station sends 'D', then the number or 0xFF, then only 0x00 and
// 0x20 (after a Cancel, then 'D' and 0xFF), and as many 0x00 as blocks
// stored; the file exists only after an acceptance and holds whole 256-byte
// blocks, at most 371,712 bytes, each a window of what the PHT sent followed
// by its exclusive-or, in the order sent; the line has its document settings
// again, or once it vanished the port is handed to the reconnect; a reader
// runs. Added to an earlier download, the file begins with it unchanged, the
// map reads and fits the file, no block is stored twice, and each 0x00 is for
// a block stored or held.
#include "station_harness.h"

#include "file_dialog.h"
#include "image_fetch.h"
#include "image_transfer.h"

#include "block_map.h"
#include "block_map_writer.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <span>

namespace {

using Bytes = std::vector<BYTE>;

constexpr double kClockRate = 50000;
constexpr std::size_t kBlock = 256;
constexpr std::size_t kMostBytes = 1452 * kBlock;
constexpr BYTE kNoImage = 0xFF;
constexpr int kEarlierBlocks = 64;
// Bad blocks after the input: the answers to the request and the number, and
// two failed cycles (the first of a run is held back).
constexpr int kBadBlocks = 4;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "image fuzz: %s\n", what);
        std::abort();
    }
}

// Clicked once the transfer lets the window answer, as a user's click is.
void PressWindowCancel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Image Progress"))
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Cancel")) {
                    QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
                    return;
                }
    Check(false, "the progress box shows its Cancel during the cycles");
}

// The PHT: the input's chunks, one per byte the station writes, then bad blocks.
class ScriptedPht {
public:
    ScriptedPht(std::span<const BYTE> chunks, std::function<void()> pressCancel)
        : m_chunks(chunks), m_pressCancel(std::move(pressCancel))
    {
    }

    void Answer(nobrel::platform::ScriptedLine& line)
    {
        if (m_chunks.size() < 2) {
            AnswerAfterTheInput(line);
            return;
        }
        const unsigned h = m_chunks[0] + 256u * m_chunks[1];
        const std::size_t n = std::min<std::size_t>(h & 0x3FF, m_chunks.size() - 2);
        Send(line, m_chunks.subspan(2, n), (h >> 10) / 2.0);
        m_chunks = m_chunks.subspan(2 + n);
    }
    const Bytes& Sent() const { return m_sent; }
    bool Vanishing() const { return m_nBadBlocks > kBadBlocks && !m_bCancel; }
    bool Cancelling() const { return m_bCancel; }

private:
    void AnswerAfterTheInput(nobrel::platform::ScriptedLine& line)
    {
        const int n = m_nBadBlocks++;
        if (n < kBadBlocks) {
            Send(line, m_badBlock, 0);
        } else if (n == kBadBlocks) {
            m_bCancel = m_chunks.size() == 1 && (m_chunks[0] & 1);
            if (m_bCancel)
                m_pressCancel(); // and quiet from now on
            else
                line.VanishWhenDone();
        }
    }
    void Send(nobrel::platform::ScriptedLine& line, std::span<const BYTE> bytes, double delay)
    {
        m_sent.insert(m_sent.end(), bytes.data(), bytes.data() + bytes.size());
        line.Send(bytes, delay);
    }
    std::span<const BYTE> m_chunks;
    std::function<void()> m_pressCancel;
    int m_nBadBlocks = 0;
    bool m_bCancel = false;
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

void WriteWhole(const QString& path, const char* data, std::size_t size)
{
    QFile out(path);
    Check(out.open(QIODevice::WriteOnly) && out.write(data, static_cast<qint64>(size)) == qint64(size),
          "the earlier download is written");
}

struct EarlierDownload {
    QByteArray map;
    Bytes file;
};

// Blocks 0 to 63, every seventh stored and the others failed twice, then the
// line lost: further than an input of 16 KB brings a download. Made once for
// each image; the map is the block map writer's own.
const EarlierDownload& EarlierDownloadOf(BYTE number)
{
    static std::map<BYTE, EarlierDownload> s_made;
    if (const auto it = s_made.find(number); it != s_made.end())
        return it->second;
    EarlierDownload made;
    const QString mapPath = nobrel::image::MapPathFor(QString::fromStdString(nobrel::fuzz::ScratchPath("earlier.raw")));
    nobrel::image::BlockMapWriter map;
    map.Start(mapPath, {number, {}, {}});
    nobrel::image::BlockTracker tracker;
    for (int b = 0; b < kEarlierBlocks; ++b) {
        const bool bHeld = b % 7 == 0;
        for (int n = 0; n < (bHeld ? 1 : 2); ++n)
            map.Append(
                tracker.Record(bHeld ? nobrel::image::CycleOutcome::Stored : nobrel::image::CycleOutcome::BadCheck));
        if (bHeld)
            made.file.insert(made.file.end(), kBlock, static_cast<BYTE>(b));
    }
    QFile in(mapPath);
    Check(!map.Failed() && in.open(QIODevice::ReadOnly), "the earlier download's map is made");
    made.map = in.readAll();
    return s_made.emplace(number, std::move(made)).first->second;
}

// The file and its map.
Bytes WriteEarlierDownload(const std::string& path, BYTE number)
{
    const EarlierDownload& earlier = EarlierDownloadOf(number);
    const QString file = QString::fromStdString(path);
    WriteWhole(file, reinterpret_cast<const char*>(earlier.file.data()), earlier.file.size());
    WriteWhole(nobrel::image::MapPathFor(file), earlier.map.constData(), static_cast<std::size_t>(earlier.map.size()));
    return earlier.file;
}

nobrel::image::BlockMap ReadTheMap(const std::string& path)
{
    QFile in(nobrel::image::MapPathFor(QString::fromStdString(path)));
    auto map = in.open(QIODevice::ReadOnly) ? nobrel::image::ParseBlockMap(in.readAll()) : std::nullopt;
    Check(map.has_value(), "the map reads");
    return std::move(*map);
}

// Over every download the map lists each block stored at most once (one the
// file held is not stored again), and the file holds those blocks.
bool MapFitsTheFile(const std::string& path, std::size_t nFileBytes)
{
    std::vector<bool> stored(kMostBytes / kBlock, false);
    std::size_t n = 0;
    for (const nobrel::image::CycleEntry& e : ReadTheMap(path).cycles) {
        if (e.outcome != nobrel::image::CycleOutcome::Stored)
            continue;
        const auto b = static_cast<std::size_t>(e.block);
        if (e.block < 0 || b >= stored.size() || stored[b])
            return false;
        stored[b] = true;
        ++n;
    }
    return n * kBlock == nFileBytes;
}

// The good blocks of the last download: each answered 0x00.
std::size_t GoodInLastDownload(const std::string& path)
{
    const nobrel::image::BlockMap map = ReadTheMap(path);
    std::size_t n = 0;
    for (const nobrel::image::CycleEntry& e : map.cycles)
        n += e.download == map.Downloads() - 1 &&
             (e.outcome == nobrel::image::CycleOutcome::Stored || e.outcome == nobrel::image::CycleOutcome::Held);
    return n;
}

bool IsAllowedBox(const std::string& text)
{
    return text == "Timed Out Waiting for Response From PHT!" || text == "PHT said no to transfer." ||
           text == "Error Reading Port!!!";
}

void CheckWhatWasSent(Bytes written, bool cancel, BYTE number, std::size_t stored, bool pressedCancel)
{
    Check(written.size() >= 2 && written[0] == 'D', "the request comes first");
    Check(written[1] == (cancel ? kNoImage : number), "then the image number, or 0xFF after a cancel");
    Check(!cancel || written.size() == 2, "nothing follows a cancel");
    if (pressedCancel) {
        Check(written.size() >= 4 && written.end()[-2] == 'D' && written.back() == kNoImage,
              "a Cancel in the cycles ends with a new request answered with 0xFF");
        written.resize(written.size() - 2);
    }
    const auto acks = std::count(written.begin() + 2, written.end(), BYTE{0x00});
    const auto naks = std::count(written.begin() + 2, written.end(), BYTE{0x20});
    Check(static_cast<std::size_t>(acks + naks) == written.size() - 2, "blocks are answered with 0x00 or 0x20 only");
    Check(static_cast<std::size_t>(acks) == stored, "one 0x00 for each block stored or held");
}

// The fetch as the window runs it, without the window: the file its dialog
// would give, and the progress box's Cancel as a flag.
class PlainObserver : public CImageFetchObserver {
public:
    PlainObserver(const std::string& path, bool bCancelChoice) : m_path(path), m_bCancelChoice(bCancelChoice) {}
    bool ChooseFile(CString& strFile) override
    {
        if (m_bCancelChoice)
            return false;
        strFile = m_path.c_str();
        return true;
    }
    bool CancelRequested() override { return m_bCancel; }
    void PressCancel() { m_bCancel = true; }

private:
    const std::string& m_path;
    bool m_bCancelChoice;
    bool m_bCancel = false;
};

// One image in 32 (0, 32, 64 and 96) is fetched through the window's
// RetrieveImage, with its file dialog, progress box and message pump; the
// rest through the engine alone, which is most of the cost of an input less.
bool ThroughTheWindow(BYTE number)
{
    return number % 32 == 0;
}

// The window's fetch, its save dialog answered with the path or cancelled.
void RetrieveThroughTheWindow(BYTE number, bool cancel, const std::string& path)
{
    const auto previous = nobrel::platform::SetFileDialogHandler([&](CFileDialog& dlg) {
        if (cancel)
            return INT_PTR{IDCANCEL};
        dlg.SetResultPath(path.c_str());
        return INT_PTR{IDOK};
    });
    RetrieveImage(nobrel::fuzz::Doc(), nobrel::fuzz::MainWindow(), number, nullptr);
    nobrel::platform::SetFileDialogHandler(previous);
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
    CStationCore& doc = nobrel::fuzz::Doc();
    nobrel::fuzz::TakeBoxes();
    const bool bWindow = ThroughTheWindow(number);
    PlainObserver plain(path, cancel);
    ScriptedPht pht(std::span<const BYTE>(data + 1, size - 1),
                    [&plain, bWindow] { bWindow ? PressWindowCancel() : plain.PressCancel(); });
    Bytes written;
    {
        nobrel::fuzz::ScriptedStation station;
        station.Line().OnWrite(
            [&pht](nobrel::platform::ScriptedLine& line, std::span<const BYTE>) { pht.Answer(line); });
        if (bWindow) {
            RetrieveThroughTheWindow(number, cancel, path);
        } else {
            ImageFetchRequest request;
            request.nImage = number;
            FetchImage(doc, nobrel::fuzz::MainWindow(), request, plain);
        }
        Check(Inside(doc).m_bReaderRun == 1, "a reader runs again");
        station.StopReader();
        if (Inside(doc).m_hComm == INVALID_HANDLE_VALUE) {
            Check(pht.Vanishing(), "the port is closed, for the reconnect, only once the device has gone");
        } else {
            DCB now{};
            Check(GetCommState(Inside(doc).m_hComm, &now) && std::memcmp(&now, &Inside(doc).m_dcb, sizeof now) == 0,
                  "the line has its document settings again");
        }
        written = station.Line().Written();
    }

    const bool exists = QFile::exists(QString::fromStdString(path));
    const Bytes file = FileBytes(path);
    Check(exists == (written.size() > 2 || !earlier.empty()), "the file exists only once the PHT has accepted");
    Check(file.size() % kBlock == 0 && file.size() <= kMostBytes, "the file holds at most 1452 whole blocks");
    Check(std::equal(earlier.begin(), earlier.end(), file.begin()), "the earlier download's blocks stay as they were");
    const Bytes added(file.begin() + static_cast<std::ptrdiff_t>(std::min(earlier.size(), file.size())), file.end());
    const bool bCycles = written.size() > 2; // the PHT took the number
    CheckWhatWasSent(written, cancel, number,
                     earlier.empty() || !bCycles ? added.size() / kBlock : GoodInLastDownload(path), pht.Cancelling());
    Check(BlocksCameFromThePht(added, pht.Sent()), "every stored block is a block the PHT sent with its check byte");
    if (!earlier.empty())
        Check(MapFitsTheFile(path, file.size()), "the map fits the file and stores each block once");
    for (const std::string& box : nobrel::fuzz::TakeBoxes())
        Check(IsAllowedBox(box), "no box but a time-out, a refusal or a read error");
    return 0;
}

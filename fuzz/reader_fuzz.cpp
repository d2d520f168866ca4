// Arbitrary bytes as the downlink, through a scripted port into the real
// reader thread, its hand-offs taken on the main thread as the view takes them.
//
// The first byte sets the line, the rest is the stream:
//   bit 0     the device vanishes once the stream is read (else the line goes silent)
//   bit 1     paced: runs of ((bits 2-3) * 8 + 1) bytes, (bits 4-7) * 3 ms of the
//             station's clock apart, so that waits time out and reads come back short
// With the whole stream there at once no wait can time out but at its end, so a
// small model of the framing says what the hand-offs and the uptime text must
// be. Paced, the hand-offs must still be pieces of the stream in its order.
// Either way no hand-off exceeds 1024 bytes (the taker checks) and StopReader
// returns promptly.
//
// While fuzzing, inputs are kept to 48 bytes (reader.options): the reader's
// thread costs about 0.2 ms an input to start and stop, and every byte that
// is no frame's a hand-off of about 10 us, so that long inputs would leave a
// few thousand runs in CI's seconds. Two items of substance (an uptime frame,
// a telemetry frame of the PHT's kinds) still fit; frames longer than 44
// bytes up to the buffer's 1024 come from the committed inputs (the longest
// frame, an oversized one followed by a frame), replayed whole on every run.
#include "station_harness.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace {

using nobrel::fuzz::Handoff;
using Stream = std::span<const BYTE>;

constexpr BYTE kTelemetryLead = 0x05;
constexpr BYTE kUptimeLead = 0x55;
constexpr std::size_t kUptimeBody = 22;
constexpr std::size_t kUptimeTextAt = 9; // in the body: frame bytes 10..22
constexpr std::size_t kUptimeText = 13;
constexpr double kClockRate = 10000; // a second of the station's clock in 0.1 ms
const char kUptimeBefore[] = "Uptime is <unknown>";

struct Outcome {
    std::vector<Handoff> handoffs;
    std::string uptime;
};

// What the framing rules make of a stream that is all queued at once.
Outcome Model(Stream s)
{
    Outcome out{{}, kUptimeBefore};
    std::size_t i = 0;
    while (i < s.size()) {
        const BYTE lead = s[i++];
        const std::size_t left = s.size() - i;
        if (lead == kTelemetryLead) {
            if (left < 2)
                continue; // the length wait times out; what is left is read as lead bytes
            const std::size_t length = s[i] + 256u * s[i + 1];
            i += 2;
            if (length > RX_BUFFER_SIZE || left - 2 < length)
                continue; // dropped (too long, or the payload wait times out); its bytes are lead bytes
            out.handoffs.push_back({WM_DOWNLINK_TELEMETRY, {s.begin() + i, s.begin() + i + length}});
            i += length;
        } else if (lead == kUptimeLead) {
            if (left < kUptimeBody) {
                i = s.size(); // a short read takes what is left, and it is lost
                continue;
            }
            const char* text = reinterpret_cast<const char*>(s.data() + i + kUptimeTextAt);
            out.uptime.assign(text, strnlen(text, kUptimeText));
            i += kUptimeBody;
        } else {
            out.handoffs.push_back({WM_DOWNLINK_RAW, {lead}});
        }
    }
    return out;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "reader fuzz: %s\n", what);
        std::abort();
    }
}

// Each piece found in the stream after the one before it.
bool InOrder(Stream s, const std::vector<std::vector<BYTE>>& pieces)
{
    auto at = s.begin();
    for (const std::vector<BYTE>& piece : pieces) {
        const auto found = std::search(at, s.end(), piece.begin(), piece.end());
        if (found == s.end() && !piece.empty())
            return false;
        at = found + static_cast<std::ptrdiff_t>(piece.size());
    }
    return true;
}

void CheckPaced(Stream s, const std::vector<Handoff>& handoffs, const std::string& uptime)
{
    std::vector<std::vector<BYTE>> pieces;
    for (const Handoff& h : handoffs) {
        if (h.message == WM_DOWNLINK_RAW)
            Check(h.bytes.size() == 1 && h.bytes[0] != kTelemetryLead && h.bytes[0] != kUptimeLead,
                  "a stray hand-off is one byte that is no lead byte");
        pieces.push_back(h.bytes);
    }
    Check(InOrder(s, pieces), "hand-offs are pieces of the stream in its order");
    const std::vector<BYTE> text(uptime.begin(), uptime.end());
    Check(uptime == kUptimeBefore || (text.size() <= kUptimeText && InOrder(s, {text})),
          "the uptime text comes from the stream");
}

void Play(nobrel::platform::ScriptedLine& line, BYTE control, Stream s)
{
    if (control & 0x01)
        line.VanishWhenDone();
    if (!(control & 0x02)) {
        line.Send(s);
        return;
    }
    const std::size_t run = ((control >> 2) & 3) * 8 + 1;
    const double gap = (control >> 4) * 0.003;
    for (std::size_t i = 0; i < s.size(); i += run)
        line.Send(s.subspan(i, std::min(run, s.size() - i)), i == 0 ? 0 : gap);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    nobrel::fuzz::InitStation(argc, argv, kClockRate);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Room for the longest frame the buffers take (1 + 2 + 1024 bytes) and a few more.
    if (size == 0 || size > 1100)
        return -1;
    const BYTE control = data[0];
    const Stream stream(data + 1, size - 1);
    CStationCore& doc = nobrel::fuzz::Doc();
    Inside(doc).m_strUptime = kUptimeBefore;
    nobrel::fuzz::TakeBoxes();
    std::vector<Handoff> handoffs;
    {
        nobrel::fuzz::ScriptedStation station;
        Play(station.Line(), control, stream);
        doc.StartReader(nobrel::fuzz::MainWindow());
        Check(Inside(doc).m_bReaderRun == 1, "the reader runs");
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!station.Line().Starved()) {
            Check(std::chrono::steady_clock::now() < give_up, "the reader takes the whole stream");
            nobrel::fuzz::PumpEvents();
        }
        station.StopReader();
        handoffs = nobrel::fuzz::TakeHandoffs();
    }
    const std::string uptime = Inside(doc).m_strUptime.str();
    if (control & 0x02) {
        CheckPaced(stream, handoffs, uptime);
    } else {
        const Outcome expected = Model(stream);
        Check(handoffs == expected.handoffs, "the hand-offs are what the framing makes of the stream");
        Check(uptime == expected.uptime, "the uptime text is the last whole uptime frame's");
    }
    const std::vector<std::string> boxes = nobrel::fuzz::TakeBoxes();
    Check(boxes.size() <= ((control & 0x01) ? 1u : 0u), "a read fails only on a vanished device, and once");
    for (const std::string& box : boxes)
        Check(box == "Error Reading Port!!!", "the only box is the read error");
    return 0;
}

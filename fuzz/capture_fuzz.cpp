// An arbitrary file given to phtsim --replay: the reader ends at the end,
// at a damaged line or at a cut last line, and gives only chunks of 1 to
// 65536 bytes whose times never go back. A cut is only ever the last line,
// without its line end, and the file without it reads the same chunks with
// nothing wrong; the chunks written out again read back the same.
#include "capture_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using phtsim::cli::CaptureChunk;
using phtsim::cli::CaptureReader;

namespace {

struct Read {
    std::vector<CaptureChunk> chunks;
    bool error = false;
    bool cut = false;
};

Read ReadAll(const std::string& text)
{
    std::istringstream in(text);
    CaptureReader reader(in, "fuzz");
    Read read;
    for (CaptureChunk chunk; reader.Next(chunk);) {
        if (chunk.bytes.empty() || chunk.bytes.size() > 65536 || chunk.at.count() < 0)
            std::abort();
        if (!read.chunks.empty() && chunk.at < read.chunks.back().at)
            std::abort();
        read.chunks.push_back(chunk);
    }
    read.error = !reader.Error().empty();
    read.cut = !reader.Cut().empty();
    if (read.error && read.cut)
        std::abort();
    return read;
}

bool Same(const std::vector<CaptureChunk>& a, const std::vector<CaptureChunk>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].at != b[i].at || a[i].bytes != b[i].bytes)
            return false;
    return true;
}

std::string Write(const std::vector<CaptureChunk>& chunks)
{
    std::string text = "nobrel-capture 1\n";
    char head[48];
    for (const CaptureChunk& chunk : chunks) {
        std::snprintf(head, sizeof head, "%lld %zu ", static_cast<long long>(chunk.at.count()), chunk.bytes.size());
        text += head;
        for (std::uint8_t byte : chunk.bytes) {
            std::snprintf(head, sizeof head, "%02x", byte);
            text += head;
        }
        text += '\n';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Read read = ReadAll(text);
    if (read.cut) {
        const std::size_t end = text.rfind('\n');
        if (text.empty() || text.back() == '\n' || end == std::string::npos)
            std::abort();
        const Read whole = ReadAll(text.substr(0, end + 1));
        if (whole.error || whole.cut || !Same(whole.chunks, read.chunks))
            std::abort();
    }
    const Read again = ReadAll(Write(read.chunks));
    if (again.error || again.cut || !Same(again.chunks, read.chunks))
        std::abort();
    return 0;
}

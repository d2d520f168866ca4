// A capture of the line made by the station (nobrel --capture FILE), read
// from its documented format alone:
//
//   nobrel-capture 1
//   start <UTC time of the first chunk>
//   <microseconds since the first chunk> <byte count 1..65536> <the bytes in hex>
//   ...
//
// one chunk a line, times never decreasing; '#' lines are comments.
// Read chunk by chunk, so a file of any size needs one line's memory. A last
// line without its line end that is no whole chunk was cut (a kill, a full
// disk): every chunk before it counts, and the cut one is told apart from a
// damaged file.
// Kept in a header of the program's own, beside the file that uses it.
#pragma once

#include "phtsim/frames.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace phtsim::cli {

struct CaptureChunk {
    std::chrono::microseconds at{};
    Bytes bytes;
};

namespace capture_detail {

inline constexpr std::string_view kFirstLine = "nobrel-capture 1";
inline constexpr std::size_t kMaxChunk = 65536;
// The longest line a chunk makes, with room for a time written with leading zeros.
inline constexpr std::size_t kMaxLine = 2 * kMaxChunk + 128;

inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <typename T> bool Number(std::string_view text, T& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && ptr == end;
}

// One chunk line; the reason it is not one otherwise.
inline std::string ParseChunk(std::string_view line, CaptureChunk& chunk)
{
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos)
        return "a chunk is its time, its byte count and its bytes, apart by single spaces";
    std::uint64_t us = 0;
    std::size_t count = 0;
    if (!Number(line.substr(0, first), us) || us > std::uint64_t{INT64_MAX})
        return "the time is no whole number of microseconds";
    if (!Number(line.substr(first + 1, second - first - 1), count) || count < 1 || count > kMaxChunk)
        return "the byte count is no number from 1 to 65536";
    const std::string_view hex = line.substr(second + 1);
    if (hex.size() != 2 * count)
        return "the bytes are not two hex digits each for the count given";
    chunk.at = std::chrono::microseconds(static_cast<std::int64_t>(us));
    chunk.bytes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return "the bytes hold a character that is no hex digit";
        chunk.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return {};
}

} // namespace capture_detail

class CaptureReader {
public:
    // Reads in, named name in what it says.
    CaptureReader(std::istream& in, std::string name) : in_(&in), name_(std::move(name)) {}
    // Only a regular file: a FIFO or a device would hold the program before the line is even open.
    explicit CaptureReader(const std::filesystem::path& path) : name_(path.string())
    {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            file_ = std::make_unique<std::ifstream>(path, std::ios::binary);
            in_ = file_.get();
        }
        if (!file_ || !file_->is_open()) {
            error_ = name_ + ": no file that can be read";
            in_ = nullptr;
        }
    }

    // The next chunk; false at the end of the file, at a damaged line (Error())
    // or at a cut last line (Cut()).
    bool Next(CaptureChunk& chunk)
    {
        using namespace capture_detail;
        std::string_view line;
        bool whole = false;
        while (error_.empty() && cut_.empty() && ReadLine(line, whole)) {
            if (number_ == 1) {
                if (line != kFirstLine)
                    return Fail("not a capture of the station (the first line is not \"nobrel-capture 1\")");
                continue;
            }
            if (line.empty() || line.front() == '#')
                continue;
            std::string problem;
            if (line.starts_with("start ")) {
                if (started_ || chunks_ > 0)
                    problem = "a second start line, or one after the first chunk";
                started_ = true;
            } else {
                problem = ParseChunk(line, chunk);
                if (problem.empty() && chunks_ > 0 && chunk.at < last_)
                    problem = "the time goes back";
            }
            if (!problem.empty() && !whole) {
                cut_ = Where() + "the last line is cut short, so it is left out";
                return false;
            }
            if (!problem.empty())
                return Fail(problem);
            if (line.starts_with("start "))
                continue;
            last_ = chunk.at;
            ++chunks_;
            return true;
        }
        if (error_.empty() && number_ == 0) {
            number_ = 1;
            Fail("not a capture of the station (the first line is not \"nobrel-capture 1\")");
        }
        return false;
    }

    // "FILE:LINE: what is wrong", empty while the file reads well.
    const std::string& Error() const { return error_; }
    // "FILE:LINE: the last line is cut short ...", empty unless it was.
    const std::string& Cut() const { return cut_; }
    // "FILE:LINE: " of the line last read.
    std::string Where() const { return name_ + ":" + std::to_string(number_) + ": "; }

private:
    // The next line without its "\n"; whole when the "\n" was there. False at the end or a fault.
    bool ReadLine(std::string_view& line, bool& whole)
    {
        if (!in_)
            return false;
        buffer_.resize(capture_detail::kMaxLine + 2);
        in_->getline(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        const auto got = static_cast<std::size_t>(in_->gcount());
        if (got == 0 && in_->eof())
            return false;
        ++number_;
        if (in_->fail() && !in_->eof())
            return Fail("a line longer than any chunk makes");
        whole = !in_->eof();
        line = std::string_view(buffer_.data(), whole ? got - 1 : got);
        return true;
    }

    bool Fail(const std::string& problem)
    {
        error_ = Where() + problem;
        return false;
    }

    std::unique_ptr<std::ifstream> file_;
    std::istream* in_ = nullptr;
    std::string name_;
    std::vector<char> buffer_;
    std::size_t number_ = 0;
    std::size_t chunks_ = 0;
    std::chrono::microseconds last_{};
    bool started_ = false;
    std::string error_;
    std::string cut_;
};

} // namespace phtsim::cli

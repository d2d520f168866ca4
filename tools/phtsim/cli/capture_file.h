// A capture of the line made by the station (nobrel --capture FILE), read
// from its documented format alone:
//
//   nobrel-capture 1
//   start <UTC time of the first chunk>
//   <microseconds since the first chunk> <byte count 1..65536> <the bytes in hex>
//   ...
//
// one chunk a line, times never decreasing; '#' lines are comments.
// Kept in a header of the program's own, beside the one file that uses it.
#pragma once

#include "phtsim/frames.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace phtsim::cli {

struct CaptureChunk {
    std::chrono::microseconds at{};
    Bytes bytes;
};

struct Capture {
    std::vector<CaptureChunk> chunks;
    std::string error; // "FILE:LINE: what is wrong", empty when the file was read
};

namespace capture_detail {

inline constexpr std::string_view kFirstLine = "nobrel-capture 1";
inline constexpr std::size_t kMaxChunk = 65536;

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

inline Capture ParseCapture(std::istream& in, const std::string& name)
{
    using namespace capture_detail;
    Capture capture;
    std::string line;
    if (!std::getline(in, line) || line != kFirstLine) {
        capture.error = name + ":1: not a capture of the station (the first line is not \"nobrel-capture 1\")";
        return capture;
    }
    bool started = false;
    for (std::size_t number = 2; std::getline(in, line); ++number) {
        std::string problem;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.starts_with("start ")) {
            if (started || !capture.chunks.empty())
                problem = "a second start line, or one after the first chunk";
            started = true;
        } else {
            CaptureChunk chunk;
            problem = ParseChunk(line, chunk);
            if (problem.empty() && !capture.chunks.empty() && chunk.at < capture.chunks.back().at)
                problem = "the time goes back";
            if (problem.empty())
                capture.chunks.push_back(std::move(chunk));
        }
        if (!problem.empty()) {
            capture.error = name + ":" + std::to_string(number) + ": " + problem;
            capture.chunks.clear();
            return capture;
        }
    }
    return capture;
}

inline Capture ReadCapture(const std::filesystem::path& path)
{
    // A FIFO or device would hold the program before the line is even open.
    std::error_code error;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, error))
        in.open(path, std::ios::binary);
    if (!in.is_open()) {
        Capture capture;
        capture.error = path.string() + ": no file that can be read";
        return capture;
    }
    return ParseCapture(in, path.string());
}

} // namespace phtsim::cli

// The command line of phtsim.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace phtsim::cli {

struct Options {
    std::optional<std::filesystem::path> link;
    double rate = 4.0; // telemetry frames a second, uptime frames not counted
    int noise = 0;     // 0 none .. 3 heavy
    std::optional<std::filesystem::path> images;
    std::optional<std::uint32_t> seed;
    bool line_rate = false;
    bool help = false;
    bool version = false;
    std::optional<std::filesystem::path> replay; // a capture to play instead of the living pass
    std::optional<double> speed;                 // of the replay: 1 as recorded, 0 as fast as possible
    std::optional<double> replug;                // seconds between drops of the line
    std::optional<double> away;                  // seconds the line stays away (default 2)
    std::optional<std::filesystem::path> orbit;  // elements to fly: heard only above the site's horizon
    std::optional<std::string> site;             // LAT,LON[,ALT] of the station
    std::optional<double> pass_in;               // make up elements whose next pass begins then
    std::optional<std::filesystem::path> write_elements;
    long norad = 0;       // the set's catalogue number (0: the first of --orbit's file)
    double sky_speed = 1; // the sky's clock against the wall's
};

struct Parsed {
    Options options;
    std::string error; // empty when the line was understood
};

Parsed ParseOptions(std::span<const std::string_view> args);
std::string HelpText();

} // namespace phtsim::cli

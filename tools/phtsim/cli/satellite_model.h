// A plausible TAVRIK-1 in orbit, sped up: a 90 s orbit of sunlight and
// eclipse drives the power system, the spin drives the sun sensors.
#pragma once

#include "phtsim/frames.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace phtsim::cli {

class SatelliteModel {
public:
    SatelliteModel(std::uint32_t seed, std::uint8_t images);

    // Moves the satellite on to `seconds` since the start; never backwards.
    void Advance(double seconds);
    // The next kind of the telemetry round, as a frame with today's values.
    Bytes NextFrame();
    Bytes FrameOf(Kind kind) const;
    std::chrono::seconds Uptime() const;

private:
    void Step(double dt);
    void RandomEvents(double dt);
    bool Sunlit() const;
    double OrbitPhase() const;

    std::mt19937 random_;
    std::vector<Kind> round_;
    std::size_t next_ = 0;
    double t_ = 0;
    std::chrono::seconds uptime_at_start_{};

    std::uint8_t images_;
    double charge_ = 0.6; // battery state of charge, 0..1
    std::int32_t battery_ma_ = 0;
    std::int32_t load_ma_ = 0;
    std::int32_t voltage_mv_ = 7800;
    std::array<double, 10> temperature_drift_{};
    SunSensors sun_{};
    std::int32_t uplink_count_ = 0; // what kind 1 counts here
    std::uint8_t korvex_boot_ = 1;
    std::uint8_t cds_boot_ = 1;
    std::int8_t mode_l_ = 1, mode_a_ = 0, cameras_ = 0, korvex_state_ = 2, resets_ = 0, panel_ = 1;
};

} // namespace phtsim::cli

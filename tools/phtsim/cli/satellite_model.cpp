/*
 * Simulates a satellite's power, temperatures, sun sensors and mode changes, and turns the current
 * values into telemetry frames. Advance moves the clock in small steps; each Step derives the
 * currents, charge, voltage and sun readings from the orbit phase and then rolls for random
 * events. NextFrame walks a fixed round of kinds and FrameOf encodes the stored state, so values
 * change only through Advance, which has to be called before frames for a new moment are taken.
 * One generator feeds every random draw, so the seed and the sequence of steps together decide the
 * run.
 */
#include "satellite_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace phtsim::cli {
namespace {

constexpr double kOrbitSeconds = 90;
constexpr double kSunlitShare = 0.62;
constexpr double kSpinSeconds = 23;
constexpr double kChargePerMilliampSecond = 1.2e-5;
constexpr double kTwoPi = 2 * std::numbers::pi;

struct Thermal {
    double base, swing, lag; // degrees, degrees, share of an orbit
};
// Battery 1, battery 2, CDS DC/DC, Mode-L DC/DC, EMP, MB DC/DC, deployers,
// unlabelled, Mode-L power amplifier. The deployers sit outside and swing wide.
constexpr std::array<Thermal, 10> kThermal{{
    {10, 6, 0.15},
    {11, 6, 0.17},
    {24, 8, 0.05},
    {26, 9, 0.05},
    {15, 10, 0.10},
    {22, 7, 0.08},
    {0, 25, 0.0},
    {2, 25, 0.02},
    {18, 5, 0.12},
    {28, 10, 0.05},
}};

// Power values often, slow housekeeping now and then.
std::vector<Kind> TelemetryRound()
{
    using K = Kind;
    // Voltage, load current and battery current come five times in the 31 entries, sun sensors
    // three times, temperatures twice and the other kinds once.
    return {K::MainVoltage, K::MainCurrent, K::AmpsInBatteries, K::SunSensors,   K::Temperatures, K::ImagesAvailable,
            K::MainVoltage, K::MainCurrent, K::AmpsInBatteries, K::ModeLState,   K::ModeAState,   K::Kind1Value,
            K::MainVoltage, K::MainCurrent, K::AmpsInBatteries, K::SunSensors,   K::CamerasState, K::KorvexState,
            K::MainVoltage, K::MainCurrent, K::AmpsInBatteries, K::Temperatures, K::ResetCount,   K::KorvexBoot,
            K::MainVoltage, K::MainCurrent, K::AmpsInBatteries, K::SunSensors,   K::PanelState,   K::CdsBoot,
            K::Kind9Value};
}

std::int8_t ToInt8(double value)
{
    // Clamping comes before the narrowing, so 130 becomes 127 instead of wrapping to a negative
    // number. The L suffixes match the long that lround returns, as clamp needs one type.
    return static_cast<std::int8_t>(std::clamp(std::lround(value), -128L, 127L));
}

} // namespace

SatelliteModel::SatelliteModel(std::uint32_t seed, std::uint8_t images)
    : random_(seed), round_(TelemetryRound()), images_(images)
{
    std::uniform_int_distribution<int> days(40, 400), seconds(0, 86399);
    uptime_at_start_ = std::chrono::seconds(std::int64_t{days(random_)} * 86400 + seconds(random_));
    // Fills currents, voltage and sun readings before the first frame is asked for. With dt 0 the
    // charge and drifts stay as they are and no random event can fire.
    Step(0);
}

void SatelliteModel::Advance(double seconds)
{
    while (t_ < seconds) {
        // Steps are at most 0.1 s, so going from 0 to 0.25 takes 0.1, 0.1 and 0.05. A target at or
        // before t_ does nothing.
        const double dt = std::min(0.1, seconds - t_);
        t_ += dt;
        Step(dt);
    }
}

double SatelliteModel::OrbitPhase() const
{
    return std::fmod(t_, kOrbitSeconds) / kOrbitSeconds;
}

bool SatelliteModel::Sunlit() const
{
    return OrbitPhase() < kSunlitShare;
}

void SatelliteModel::Step(double dt)
{
    std::normal_distribution<double> jitter(0, 1);
    const double phase = OrbitPhase();
    // Half a sine over the sunlit share: 150 mA at sunrise, 1000 mA at phase 0.31, 0 in eclipse.
    // The Sunlit test also keeps the argument of sqrt from going negative.
    const double solar_ma = Sunlit() ? 150 + 850 * std::sqrt(std::sin(std::numbers::pi * phase / kSunlitShare)) : 0;
    load_ma_ = static_cast<std::int32_t>(330 + 180 * cameras_ + 250 * mode_l_ + 8 * jitter(random_));
    double battery = solar_ma - load_ma_;
    if (battery > 0) // a full battery takes less and less
        battery *= std::clamp((1 - charge_) / 0.05, 0.05, 1.0);
    // 500 mA for 10 s adds 500 * 10 * 1.2e-5 = 0.06 of the charge.
    charge_ = std::clamp(charge_ + battery * dt * kChargePerMilliampSecond, 0.05, 1.0);
    battery_ma_ = static_cast<std::int32_t>(battery);
    // Charging lifts the voltage and load pulls it down: at charge 0.6 with 500 mA flowing in,
    // 7000 + 780 + 200 = 7980 mV before jitter.
    voltage_mv_ = static_cast<std::int32_t>(
        std::clamp(7000 + 1300 * charge_ + 0.4 * battery + 4 * jitter(random_), 6900.0, 8450.0));

    for (double& drift : temperature_drift_)
        drift = std::clamp(drift + 0.05 * jitter(random_) * std::sqrt(dt * 10), -3.0, 3.0);

    const double spin = kTwoPi * t_ / kSpinSeconds;
    // Swings between 45 and 65 degrees over 600 s, so both sine and cosine stay positive and the
    // top face is lit whenever the satellite is.
    const double tilt = (55 + 10 * std::sin(kTwoPi * t_ / 600)) * std::numbers::pi / 180;
    const auto face = [&](double angle) {
        // A side face turned away from the sun has a negative cosine and is held at 0, leaving
        // only the small offset and noise added below.
        const double lit = Sunlit() ? std::max(0.0, std::cos(spin - angle)) * std::sin(tilt) * 950 : 0;
        return static_cast<std::int32_t>(lit + 10 + 5 * std::abs(jitter(random_)));
    };
    const auto top =
        static_cast<std::int32_t>((Sunlit() ? std::cos(tilt) * 950 : 0) + 10 + 5 * std::abs(jitter(random_)));
    // The order is that of SunSensors: +X, +Y, +Z, -X, -Y, hence the top reading between the side
    // faces at 90 and 180 degrees.
    sun_ = {face(0), face(std::numbers::pi / 2), top, face(std::numbers::pi), face(3 * std::numbers::pi / 2)};
    RandomEvents(dt);
}

void SatelliteModel::RandomEvents(double dt)
{
    std::uniform_real_distribution<double> chance(0, 1);
    // Fires about once per `seconds` on average: a 0.1 s step has a chance of 1 in 400 for 40 s.
    // This needs dt well below `seconds`, which the step limit in Advance ensures.
    const auto every = [&](double seconds) { return chance(random_) < dt / seconds; };
    if (every(40))
        mode_l_ = static_cast<std::int8_t>(1 - mode_l_);
    if (every(120))
        mode_a_ = static_cast<std::int8_t>(1 - mode_a_);
    // The current state picks the rate, so cameras stay on for about 15 s and off for about 60 s
    // on average.
    if (every(cameras_ ? 15 : 60))
        cameras_ = static_cast<std::int8_t>(1 - cameras_);
    if (every(90))
        korvex_state_ = static_cast<std::int8_t>(std::uniform_int_distribution<int>(0, 3)(random_));
    if (every(10))
        ++uplink_count_;
    if (every(900)) {
        // Goes from 127 back to 0, so the signed count never turns negative.
        resets_ = static_cast<std::int8_t>(resets_ == 127 ? 0 : resets_ + 1);
        if (chance(random_) < 0.5)
            ++korvex_boot_;
        else
            ++cds_boot_;
    }
}

Bytes SatelliteModel::NextFrame()
{
    const Kind kind = round_[next_];
    next_ = (next_ + 1) % round_.size();
    return FrameOf(kind);
}

Bytes SatelliteModel::FrameOf(Kind kind) const
{
    switch (kind) {
    case Kind::AmpsInBatteries:
        return AmpsInBatteriesFrame(battery_ma_);
    case Kind::Kind1Value:
        return Kind1ValueFrame(uplink_count_);
    case Kind::MainVoltage:
        return MainVoltageFrame(voltage_mv_);
    case Kind::ImagesAvailable:
        return ImagesAvailableFrame(images_);
    case Kind::SunSensors:
        return SunSensorsFrame(sun_);
    case Kind::KorvexBoot:
        return KorvexBootFrame(korvex_boot_);
    case Kind::CdsBoot:
        return CdsBootFrame(cds_boot_);
    case Kind::MainCurrent:
        return MainCurrentFrame(load_ma_);
    case Kind::Kind9Value:
        return Kind9ValueFrame(static_cast<std::uint8_t>(static_cast<int>(t_ / 10) & 0xFF));
    case Kind::ModeLState:
        return ModeLStateFrame(mode_l_);
    case Kind::ModeAState:
        return ModeAStateFrame(mode_a_);
    case Kind::CamerasState:
        return CamerasStateFrame(cameras_);
    case Kind::KorvexState:
        return KorvexStateFrame(korvex_state_);
    case Kind::ResetCount:
        return ResetCountFrame(resets_);
    case Kind::PanelState:
        return PanelStateFrame(panel_);
    case Kind::Temperatures:
        // Temperatures are the one kind not stored but worked out below from phase, mode and
        // drift.
        break;
    }
    Temperatures celsius{};
    const double warmth = Sunlit() ? 1.0 : 0.0;
    for (std::size_t i = 0; i < celsius.size(); ++i) {
        const Thermal& th = kThermal[i];
        // The lag delays the peak: with 0.15, battery 1 is warmest at phase 0.25 + 0.15 = 0.40.
        const double wave = std::sin(kTwoPi * (OrbitPhase() - th.lag));
        // Indices 3 and 9 are the Mode-L converter and power amplifier in kThermal; reordering
        // that table means changing them too.
        const double powered = (i == 3 || i == 9) ? 8.0 * mode_l_ : 0.0;
        celsius[i] = ToInt8(th.base + th.swing * wave + powered + warmth + temperature_drift_[i]);
    }
    return TemperaturesFrame(celsius);
}

std::chrono::seconds SatelliteModel::Uptime() const
{
    return uptime_at_start_ + std::chrono::seconds(static_cast<std::int64_t>(t_));
}

} // namespace phtsim::cli

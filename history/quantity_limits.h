// Warning and alarm ranges per quantity, and the colour a value gets.
//
// A bound is the last value still on its good side: a value equal to the
// high warning bound is green, one above it amber; equal to the high alarm
// bound amber, above it red; the same downwards. An absent bound never fires.
//
// Defaults: main voltage 7000..8300 mV green, alarm below 6600 or above 8500;
// main current green up to 800 mA, alarm above 1200 mA; amps in batteries
// -800..800 mAS green, alarm beyond -1200 and 1200; battery temperatures
// 0..40 degC green, alarm below -10 or above 45; the other temperatures
// -20..60 degC green, alarm below -30 or above 70. Nothing else has limits.
//
// A plausible range says what the sensor can give at all; a value outside it
// is suspect (noise that happened to frame correctly), shown as such instead
// of in an alarm colour, and never scaled to. Defaults, from the sensors:
// main voltage 0..12000 mV (the bus cannot go below 0, nothing on board
// drives it past 12 V); main current 0..5000 mA (a drawn current, never
// negative, and more than the supply can give); amps in batteries
// -5000..5000 mAS; the sun sensors 0..4095 (light, never below 0, at most the
// 12-bit converter's full scale); battery temperatures -40..70 degC (a
// lithium cell outside them is lost); the other temperatures -60..90 degC;
// the reset count 0..127 (a count, never negative). The boot counts, the
// images, the states and the uptime take every value they can hold.
#pragma once

#include "quantities.h"
#include "sample.h"

#include "profile.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace nobrel::history {

// Suspect is no colour of the limits: the value lies outside the plausible range.
enum class Level { Unknown, Green, Amber, Red, Suspect };

struct Limits {
    std::optional<double> alarmLow;
    std::optional<double> warnLow;
    std::optional<double> warnHigh;
    std::optional<double> alarmHigh;
    std::optional<double> plausibleLow;
    std::optional<double> plausibleHigh;
    bool operator==(const Limits&) const = default;
};

// Green, Amber or Red by the warning and alarm bounds; Unknown for NaN (no value).
Level Classify(const Limits& limits, double value);
// Outside the plausible range (a bound equal to the value holds it).
bool IsSuspect(const Limits& limits, double value);
// Suspect when suspect, else as Classify.
Level HealthOf(const Limits& limits, double value);
// The bounds present rise from plausibleLow through alarmLow, warnLow,
// warnHigh and alarmHigh to plausibleHigh.
bool IsOrdered(const Limits& limits);

struct Band {
    double low;
    double high;
    Level level;
};
// [low, high] cut into stretches of one colour, lowest first.
std::vector<Band> Bands(const Limits& limits, double low, double high);

using LimitsTable = std::array<Limits, kQuantityCount>;
LimitsTable DefaultLimits();
// The plausible ranges as whole numbers, what the history's samples hold.
PlausibleTable PlausibleOf(const LimitsTable& limits);

enum class LimitField { AlarmLow, WarnLow, WarnHigh, AlarmHigh, PlausibleLow, PlausibleHigh };
// The bounds of the colours.
inline constexpr std::array<LimitField, 4> kLimitFields = {LimitField::AlarmLow, LimitField::WarnLow,
                                                           LimitField::WarnHigh, LimitField::AlarmHigh};
// Every bound, lowest first.
inline constexpr std::array<LimitField, 6> kRangeFields = {LimitField::PlausibleLow, LimitField::AlarmLow,
                                                           LimitField::WarnLow,      LimitField::WarnHigh,
                                                           LimitField::AlarmHigh,    LimitField::PlausibleHigh};
std::optional<double>& Bound(Limits& limits, LimitField field);
const std::optional<double>& Bound(const Limits& limits, LimitField field);
// "Limits/<quantity key>/<field>", e.g. "Limits/MainVoltage/WarnLow".
QString LimitsKey(int nQuantity, LimitField field);

// Settings are strings: a number, or empty for no bound. Anything else, and
// a set of bounds out of order, reads as the default.
using LimitsGet = std::function<QString(const QString& key, const QString& fallback)>;
using LimitsSet = std::function<void(const QString& key, const QString& value)>;
LimitsTable LoadLimits(const LimitsGet& get);
void SaveLimits(const LimitsTable& table, const LimitsSet& set);
// The [Limits] group of the settings file: "Limits/<key>/<field>" is the
// entry "<key>/<field>" of the section "Limits".
LimitsTable LoadLimits(CProfileStore& store);
void SaveLimits(const LimitsTable& table, CProfileStore& store);

// The text of one bound as the settings and the limits dialog hold it.
QString BoundText(const std::optional<double>& bound);
// Empty text is no bound; nothing when the text is not a finite number.
std::optional<std::optional<double>> ParseBound(const QString& text);

} // namespace nobrel::history

/*
 * Grades values against optional bounds, and carries those bounds between the table of quantities,
 * the settings and the integer samples. Bound maps a field to its member, so that the order check,
 * the bands, loading and saving can run over the header's field lists. Loading starts from the
 * defaults and lets readable settings replace them; the store versions only wrap the callback
 * ones, which hold the rules.
 */
#include "quantity_limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nobrel::history {

namespace {

const char* FieldName(LimitField field)
{
    switch (field) {
    case LimitField::AlarmLow:
        return "AlarmLow";
    case LimitField::WarnLow:
        return "WarnLow";
    case LimitField::WarnHigh:
        return "WarnHigh";
    case LimitField::PlausibleLow:
        return "PlausibleLow";
    case LimitField::PlausibleHigh:
        return "PlausibleHigh";
    case LimitField::AlarmHigh:
        break;
    }
    return "AlarmHigh";
}

// L is deduced as const or not, so both overloads of Bound share this one switch and get the
// matching reference.
template <class L> auto& BoundOf(L& l, LimitField field)
{
    switch (field) {
    case LimitField::AlarmLow:
        return l.alarmLow;
    case LimitField::WarnLow:
        return l.warnLow;
    case LimitField::WarnHigh:
        return l.warnHigh;
    case LimitField::PlausibleLow:
        return l.plausibleLow;
    case LimitField::PlausibleHigh:
        return l.plausibleHigh;
    case LimitField::AlarmHigh:
        break;
    }
    return l.alarmHigh;
}

// The whole numbers a bound lets through, within 32 bits.
std::int32_t WholeBound(const std::optional<double>& bound, bool bLow)
{
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    if (!bound)
        return static_cast<std::int32_t>(bLow ? kLowest : kHighest);
    // Rounds inwards: a low bound of 0.5 becomes 1 and a high bound of 10.7 becomes 10, as 0 and
    // 11 lie outside. The clamp comes before the cast, which is undefined for a double beyond 32
    // bits.
    return static_cast<std::int32_t>(std::clamp(bLow ? std::ceil(*bound) : std::floor(*bound), kLowest, kHighest));
}

} // namespace

Level Classify(const Limits& l, double value)
{
    if (std::isnan(value))
        return Level::Unknown;
    // Alarm bounds go first, since a value past one is normally past the warning bound too: 6500
    // with bounds 6600 and 7000 is red, not amber.
    if ((l.alarmLow && value < *l.alarmLow) || (l.alarmHigh && value > *l.alarmHigh))
        return Level::Red;
    if ((l.warnLow && value < *l.warnLow) || (l.warnHigh && value > *l.warnHigh))
        return Level::Amber;
    return Level::Green;
}

bool IsSuspect(const Limits& l, double value)
{
    return !std::isnan(value) &&
           ((l.plausibleLow && value < *l.plausibleLow) || (l.plausibleHigh && value > *l.plausibleHigh));
}

Level HealthOf(const Limits& l, double value)
{
    // Plausibility wins over colour: 13000 with an alarm above 8500 and a plausible high of 12000
    // is suspect, not red.
    return IsSuspect(l, value) ? Level::Suspect : Classify(l, value);
}

bool IsOrdered(const Limits& l)
{
    std::optional<double> previous;
    for (LimitField f : kRangeFields) {
        const auto& bound = Bound(l, f);
        if (!bound)
            continue;
        // Absent bounds are skipped, so each one is compared with the last one present. Equal
        // neighbours pass.
        if (previous && *bound < *previous)
            return false;
        previous = bound;
    }
    return true;
}

std::vector<Band> Bands(const Limits& l, double low, double high)
{
    std::vector<double> edges{low, high};
    // Only bounds strictly inside the range cut it. With 6600, 7000, 8300 and 8500, the range 6000
    // to 9000 gives red, amber, green, amber, red.
    for (LimitField f : kLimitFields)
        if (const auto& bound = Bound(l, f); bound && *bound > low && *bound < high)
            edges.push_back(*bound);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<Band> bands;
    for (std::size_t i = 1; i < edges.size(); ++i) {
        // Between two edges the colour is that of any inner point.
        const Level level = Classify(l, edges[i - 1] / 2 + edges[i] / 2);
        // A bound need not change the colour: with an alarm above 5 and a warning above 8, both
        // sides of 8 are red and become one band.
        if (!bands.empty() && bands.back().level == level)
            bands.back().high = edges[i];
        else
            bands.push_back({edges[i - 1], edges[i], level});
    }
    return bands;
}

LimitsTable DefaultLimits()
{
    LimitsTable t{};
    // Stops short of the uptime, whose limits stay empty.
    for (int q = 0; q < kUptime; ++q) {
        const telemetry::CDefaultLimits& d = telemetry::kQuantityTable[q].limits;
        t[static_cast<std::size_t>(q)] = {d.alarmLow,  d.warnLow,      d.warnHigh,
                                          d.alarmHigh, d.plausibleLow, d.plausibleHigh};
    }
    return t;
}

PlausibleTable PlausibleOf(const LimitsTable& limits)
{
    PlausibleTable t{};
    for (std::size_t q = 0; q < t.size(); ++q)
        t[q] = {WholeBound(limits[q].plausibleLow, true), WholeBound(limits[q].plausibleHigh, false)};
    return t;
}

std::optional<double>& Bound(Limits& l, LimitField field)
{
    return BoundOf(l, field);
}

const std::optional<double>& Bound(const Limits& l, LimitField field)
{
    return BoundOf(l, field);
}

QString LimitsKey(int nQuantity, LimitField field)
{
    return QStringLiteral("Limits/%1/%2").arg(QLatin1String(Info(nQuantity).key), QLatin1String(FieldName(field)));
}

QString BoundText(const std::optional<double>& bound)
{
    return bound ? QString::number(*bound, 'g', 15) : QString();
}

std::optional<std::optional<double>> ParseBound(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The outer optional says whether the text could be read, the inner one whether there is a
    // bound. Empty text is thus a valid answer holding no bound, while nullopt means unreadable.
    if (trimmed.isEmpty())
        return std::optional<std::optional<double>>(std::in_place);
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return std::optional<std::optional<double>>(std::in_place, value);
}

LimitsTable LoadLimits(const LimitsGet& get)
{
    const LimitsTable defaults = DefaultLimits();
    LimitsTable table = defaults;
    for (int q = 0; q < kQuantityCount; ++q) {
        const auto i = static_cast<std::size_t>(q);
        for (LimitField f : kRangeFields) {
            // The default travels as the fallback text, so a getter that returns it for a missing
            // key yields the default bound, or none where the default is absent.
            const auto bound = ParseBound(get(LimitsKey(q, f), BoundText(Bound(defaults[i], f))));
            if (bound)
                Bound(table[i], f) = *bound;
        }
        // Checked once all six bounds are in, as one alone cannot be judged. A single misplaced
        // bound puts the whole quantity back to its defaults, while other quantities keep theirs.
        if (!IsOrdered(table[i]))
            table[i] = defaults[i];
    }
    return table;
}

void SaveLimits(const LimitsTable& table, const LimitsSet& set)
{
    // Absent bounds are written too, as empty text, so that a removed bound does not come back as
    // its default on loading.
    for (int q = 0; q < kQuantityCount; ++q)
        for (LimitField f : kRangeFields)
            set(LimitsKey(q, f), BoundText(Bound(table[static_cast<std::size_t>(q)], f)));
}

namespace {

std::pair<QByteArray, QByteArray> SplitKey(const QString& key)
{
    // Splits at the first slash only: "Limits/MainVoltage/WarnLow" gives "Limits" and
    // "MainVoltage/WarnLow".
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    return {key.left(slash).toUtf8(), key.mid(slash + 1).toUtf8()};
}

} // namespace

LimitsTable LoadLimits(CProfileStore& store)
{
    return LoadLimits([&store](const QString& key, const QString& fallback) {
        const auto [section, entry] = SplitKey(key);
        const CString value = store.GetProfileString(section, entry, fallback.toUtf8().constData());
        return QString::fromStdString(value.str());
    });
}

void SaveLimits(const LimitsTable& table, CProfileStore& store)
{
    SaveLimits(table, [&store](const QString& key, const QString& value) {
        const auto [section, entry] = SplitKey(key);
        store.WriteProfileString(section, entry, value.toUtf8().constData());
    });
}

} // namespace nobrel::history

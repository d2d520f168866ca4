// The passes a window shows, found once and kept: the pass search over two
// days costs milliseconds, a window asks every second. The state now (in a
// pass or the next one) comes from the kept passes and one look; the search
// runs again only when the kept days are half used or the sky changes.
#pragma once

#include "pass_state.h"
#include "sky.h"

#include <optional>
#include <vector>

namespace nobrel::history {

// "TAVRIK-1, epoch 2027-01-01 12:00:00Z, 0.9 days old": the set's name (when it has one) and age at nowUnix.
QString ElementsLine(const orbit::Elements& elements, double nowUnix);

class SkyPasses {
public:
    static constexpr double kAheadSeconds = 2 * 86400;

    void SetSky(std::optional<orbit::Sky> sky);
    const std::optional<orbit::Sky>& Sky() const { return m_sky; }

    // In a pass with the look now, else the next pass (PassStateText reads it).
    orbit::PassState StateAt(double nowUnix);
    // The passes under way at some time in [fromUnix, toUnix], from nowUnix's kept search when it covers them.
    std::vector<orbit::Pass> Between(double fromUnix, double toUnix);
    // The passes of any range, kept per range: for the graphs' bands.
    const std::vector<orbit::Pass>& Over(double fromUnix, double toUnix);
    // Why the search stopped short, if it did.
    const QString& Error() const { return m_error; }

private:
    void Search(double nowUnix);

    std::optional<orbit::Sky> m_sky;
    double m_searchedFrom = 0;
    double m_searchedTo = -1; // nothing kept
    std::vector<orbit::Pass> m_passes;
    QString m_error;
    double m_rangeFrom = 0, m_rangeTo = -1;
    std::vector<orbit::Pass> m_rangePasses;
};

} // namespace nobrel::history

// The satellite in the sky over the station: heard only while it is above
// the site's horizon by its elements. The elements come from a file, or are
// made up so that the next pass begins a given time from now. The sky's
// clock may run faster than the wall's, so tests see a pass in seconds.
#pragma once

#include "look_angles.h"
#include "sgp4.h"

#include <filesystem>
#include <optional>
#include <string>

namespace phtsim::cli {

class FlyingSky {
public:
    // Reads the first set of the file (or the one with that catalogue number, when not 0).
    static FlyingSky FromFile(const std::filesystem::path& file, const nobrel::orbit::Site& site, long catalogue,
                              double sky_speed);
    // Makes a low orbit of about 95 minutes whose next pass over the site
    // begins pass_in wall seconds from now, and writes it to the file.
    static FlyingSky Launch(double pass_in, const std::filesystem::path& file, const nobrel::orbit::Site& site,
                            long catalogue, double sky_speed);

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // What to tell the person at the start: the set and its next pass.
    std::string Summary() const;
    // Seconds since 1970 in the sky, wall_elapsed seconds after the start.
    double SkyTime(double wall_elapsed) const { return start_unix_ + sky_speed_ * wall_elapsed; }
    bool AboveHorizon(double wall_elapsed) const;

private:
    FlyingSky(const nobrel::orbit::Site& site, double sky_speed);

    std::optional<nobrel::orbit::Sgp4> model_;
    nobrel::orbit::Site site_;
    nobrel::orbit::SiteVector site_vector_;
    double sky_speed_;
    double start_unix_;
    std::string name_;
    std::string error_;
};

} // namespace phtsim::cli

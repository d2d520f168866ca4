// What the unattended station's fetches left, as the e2e tests of
// [Image] AutoFetch=1 check it: its catalogue, and the PNGs beside the files.
#pragma once

#include "station_process.h"

#include "image_catalogue.h"

#include <QString>

#include <regex>
#include <string>
#include <vector>

namespace e2e {

// The [Image] section that turns fetching on into folder.
std::string ImageSettings(const std::string& folder);
// What the station's catalogue holds now.
std::vector<CCatalogueEntry> Catalogued(const StationHome& home);
int WholeImages(const StationHome& home);
// The PNG beside the file shows the picture phtsim generates for the number, every pixel.
void ExpectPngOf(const QString& raw, int number);
long Count(const std::string& text, const std::regex& pattern);

} // namespace e2e

/*
 * Reads and writes the operator's callsign and UTC offset, and works out the computer's own offset
 * from the system time zone, both as a number and as a sentence for display.
 */
#include "user_settings.h"

#include "clock.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

constexpr const char* kCallSignKey = "CallSign";
constexpr const char* kUtcOffsetKey = "UTCOffset";

// Seconds east of UTC of local time now, as the log's clock reads it.
long LocalSecondsEast()
{
    const std::time_t now = CTime::GetCurrentTime().GetTime();
    std::tm local{};
    // The offset includes daylight saving time when that is in force; a failed conversion counts
    // as UTC.
    return localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

} // namespace

void UserSettings::Load(CProfileStore& store)
{
    strCallSign = store.GetProfileString(kUserSection, kCallSignKey, kUnknownCallSign);
    // No stored value can read back as both defaults: then nothing usable is stored.
    const int nLow = static_cast<int>(store.GetProfileInt(kUserSection, kUtcOffsetKey, INT_MIN));
    const int nHigh = static_cast<int>(store.GetProfileInt(kUserSection, kUtcOffsetKey, INT_MAX));
    // With nothing stored the two reads differ, each giving its own default; a stored -1 reads as
    // -1 both times and is kept.
    nUtcOffset = nLow == INT_MIN && nHigh == INT_MAX ? ComputerUtcOffset() : nLow;
}

void UserSettings::Save(CProfileStore& store) const
{
    store.WriteProfileString(kUserSection, kCallSignKey, strCallSign);
    store.WriteProfileInt(kUserSection, kUtcOffsetKey, nUtcOffset);
}

int ComputerUtcOffset()
{
    // Halves round away from zero: UTC+5:30 is 19800 seconds, 5.5 hours, so the result is -6.
    return -static_cast<int>(std::lround(static_cast<double>(LocalSecondsEast()) / 3600.0));
}

CString ComputerUtcOffsetText()
{
    const long nEast = LocalSecondsEast();
    CString strZone = "UTC";
    if (nEast != 0) {
        const long nMinutes = std::labs(nEast) / 60;
        // The sign is written apart from the size: -12600 seconds is 210 minutes, giving "UTC-3"
        // and then ":30".
        strZone.Format("UTC%c%ld", nEast < 0 ? '-' : '+', nMinutes / 60);
        if (nMinutes % 60 != 0) {
            CString strMinutes;
            strMinutes.Format(":%02ld", nMinutes % 60);
            strZone += strMinutes;
        }
    }
    CString strText;
    strText.Format("This computer: local time is %s now, so %d", static_cast<LPCSTR>(strZone), ComputerUtcOffset());
    return strText;
}

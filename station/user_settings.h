// The operator's settings, section "User": the callsign and the UTC offset
// (hours to add to local time to get UTC) that every log line carries.
#pragma once

#include "profile.h"

constexpr const char* kUserSection = "User";
constexpr const char* kUnknownCallSign = "<Unknown>";

struct UserSettings {
    CString strCallSign = kUnknownCallSign;
    int nUtcOffset = 0;

    // An absent callsign reads as "<Unknown>"; an absent offset (or one that
    // is no whole number) as this computer's offset now.
    void Load(CProfileStore& store);
    // Both values, always.
    void Save(CProfileStore& store) const;
};

// What local time needs to become UTC on this computer now, in whole hours
// (its time zone's offset, negated and rounded): -1 where local time is UTC+1.
int ComputerUtcOffset();
// "This computer: local time is UTC+1 now, so -1"
CString ComputerUtcOffsetText();

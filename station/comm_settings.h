// The [Communications] settings: the port's name and its 25 line settings.
#pragma once

#include "profile.h"
#include "serial.h"
#include "station_link.h"

struct CCommSettings {
    static constexpr const char* kPortKey = "Port";

    CString m_strPort;
    DCB m_dcb{};

    // False, and nothing read, when no port name is stored (a first run):
    // stored is the sentinel "NONE", as an absent name reads.
    static bool Load(CProfileStore& store, CCommSettings& settings);
    void Save(CProfileStore& store) const;
    // The built-in settings of a first run: "COM1" and FirstRunDcb.
    static CCommSettings FirstRun();
};

// [Link]: seconds between tries to open a port that is down, 0 for never; a
// value that is negative or no number reads as the default.
struct CLinkSettings {
    static constexpr const char* kSection = "Link";
    int m_nReconnectSeconds = kDefaultReconnectSeconds;
    static CLinkSettings Load(CProfileStore& store);
};

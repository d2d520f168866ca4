// The [Communications] and [Link] settings groups.
#include "comm_settings.h"
#include "comm_settings_values.h"

bool CCommSettings::Load(CProfileStore& store, CCommSettings& settings)
{
    const CString strPort = store.GetProfileString(kCommSection, kPortKey, "NONE");
    // Returning here leaves the caller's settings as they were; a port really named NONE would
    // count as not stored.
    if (strPort == "NONE")
        return false;
    settings.m_strPort = strPort;
    ReadDcbValues(store, settings.m_dcb);
    return true;
}

void CCommSettings::Save(CProfileStore& store) const
{
    // The stored name is what lets the next Load get past its sentinel and read the line values.
    store.WriteProfileString(kCommSection, kPortKey, m_strPort);
    WriteDcbValues(store, m_dcb);
}

CCommSettings CCommSettings::FirstRun()
{
    CCommSettings settings;
    settings.m_strPort = "COM1";
    FirstRunDcb(settings.m_dcb);
    return settings;
}

CLinkSettings CLinkSettings::Load(CProfileStore& store)
{
    CLinkSettings settings;
    const int nSeconds = static_cast<int>(store.GetProfileInt(kSection, "ReconnectSeconds", kDefaultReconnectSeconds));
    // 0 passes through as a setting of its own, while a stored -5 becomes the default.
    settings.m_nReconnectSeconds = nSeconds < 0 ? kDefaultReconnectSeconds : nSeconds;
    return settings;
}

// What a few tests must look at inside the station: the record, the log's
// path, the hand-off's flags as the consumer leaves them, and a hand-off
// staged by hand. Of whatever holds a core (the window's document, a test
// station); only this file and core_inside.h know where those live.
#pragma once

#include "core_inside.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nobrel::test {

template <class Holder> TelemetryRecord& Record(Holder& holder)
{
    return Inside(holder).m_telemetry;
}

template <class Holder> std::string LogPath(const Holder& holder)
{
    return holder.Core().LogFile().str();
}

template <class Holder> bool FramePending(const Holder& holder)
{
    return Inside(const_cast<Holder&>(holder)).m_bFramePending == 1;
}

// Raised by a decoded (or undecodable) telemetry frame until the view's tick.
template <class Holder> bool NewTelemetry(const Holder& holder)
{
    return holder.Core().HasNewTelemetry() == 1;
}

// Puts the bytes in the hand-off buffer and raises the pending flag, as the
// reader does before it posts; with no reader handing off meanwhile.
template <class Holder> void StageHandoff(Holder& holder, const std::vector<BYTE>& bytes)
{
    CoreInside inside = Inside(holder);
    inside.m_csRx.Lock();
    const std::size_t n = std::min<std::size_t>(bytes.size(), RX_BUFFER_SIZE);
    std::copy_n(bytes.begin(), n, inside.m_rxBuffer);
    inside.m_nRxLength = static_cast<DWORD>(n);
    inside.m_csRx.Unlock();
    inside.m_bFramePending = 1;
}

template <class Holder> void ClearFramePending(Holder& holder)
{
    Inside(holder).m_bFramePending = 0;
}

} // namespace nobrel::test

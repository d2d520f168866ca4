/*
 * Decodes one frame into the record of latest values: byte 0 picks the kind, and the kind picks
 * which fields are read and from which offsets. CFrameReader checks the bounds before each read,
 * and when bytes are missing it leaves the field alone and remembers the shortfall. The verdict is
 * taken after the reads, so a frame reported as short may still have updated some fields.
 */
#include "telemetry_decoder.h"

#include <cstring>

namespace {

// Keeps the caller's pointer without copying the frame, so a reader must not outlive that buffer.
class CFrameReader {
public:
    CFrameReader(const BYTE* pFrame, DWORD nLength) : m_pFrame(pFrame), m_nLength(nLength) {}

    // Little-endian signed 32-bit value at nOffset, if the frame holds it.
    void Int32(DWORD nOffset, std::int32_t& field) const
    {
        // The end is exclusive: a value at offset 1 takes bytes 1 to 4 and needs a frame of at
        // least 5 bytes.
        if (Lacks(nOffset + 4))
            return;
        // The top byte is widened to unsigned before its shift, because 0x80 or more shifted by 24
        // does not fit a signed int. The bytes FE FF FF FF give 0xFFFFFFFE, stored as -2.
        const std::uint32_t v = m_pFrame[nOffset] | (m_pFrame[nOffset + 1] << 8) | (m_pFrame[nOffset + 2] << 16) |
                                (static_cast<std::uint32_t>(m_pFrame[nOffset + 3]) << 24);
        field = static_cast<std::int32_t>(v);
    }
    void Signed8(DWORD nOffset, std::int8_t& field) const
    {
        if (!Lacks(nOffset + 1))
            field = static_cast<std::int8_t>(m_pFrame[nOffset]);
    }
    void Unsigned8(DWORD nOffset, std::int32_t& field) const
    {
        // The byte is not sign-extended: 200 stays 200 here, where Signed8 would store -56.
        if (!Lacks(nOffset + 1))
            field = m_pFrame[nOffset];
    }
    bool Short() const { return m_bShort; }

private:
    // True, and noted, when the frame ends before nEnd.
    bool Lacks(DWORD nEnd) const
    {
        if (nEnd <= m_nLength)
            return false;
        m_bShort = true;
        return true;
    }

    const BYTE* m_pFrame;
    DWORD m_nLength;
    // Mutable because the const read methods set it; once set it stays set for the whole frame.
    mutable bool m_bShort = false;
};

void DecodeTemperatures(const CFrameReader& f, TelemetryRecord& r)
{
    std::int8_t* fields[] = {&r.chBattery1Temp,   &r.chBattery2Temp, &r.chCdsDcDcTemp,   &r.chModeLDcDcTemp,
                             &r.chEmpTemp,        &r.chMbDcDcTemp,   &r.chDeployer1Temp, &r.chDeployer2Temp,
                             &r.chUnlabelledTemp, &r.chModeLPaTemp};
    // The order of the table is the order of the bytes 1 to 10. A frame of 6 bytes updates the
    // first five fields and leaves the other five.
    for (DWORD i = 0; i < 10; ++i)
        f.Signed8(1 + i, *fields[i]);
}

void DecodeSunSensors(const CFrameReader& f, TelemetryRecord& r)
{
    std::int32_t* fields[] = {&r.nPlusX, &r.nPlusY, &r.nPlusZ, &r.nMinusX, &r.nMinusY};
    // Offsets 1, 5, 9, 13 and 17, so a full frame has 21 bytes.
    for (DWORD i = 0; i < 5; ++i)
        f.Int32(1 + 4 * i, *fields[i]);
}

} // namespace

TelemetryVerdict DecodeTelemetryFrame(const BYTE* pFrame, DWORD nLength, TelemetryRecord& r)
{
    // Must come before the switch, which reads the kind byte.
    if (nLength == 0)
        return TELEMETRY_SHORT;
    const CFrameReader f(pFrame, nLength);
    switch (pFrame[0]) {
    case 0:
        f.Int32(1, r.nAmpsInBatteries);
        break;
    case 1:
        f.Int32(1, r.nKind1Value);
        break;
    case 2:
        f.Int32(1, r.nMainVoltage);
        break;
    case 3:
        f.Unsigned8(1, r.nImagesAvailable);
        break;
    case 4:
        DecodeTemperatures(f, r);
        break;
    case 5:
        DecodeSunSensors(f, r);
        break;
    case 6:
        f.Unsigned8(1, r.nKorvexBoot);
        break;
    case 7:
        f.Unsigned8(1, r.nCdsBoot);
        break;
    case 8:
        f.Int32(1, r.nMainCurrent);
        break;
    case 9:
        f.Unsigned8(1, r.nKind9Value);
        break;
    case 10:
        f.Signed8(1, r.chModeLState);
        break;
    case 11:
        f.Signed8(1, r.chModeAState);
        break;
    case 12:
        f.Signed8(1, r.chCamerasState);
        break;
    case 13:
        f.Signed8(1, r.chKorvexState);
        break;
    case 14:
        f.Signed8(1, r.chResetCount);
        break;
    case 15:
        f.Signed8(1, r.chPanelState);
        break;
    default:
        return TELEMETRY_UNKNOWN_KIND; // kinds 16..255 carry nothing
    }
    return f.Short() ? TELEMETRY_SHORT : TELEMETRY_DECODED;
}

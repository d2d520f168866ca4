// The 25 line settings of the "Communications" section, value by value.
#pragma once

#include "profile.h"
#include "serial.h"

constexpr const char* kCommSection = "Communications";

// Each value with its default (taken when the port name is stored but the
// value is not), into its member's width; the reserved members are 0.
void ReadDcbValues(CProfileStore& store, DCB& dcb);
// Bit-fields as their values, characters sign-extended (0x80..0xFF as -128..-1).
void WriteDcbValues(CProfileStore& store, const DCB& dcb);
// The built-in settings of a first run: 38400 baud, 8N1, CTS flow, DTR on, RTS handshake.
void FirstRunDcb(DCB& dcb);

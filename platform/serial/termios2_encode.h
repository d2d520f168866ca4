// The DCB in the kernel's own termios record. Include only where <termios.h>
// is not included: both declare struct termios.
#pragma once

#include "serial.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

namespace nobrel::platform {

#ifdef TCGETS2
using KernelTermios = struct termios2;
#else
// Architectures without termios2 carry the speeds in struct termios itself.
using KernelTermios = struct termios;
#endif

// Rewrites the settings that a DCB decides, over what the device had; the
// input is applicable (DcbIsApplicable).
void EncodeDcb(const DCB& dcb, KernelTermios& t);

// Clears everything that would alter, act on or swallow bytes of a binary line.
void EncodeBinary(KernelTermios& t);

} // namespace nobrel::platform

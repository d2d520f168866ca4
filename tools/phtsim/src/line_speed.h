// The speed a terminal's settings name, as the kernel keeps it.
#pragma once

#include <cstdint>

namespace phtsim {

// The output speed in baud of the terminal behind fd (on a pseudo-terminal's
// master, the speed its slave side was given); 0 when it cannot be read.
std::uint32_t LineSpeed(int fd);

} // namespace phtsim

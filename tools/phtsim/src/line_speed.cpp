// Apart from the other sources: the kernel's termios2 record, which holds the
// exact speed, cannot be declared beside <termios.h>.
#include "line_speed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace phtsim {

std::uint32_t LineSpeed(int fd)
{
#ifdef TCGETS2
    termios2 settings{};
    return ::ioctl(fd, TCGETS2, &settings) == 0 ? settings.c_ospeed : 0;
#else
    (void)fd;
    return 0;
#endif
}

} // namespace phtsim

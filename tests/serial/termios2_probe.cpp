// Apart from the other test files: the kernel's termios record cannot be
// declared beside <termios.h>.
#include "termios2_probe.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace serial_test {

unsigned output_speed(int fd)
{
    termios2 t{};
    return ioctl(fd, TCGETS2, &t) == 0 ? t.c_ospeed : 0;
}

} // namespace serial_test

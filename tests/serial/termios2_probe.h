// The exact output speed of a terminal, which the old termios interface can
// only name for the standard rates.
#pragma once

namespace serial_test {

unsigned output_speed(int fd);

} // namespace serial_test

// The yardstick for the station's processor share and wake-ups: a Qt Widgets
// window that reads the line the event-driven way (a socket notifier on the
// device), splits it into frames as the PHT sends them, and once a second
// repaints and appends a log line, as the station's view does.
// Usage: bench_qt_line_reference DEVICE LOG
#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The downlink's items, one byte at a time: a frame with a 16-bit length,
// an uptime frame of 23 bytes, or a stray byte.
class Splitter {
public:
    void Take(std::uint8_t byte)
    {
        if (m_need == 0) {
            Lead(byte);
            return;
        }
        if (m_lengthBytes < 2 && m_kind == Kind::telemetry) {
            m_length |= static_cast<std::size_t>(byte) << (8 * m_lengthBytes++);
            m_need = m_lengthBytes == 2 ? m_length : 1;
            if (m_need == 0 || m_need > m_payload.size())
                Done();
            return;
        }
        if (m_have < m_payload.size())
            m_payload[m_have] = byte;
        ++m_have;
        if (--m_need == 0)
            Done();
    }
    long frames = 0;
    long uptimes = 0;
    long strays = 0;
    int lastValue = 0;

private:
    enum class Kind { none, telemetry, uptime };
    void Lead(std::uint8_t byte)
    {
        m_have = m_length = m_lengthBytes = 0;
        if (byte == 0x05) {
            m_kind = Kind::telemetry;
            m_need = 1;
        } else if (byte == 0x55) {
            m_kind = Kind::uptime;
            m_lengthBytes = 2;
            m_need = 22;
        } else {
            ++strays;
        }
    }
    void Done()
    {
        if (m_kind == Kind::telemetry) {
            ++frames;
            if (m_have >= 3)
                lastValue = m_payload[1] | (m_payload[2] << 8);
        } else {
            ++uptimes;
        }
        m_need = 0;
        m_kind = Kind::none;
    }
    Kind m_kind = Kind::none;
    std::size_t m_need = 0;
    std::size_t m_length = 0;
    std::size_t m_lengthBytes = 0;
    std::size_t m_have = 0;
    std::array<std::uint8_t, 1024> m_payload{};
};

class Window : public QWidget {
public:
    explicit Window(const Splitter& s) : m_s(s) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawText(10, 20, QString("frames %1, last value %2").arg(m_s.frames).arg(m_s.lastValue));
    }

private:
    const Splitter& m_s;
};

int OpenRaw(const char* path)
{
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) != 0)
        return -1;
    cfmakeraw(&t);
    cfsetspeed(&t, B38400);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_qt_line_reference DEVICE LOG\n");
        return 2;
    }
    const int fd = OpenRaw(argv[1]);
    std::FILE* log = std::fopen(argv[2], "a");
    if (fd < 0 || !log) {
        std::perror(argv[1]);
        return 1;
    }
    Splitter splitter;
    Window window(splitter);
    window.setWindowTitle("Qt line reference");
    window.resize(640, 480);
    window.show();

    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        std::array<std::uint8_t, 4096> buffer{};
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            notifier.setEnabled(false);
            return;
        }
        for (ssize_t i = 0; i < n; ++i)
            splitter.Take(buffer[static_cast<std::size_t>(i)]);
    });
    QTimer second;
    QObject::connect(&second, &QTimer::timeout, [&] {
        window.update();
        std::fprintf(log, "%ld,%ld,%ld,%d\n", splitter.frames, splitter.uptimes, splitter.strays, splitter.lastValue);
        std::fflush(log);
    });
    second.start(1000);
    const int result = app.exec();
    std::fclose(log);
    ::close(fd);
    return result;
}

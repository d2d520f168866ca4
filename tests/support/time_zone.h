// The process's time zone for the life of the object (POSIX TZ rules, which
// need no zone files), then back to what it was.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace nobrel::test {

class TimeZone {
public:
    explicit TimeZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace nobrel::test

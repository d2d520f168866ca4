// Standard error of this process into a file for as long as the object lives.
#pragma once

#include <cstddef>
#include <string>

namespace nobrel::test {

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written so far.
    std::string Text() const;
    // How often the text appears in it.
    std::size_t Count(const std::string& text) const;

private:
    int m_saved = -1;
    int m_file = -1;
};

} // namespace nobrel::test

// A PHT behind a link that a replugged adapter leaves behind it: the same
// path, another device each time, as /dev/serial/by-id/... does for a USB
// adapter that comes back as another ttyUSB.
#pragma once

#include "phtsim/terminal.h"

#include <filesystem>
#include <memory>
#include <string>

namespace nobrel::test {

class ReplugLine {
public:
    // The link is made in a folder of its own and names a first terminal.
    ReplugLine();
    ~ReplugLine();
    ReplugLine(const ReplugLine&) = delete;
    ReplugLine& operator=(const ReplugLine&) = delete;

    const std::string& Path() const { return m_strPath; }
    // The terminal behind the link (or the one to come back, while pulled).
    phtsim::Terminal& Pht() { return *m_pCurrent; }
    // The adapter is pulled: the station's side hangs up and the link goes.
    // The terminal that comes back is made now, while the old device is still
    // held, so that it is another device.
    void Pull();
    // The adapter is back: the link names the new terminal.
    void PlugIn();

private:
    std::filesystem::path m_folder;
    std::string m_strPath;
    std::unique_ptr<phtsim::Terminal> m_pCurrent;
    std::unique_ptr<phtsim::Terminal> m_pPulled;
};

} // namespace nobrel::test

/*
 * Keeps one link path while the terminal behind it changes. The constructor links a first
 * terminal, Pull removes the link and readies an unlinked successor, and PlugIn links that
 * successor.
 */
#include "replug_line.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace nobrel::test {

namespace fs = std::filesystem;

ReplugLine::ReplugLine() : m_pCurrent(std::make_unique<phtsim::Terminal>())
{
    const char* base = std::getenv("NOBREL_TEST_TMP");
    const fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string folder = (root / "replug-XXXXXX").string();
    // mkdtemp fills in the six X in place, so it needs the string's own buffer.
    if (!::mkdtemp(folder.data()))
        throw std::runtime_error("mkdtemp");
    m_folder = folder;
    m_strPath = (m_folder / "usb-PHT-if00-port0").string();
    m_pCurrent->Link(m_strPath);
}

ReplugLine::~ReplugLine()
{
    // The terminals go before the folder that holds their link.
    m_pCurrent.reset();
    m_pPulled.reset();
    std::error_code error;
    fs::remove_all(m_folder, error);
}

void ReplugLine::Pull()
{
    m_pPulled = std::move(m_pCurrent);
    m_pCurrent = std::make_unique<phtsim::Terminal>();
    m_pPulled->CloseLine();
    std::error_code error;
    fs::remove(m_strPath, error);
}

void ReplugLine::PlugIn()
{
    m_pCurrent->Link(m_strPath);
    m_pPulled.reset();
}

} // namespace nobrel::test

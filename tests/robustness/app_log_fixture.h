// The running application of robustness_app_tests and its surroundings.
#pragma once

#include "event_pump.h"
#include "message_boxes.h"
#include "settings_file.h"

#include "core_inside.h"
#include "main_frame.h"
#include "nobrel_app.h"
#include "nobrel_doc.h"
#include "nobrel_view.h"

#include "clock.h"
#include "file_dialog.h"

#include "phtsim/terminal.h"

#include <cstdlib>
#include <string>

namespace nobrel::test {

inline phtsim::Terminal& Pht()
{
    static phtsim::Terminal terminal;
    return terminal;
}

inline std::string TempPath(const std::string& name)
{
    const char* dir = std::getenv("NOBREL_TEST_TMP");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

// CI runs as root, whom file permissions do not stop: a folder that does not
// exist is what makes the log unwritable for everyone.
inline std::string LogFolder()
{
    return TempPath("no-such-folder");
}
inline std::string LogPath()
{
    return LogFolder() + "/pass.tlm";
}

inline CMainFrame* Frame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}
inline CNobrelView* View()
{
    return dynamic_cast<CNobrelView*>(Frame()->GetActiveView());
}
inline CNobrelDoc* Doc()
{
    return View()->GetDocument();
}

} // namespace nobrel::test

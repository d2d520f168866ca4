// Menu, accelerators and toolbar of the main window (all under IDR_MAINFRAME).
#include "nobrel_resources.h"
#include "resource.h"

#include "command_ids.h"

namespace nobrel::res {

using nobrel::platform::AccelEntry;
using nobrel::platform::MenuEntry;
using nobrel::platform::ToolbarTemplate;

// Each row gives depth, text, command and flags. A row of depth 0 opens a popup that owns the
// depth 1 rows up to the next 0, so order decides where an item lands; a null text is a separator.
// The text after \t is only a label: the key works through a row in kAccels, and the two must be
// changed together. The letters after & are distinct within each popup and along the bar, so a new
// item needs a free one.
const MenuEntry kMenu[] = {
    {0, "&File", 0, 0},
    {1, "&New\tCtrl+N", ID_FILE_NEW, 0},
    {1, "&Open...\tCtrl+O", ID_FILE_OPEN, 0},
    {1, "&Save\tCtrl+S", ID_FILE_SAVE, 0},
    {1, "Save &As...", ID_FILE_SAVE_AS, 0},
    {1, nullptr, 0, 0},
    {1, "&Print...\tCtrl+P", ID_FILE_PRINT, 0},
    {1, "Print Pre&view", ID_FILE_PRINT_PREVIEW, 0},
    {1, "P&rint Setup...", ID_FILE_PRINT_SETUP, 0},
    {1, nullptr, 0, 0},
    {1, "Capture &Line to File...", ID_FILE_CAPTURE, 0},
    {1, nullptr, 0, 0},
    {1, "Recent File", ID_FILE_MRU_FILE1, MF_GRAYED},
    {1, nullptr, 0, 0},
    {1, "E&xit", ID_APP_EXIT, 0},
    {0, "&Edit", 0, 0},
    {1, "Com&munications", ID_EDIT_COMMUNICATIONS, 0},
    {1, "&User Profile", ID_EDIT_USERPROFILE, 0},
    {1, nullptr, 0, 0},
    {1, "Cu&t\tCtrl+X", ID_EDIT_CUT, 0},
    {1, "&Copy\tCtrl+C", ID_EDIT_COPY, 0},
    {1, "&Paste\tCtrl+V", ID_EDIT_PASTE, 0},
    {1, nullptr, 0, 0},
    {1, "&Sharing...", ID_EDIT_SHARING, 0},
    {1, "St&ation...", ID_EDIT_STATION, 0},
    {0, "&Image", 0, 0},
    {1, "&Request an Image...", ID_IMAGE_REQUEST, 0},
    {1, "&View Image...", ID_IMAGE_VIEW, 0},
    {1, nullptr, 0, 0},
    {1, "&Images...\tCtrl+I", ID_IMAGE_CATALOGUE, 0},
    {1, "&Fill Missing Blocks...\tCtrl+B", ID_IMAGE_FILL, 0},
    {0, "&View", 0, 0},
    {1, "&Toolbar", ID_VIEW_TOOLBAR, 0},
    {1, "&Status Bar", ID_VIEW_STATUS_BAR, 0},
    {1, nullptr, 0, 0},
    {1, "Telemetry &Graphs\tCtrl+G", ID_VIEW_GRAPHS, 0},
    {1, "&Health\tCtrl+H", ID_VIEW_HEALTH, 0},
    {1, "&Passes\tCtrl+K", ID_VIEW_PASSES, 0},
    {0, "&Help", 0, 0},
    {1, "Nobrel &Help\tF1", ID_HELP_GUIDE, 0},
    {1, nullptr, 0, 0},
    {1, "&About Nobrel...", ID_APP_ABOUT, 0},
};
// The const tables here get external linkage from their extern declarations in nobrel_resources.h;
// without that include the resource table could not link to them.
const int kMenuCount = sizeof kMenu / sizeof kMenu[0];

// With FVIRTKEY the key is a virtual key code, which for letters equals the capital's ASCII value.
// A lower-case 'n' would be 0x6E, the numeric keypad's decimal key. Undo and the pane switches are
// reachable by key although kMenu has no row for them.
const AccelEntry kAccels[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
    {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
    {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
    // The program's own, on keys the entries above leave free.
    {FVIRTKEY | FCONTROL, 'G', ID_VIEW_GRAPHS},
    {FVIRTKEY | FCONTROL, 'H', ID_VIEW_HEALTH},
    {FVIRTKEY | FCONTROL, 'K', ID_VIEW_PASSES},
    {FVIRTKEY | FCONTROL, 'I', ID_IMAGE_CATALOGUE},
    {FVIRTKEY | FCONTROL, 'B', ID_IMAGE_FILL},
    {FVIRTKEY, VK_F1, ID_HELP_GUIDE},
};
const int kAccelCount = sizeof kAccels / sizeof kAccels[0];

namespace {
// The pictures of the strip in this order; 0 is a separator. The last button
// offers the image request, which has no other picture in the strip's first eight.
const UINT kButtons[] = {ID_FILE_NEW, ID_FILE_OPEN,  ID_FILE_SAVE, 0, ID_EDIT_CUT,     ID_EDIT_COPY, ID_EDIT_PASTE,
                         0,           ID_FILE_PRINT, ID_APP_ABOUT, 0, ID_IMAGE_REQUEST};
} // namespace

// Pictures are 16 by 15 pixels, and the count covers all 12 entries, separators included.
// Separators take no picture, so ID_FILE_PRINT, the ninth entry, uses the seventh picture, at x =
// 6 * 16 = 96. Inserting a button in the middle therefore needs a picture inserted at the same
// place in the strip.
const ToolbarTemplate kToolbar = {IDR_MAINFRAME,         16, 15, kButtons, sizeof kButtons / sizeof kButtons[0],
                                  ":/nobrel/toolbar.xpm"};

} // namespace nobrel::res

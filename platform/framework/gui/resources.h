// The program's resources as plain data: dialog templates, string table, menu,
// accelerators, toolbar and icon. The res/ folder fills one ResourceTable and
// main() registers it with AfxSetResources before AfxWinMain; the framework
// only reads it (the table must outlive the program's windows).
#pragma once

#include "text.h"
#include "win_types.h"

namespace nobrel::platform {

enum class ControlKind {
    DefPushButton,
    PushButton,
    Static,       // left aligned; wraps unless SS_LEFTNOWORDWRAP
    StaticCenter, // centred, wraps
    GroupBox,
    Edit,
    ComboBox, // drop-down with an edit field
    Progress,
    Icon, // text: a Qt resource path of the picture, or null for the program icon
};

// Positions and sizes are dialog units of the template's font. Buttons, edit
// fields and combo boxes are tab stops as in a resource script, WS_TABSTOP or not.
struct ControlTemplate {
    int nID;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
    DWORD style; // extra flags: WS_TABSTOP, ES_AUTOHSCROLL, CBS_SORT, WS_VSCROLL, SS_NOPREFIX, WS_BORDER...
    const char* const* items; // combo box list, null-terminated; may be null
};

struct DialogTemplate {
    UINT nID;
    const char* caption; // may be null: no caption text
    int cx, cy;
    const char* fontName;
    int pointSize;
    DWORD style; // WS_SYSMENU (close box), WS_VISIBLE (modeless: shown at creation), ...
    const ControlTemplate* controls;
    int nControls;
};

struct StringEntry {
    UINT nID;
    const char* text;
};

struct MenuEntry {
    int depth;        // 0 = top-level popup, 1 = its items, 2 = items of a nested popup...
    const char* text; // "&File", "&New\tCtrl+N"; null for a separator
    UINT nID;         // 0 for a popup
    UINT flags;       // MF_GRAYED
};

struct AccelEntry {
    UINT fVirt; // FCONTROL | FSHIFT | FALT | FVIRTKEY
    UINT key;   // VK_ code: 'N', VK_BACK, VK_DELETE, VK_INSERT, VK_F6
    UINT nID;
};

struct ToolbarTemplate {
    UINT nID;
    int cx, cy;
    const UINT* buttons; // command ids; 0 = separator
    int nButtons;
    const char* bitmapPath; // Qt resource path (":/...") of the strip, one cx-wide picture per button;
                            // "<name>@2x.png" beside it, when present, gives them at twice the size
};

struct ResourceTable {
    const DialogTemplate* dialogs;
    int nDialogs;
    const StringEntry* strings;
    int nStrings;
    UINT menuId;
    const MenuEntry* menu;
    int nMenu;
    const AccelEntry* accels;
    int nAccels;
    const ToolbarTemplate* toolbar;
    const char* iconPath;
};

// Replaces the table in force (null: none).
void AfxSetResources(const ResourceTable* pTable);
const ResourceTable* AfxGetResources();
const DialogTemplate* FindDialogTemplate(UINT nID);
const ToolbarTemplate* FindToolbarTemplate(UINT nID);
// The text of a string entry, or null when absent.
const char* FindString(UINT nID);

} // namespace nobrel::platform

// Empty when the string table has no such entry.
CString AfxLoadString(UINT nID);
// Line nLine (0-based, '\n'-separated) of a string entry: the status prompt is
// line 0 and the tooltip line 1 of a command's string.
CString AfxLoadStringLine(UINT nID, int nLine);

// Menu flags.
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_SEPARATOR = 0x0800;

// Accelerator flags.
constexpr UINT FVIRTKEY = 0x01;
constexpr UINT FSHIFT = 0x04;
constexpr UINT FCONTROL = 0x08;
constexpr UINT FALT = 0x10;

// Virtual keys; letters and digits are their upper-case ASCII codes.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;

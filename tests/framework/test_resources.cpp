/*
 * Supplies the strings, menu, accelerators, toolbar and dialogs that the framework tests run on,
 * as constant tables instead of a compiled resource script. TestResources joins them into one
 * table on its first call and returns that same table afterwards. The toolbar picture is not
 * stored but drawn and saved as a PNG at that moment, so the temporary folder must already exist.
 * The test environment creates the folder first and then installs the table.
 */
#include "framework_env.h"

#include <QImage>
#include <QString>

namespace nobrel::test {
namespace {

using nobrel::platform::AccelEntry;
using nobrel::platform::ControlKind;
using nobrel::platform::ControlTemplate;
using nobrel::platform::DialogTemplate;
using nobrel::platform::MenuEntry;
using nobrel::platform::StringEntry;
using nobrel::platform::ToolbarTemplate;

// In command strings the part before the line break is the status bar prompt and the part after it
// the tooltip. The IDR_TEST string holds the seven document template fields in fixed order; empty
// ones still need their line break, or later fields would shift.
const StringEntry kStrings[] = {
    {IDR_TEST, "Test\n\nTest\n\n\nTest.Document\nTest Document"},
    {AFX_IDS_APP_TITLE, "TestApp"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {ID_FILE_MRU_FILE1, "Open this document"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_TEST_ALL, "Run the test command"},
};

// The first number is the nesting depth, and an entry belongs to the nearest earlier one of lower
// depth: the depth 2 items fall under "&Tests", itself under "&Edit". A null text marks a
// separator, and popups carry command 0.
const MenuEntry kMenu[] = {
    {0, "&File", 0, 0},
    {1, "&New\tCtrl+N", ID_FILE_NEW, 0},
    {1, "&Open...\tCtrl+O", ID_FILE_OPEN, 0},
    {1, "&Save\tCtrl+S", ID_FILE_SAVE, 0},
    {1, nullptr, 0, 0},
    {1, "Recent File", ID_FILE_MRU_FILE1, MF_GRAYED},
    {1, nullptr, 0, 0},
    {1, "E&xit", ID_APP_EXIT, 0},
    {0, "&Edit", 0, 0},
    {1, "Cu&t\tCtrl+X", ID_EDIT_CUT, 0},
    {1, "&Copy\tCtrl+C", ID_EDIT_COPY, 0},
    {1, "&Paste\tCtrl+V", ID_EDIT_PASTE, 0},
    {1, "&Tests", 0, 0},
    {2, "&All", ID_TEST_ALL, 0},
    {2, "&Document", ID_TEST_DOC, 0},
    {2, "&Frame", ID_TEST_FRAME, 0},
    {2, "&Application", ID_TEST_APP, 0},
    {2, "&Vetoed", ID_TEST_VETOED, 0},
    {0, "&View", 0, 0},
    {1, "&Toolbar", ID_VIEW_TOOLBAR, 0},
    {1, "&Status Bar", ID_VIEW_STATUS_BAR, 0},
};

// FVIRTKEY makes the second value a virtual key code; for letters that equals the capital letter,
// so lower case would name a different key.
const AccelEntry kAccels[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FCONTROL, 'T', ID_TEST_ALL},
};

const UINT kButtons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE};

// The list ends at the null pointer. Its order is not alphabetical, so CBS_SORT has a visible
// effect.
const char* const kPorts[] = {"COM3", "COM1", "COM2", nullptr};

// The four numbers are x, y, width and height. The group box ends at y 65, above the buttons at y
// 70, and all fit the 200 by 90 dialog.
const ControlTemplate kDialogControls[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 10, 70, 50, 14, WS_TABSTOP, nullptr},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 70, 70, 50, 14, WS_TABSTOP, nullptr},
    {IDC_LABEL, ControlKind::Static, "&Name:", 10, 12, 40, 8, 0, nullptr},
    {IDC_TEXT, ControlKind::Edit, "", 55, 10, 60, 14, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, nullptr},
    {IDC_COMBO, ControlKind::ComboBox, nullptr, 55, 28, 60, 50, CBS_SORT | WS_VSCROLL | WS_TABSTOP, kPorts},
    {IDC_NUMBER, ControlKind::Edit, "", 125, 10, 30, 14, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, nullptr},
    {IDC_ACTION, ControlKind::PushButton, "&Action", 130, 70, 50, 14, WS_TABSTOP, nullptr},
    {-1, ControlKind::GroupBox, "", 5, 5, 190, 60, 0, nullptr},
};

const ControlTemplate kModelessControls[] = {
    {IDC_PROGRESS, ControlKind::Progress, nullptr, 16, 18, 154, 13, WS_BORDER, nullptr},
    {IDC_LABEL, ControlKind::Static, " 0 %", 84, 7, 18, 8, 0, nullptr},
};

// The control counts come from std::size, so adding a control needs no second change.
const DialogTemplate kDialogs[] = {
    {IDD_TEST, "Test Dialog", 200, 90, "MS Sans Serif", 8, WS_SYSMENU | DS_MODALFRAME, kDialogControls,
     static_cast<int>(std::size(kDialogControls))},
    {IDD_TEST_MODELESS, nullptr, 187, 42, "MS Sans Serif", 8, WS_VISIBLE | DS_MODALFRAME, kModelessControls,
     static_cast<int>(std::size(kModelessControls))},
};

// Seven 16×15 pictures, each a different grey, on the classic button face.
std::string ToolbarStrip()
{
    const std::string path = TempDir() + "/toolbar.png";
    QImage strip(16 * 7, 15, QImage::Format_RGB32);
    strip.fill(QColor(192, 192, 192));
    // Picture i starts at x 16 * i and gets a 10 by 9 block: picture 2 fills x 35 to 44 with grey
    // 60. The lightest block is 180, still darker than the 192 background.
    for (int i = 0; i < 7; ++i)
        for (int y = 3; y < 12; ++y)
            for (int x = 3; x < 13; ++x)
                strip.setPixelColor(i * 16 + x, y, QColor(i * 30, i * 30, i * 30));
    strip.save(QString::fromStdString(path));
    return path;
}

} // namespace

const nobrel::platform::ResourceTable& TestResources()
{
    // The path is a static declared before the toolbar, because the toolbar keeps just a pointer
    // to its characters. The table in turn points to the toolbar, so all three must last as long
    // as the table is in use.
    static const std::string stripPath = ToolbarStrip();
    static const ToolbarTemplate toolbar = {IDR_TEST, 16, 15, kButtons, static_cast<int>(std::size(kButtons)),
                                            stripPath.c_str()};
    static const nobrel::platform::ResourceTable table = {
        kDialogs, static_cast<int>(std::size(kDialogs)), kStrings, static_cast<int>(std::size(kStrings)), IDR_TEST,
        kMenu,    static_cast<int>(std::size(kMenu)),    kAccels,  static_cast<int>(std::size(kAccels)),  &toolbar,
        nullptr};
    return table;
}

} // namespace nobrel::test

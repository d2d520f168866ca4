// Dialog templates, in dialog units of 8-point "MS Sans Serif".
#include "nobrel_resources.h"
#include "resource.h"

#include "wnd.h"

namespace nobrel::res {

using nobrel::platform::ControlKind;
using nobrel::platform::ControlTemplate;
using nobrel::platform::DialogTemplate;

namespace {

// Shared by several controls of one template, so it cannot single one out; a control that code has
// to reach needs an id of its own.
constexpr int IDC_STATIC = -1;
constexpr DWORD kModal = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Adding ES_NUMBER here would keep the minus sign out of the UTC offset, which shares this style
// with the callsign and the image number.
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// Each row gives id, kind, text, x, y, width, height, style and list items. The OK button starts
// at 178 and is 32 wide, so it ends at 210, 7 units short of the dialog's 217.
const ControlTemplate kAbout[] = {
    {IDC_STATIC, ControlKind::Icon, nullptr, 11, 17, 20, 20, SS_ICON, nullptr},
    {IDC_STATIC, ControlKind::Static, "Nobrel Version 1.0", 40, 10, 119, 8, SS_NOPREFIX, nullptr},
    {IDC_STATIC, ControlKind::Static, "Copyright (C) 2026 the Nobrel developers", 40, 25, 119, 8, 0, nullptr},
    {IDOK, ControlKind::DefPushButton, "OK", 178, 7, 32, 14, WS_GROUP | WS_TABSTOP, nullptr},
};

// The combo box gets this as a bare pointer without a count, so the closing nullptr marks the end
// and must stay last. CBS_DROPDOWN leaves the text editable, so a device path such as /dev/ttyUSB0
// can be typed as well.
const char* const kPorts[] = {"COM1", "COM2", "COM3", "COM4", nullptr};

// Control ids need to be unique only within one dialog: IDC_PORT_COMBO has the same number, 1005,
// as IDC_BLOCKS and IDC_CALLSIGN. The combo's height of 50 follows the Win32 habit of counting the
// opened list, not just the closed field.
const ControlTemplate kCommSettings[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 50, 55, 50, 14, WS_TABSTOP, nullptr},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 150, 55, 50, 14, WS_TABSTOP, nullptr},
    {IDC_PORT_COMBO, ControlKind::ComboBox, nullptr, 95, 15, 45, 50, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
     kPorts},
    {IDC_PORT_SETTINGS, ControlKind::PushButton, "Port &Settings", 165, 20, 65, 15, WS_TABSTOP, nullptr},
    {IDC_PORT_LABEL, ControlKind::Static, "&Communications Port:", 15, 15, 75, 10, 0, nullptr},
    {IDC_STATIC, ControlKind::GroupBox, nullptr, 5, 5, 240, 40, 0, nullptr},
};

// Everything is centred on x = 93: the bar is 16 + 154/2, the percentage 84 + 18/2, the button 68
// + 50/2. Widening one row means moving its x by half the change.
const ControlTemplate kImageProgress[] = {
    {IDC_PROGRESS, ControlKind::Progress, nullptr, 16, 18, 154, 13, WS_BORDER, nullptr},
    {IDC_PERCENT, ControlKind::Static, " 0 %", 84, 7, 18, 8, 0, nullptr},
    {IDC_BLOCKS, ControlKind::StaticCenter, nullptr, 16, 35, 154, 8, SS_CENTER, nullptr},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 68, 48, 50, 14, WS_TABSTOP, nullptr},
};

// The range line has no text in the template and sits right under the fixed hint, which ends at 60
// + 10 = 70.
const ControlTemplate kImageRequest[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 20, 85, 50, 14, WS_TABSTOP, nullptr},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 120, 85, 50, 14, WS_TABSTOP, nullptr},
    {IDC_STATIC, ControlKind::StaticCenter, "Please enter the number of the image you wish to request.", 10, 5, 165, 20,
     SS_CENTER, nullptr},
    {IDC_STATIC, ControlKind::StaticCenter, "Remember - the images are indexed from zero!!!", 5, 60, 175, 10, SS_CENTER,
     nullptr},
    {IDC_IMAGE_NUMBER, ControlKind::Edit, nullptr, 95, 35, 22, 14, kEdit, nullptr},
    {IDC_STATIC, ControlKind::Static, "Image Number:", 46, 37, 49, 10, SS_LEFTNOWORDWRAP, nullptr},
    {IDC_STATIC, ControlKind::GroupBox, nullptr, 15, 25, 155, 30, 0, nullptr},
    {IDC_IMAGE_RANGE, ControlKind::StaticCenter, nullptr, 5, 71, 175, 10, SS_CENTER, nullptr},
};

// The rows below the group box are placed by absolute y: the box ends at 14 + 61 = 75, the notes
// start at 84 and 107, the buttons at 134. Another field means shifting all of these and raising
// the dialog's height of 162. A note's 20 units hold two lines of 8.
const ControlTemplate kUserProfile[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 35, 134, 50, 14, WS_TABSTOP, nullptr},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 93, 134, 50, 14, WS_TABSTOP, nullptr},
    // A label's line of text on its field's middle: 3 units below the field's top.
    {IDC_STATIC, ControlKind::Static, "Callsign:", 44, 31, 27, 8, 0, nullptr},
    {IDC_STATIC, ControlKind::Static, "UTC Offset:", 44, 52, 35, 8, 0, nullptr},
    {IDC_STATIC, ControlKind::GroupBox, nullptr, 13, 14, 160, 61, 0, nullptr},
    {IDC_CALLSIGN, ControlKind::Edit, nullptr, 83, 28, 55, 14, kEdit, nullptr},
    {IDC_UTC_OFFSET, ControlKind::Edit, nullptr, 83, 49, 55, 14, kEdit, nullptr},
    {IDC_UTC_HINT, ControlKind::Static, nullptr, 18, 64, 152, 8, 0, nullptr},
    {IDC_STATIC, ControlKind::Static, "     Callsign is the Amateur Radio Callsign of the user of this station.", 13,
     84, 159, 20, 0, nullptr},
    {IDC_STATIC, ControlKind::Static,
     "     UTC Offset is the number of hours (signed) difference between local time and UTC.", 14, 107, 158, 20, 0,
     nullptr},
};

// Expands to two initialisers, the array and its length. It needs the array itself, since sizeof
// on a pointer would give a wrong count.
#define CONTROLS(a) a, static_cast<int>(sizeof a / sizeof a[0])

} // namespace

// The progress dialog spells out its style because it differs from kModal: WS_VISIBLE is added and
// WS_SYSMENU left out, so the caption has no close box and Cancel is the button for leaving. Its
// title is null here too.
const DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "About Nobrel", 217, 55, "MS Sans Serif", 8, kModal, CONTROLS(kAbout)},
    {IDD_COMM_SETTINGS, "Communications Settings", 254, 73, "MS Sans Serif", 8, kModal, CONTROLS(kCommSettings)},
    {IDD_IMAGE_PROGRESS, nullptr, 187, 68, "MS Sans Serif", 8, DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION,
     CONTROLS(kImageProgress)},
    {IDD_IMAGE_REQUEST, "Request Image", 186, 107, "MS Sans Serif", 8, kModal, CONTROLS(kImageRequest)},
    {IDD_USER_PROFILE, "User Profile", 187, 162, "MS Sans Serif", 8, kModal, CONTROLS(kUserProfile)},
};
// Computed here because the header declares kDialogs without a size, so sizeof cannot be applied
// to it elsewhere.
const int kDialogCount = sizeof kDialogs / sizeof kDialogs[0];

#undef CONTROLS

} // namespace nobrel::res

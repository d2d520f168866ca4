// Resource ids of the program's own: menus, dialogs, controls, strings, commands.
#pragma once

#define IDD_ABOUTBOX 100
#define IDD_COMM_SETTINGS 102
#define IDD_IMAGE_PROGRESS 107
#define IDS_IMAGE_PROGRESS 108
#define IDR_MAINFRAME 128
#define IDD_IMAGE_REQUEST 131
#define IDD_USER_PROFILE 133

#define IDC_PORT_SETTINGS 1000
#define IDC_PORT_LABEL 1001
#define IDC_IMAGE_NUMBER 1003
#define IDC_PROGRESS 1003
#define IDC_UTC_OFFSET 1004
#define IDC_PERCENT 1004
#define IDC_CALLSIGN 1005
#define IDC_PORT_COMBO 1005
#define IDC_BLOCKS 1005
#define IDC_IMAGE_RANGE 1006
#define IDC_UTC_HINT 1007

#define ID_EDIT_COMMUNICATIONS 32771
#define IDS_REQUEST_IMAGE 32772
#define ID_IMAGE_REQUEST 32773
#define ID_EDIT_USERPROFILE 32776
#define ID_VIEW_GRAPHS 32780
#define ID_VIEW_HEALTH 32781
#define ID_FILE_CAPTURE 32782
#define ID_IMAGE_VIEW 32783
#define ID_EDIT_SHARING 32784
#define ID_HELP_GUIDE 32785
#define ID_VIEW_PASSES 32786
#define ID_EDIT_STATION 32787
// The line's status pane; apart from the commands, which take the numbers below it.
#define ID_INDICATOR_LINK 32790

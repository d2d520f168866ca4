// The string table: the program's own entries, then the usual prompts and
// tooltips of the framework's commands ("prompt\ntooltip").
#include "nobrel_resources.h"
#include "resource.h"

#include "command_ids.h"

namespace nobrel::res {

using nobrel::platform::StringEntry;

// The rows are not in order of id (32783 stands before 32782), so a lookup must compare ids one by
// one and cannot bisect. Sixteen consecutive ids from 57616 repeat one prompt because each id
// needs a row of its own. A text without \n, such as that of ID_EDIT_USERPROFILE, has a prompt but
// no tooltip. The IDR_MAINFRAME text follows another scheme, the seven fields of an MFC document
// template: a field is known by its place, so the empty ones must keep their \n. Here the second,
// fourth and fifth are empty, and "Nobrel.Document" is the sixth.
const StringEntry kStrings[] = {
    {IDS_IMAGE_PROGRESS, "Image Progress"},
    {IDR_MAINFRAME, "Nobrel\n\nNobrel\n\n\nNobrel.Document\nNobrel Document"},
    {ID_EDIT_COMMUNICATIONS, "Change Communications Properties"},
    {IDS_REQUEST_IMAGE, "Request an Image"},
    {ID_IMAGE_REQUEST, "Request an image for downlink\nRequest Image"},
    {ID_EDIT_USERPROFILE, "Edit User Profile"},
    {ID_VIEW_GRAPHS, "Plot the logged quantities over time\nTelemetry Graphs"},
    {ID_VIEW_HEALTH, "Show or hide the health of each quantity against its limits\nHealth"},
    {ID_IMAGE_VIEW, "Show a downloaded image with every block in its place, also while it arrives\nView Image"},
    {ID_FILE_CAPTURE, "Record the raw bytes of the line with their arrival times\nCapture Line"},
    {ID_INDICATOR_LINK, "ttyUSB0 no line"}, // the line's pane: sets its least width
    {AFX_IDS_APP_TITLE, "Nobrel"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {57605, "Change the printing options\nPage Setup"},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
    {ID_FILE_PRINT, "Print the active document\nPrint"},
    {ID_FILE_PRINT_DIRECT, "Print the active document using current options\nQuick Print"},
    {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
    {57616, "Open this document"},
    {57617, "Open this document"},
    {57618, "Open this document"},
    {57619, "Open this document"},
    {57620, "Open this document"},
    {57621, "Open this document"},
    {57622, "Open this document"},
    {57623, "Open this document"},
    {57624, "Open this document"},
    {57625, "Open this document"},
    {57626, "Open this document"},
    {57627, "Open this document"},
    {57628, "Open this document"},
    {57629, "Open this document"},
    {57630, "Open this document"},
    {57631, "Open this document"},
    {57632, "Erase the selection\nErase"},
    {57633, "Erase everything\nErase All"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {57636, "Find the specified text\nFind"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {57638, "Repeat the last action\nRepeat"},
    {57639, "Replace specific text with different text\nReplace"},
    {57642, "Select the entire document\nSelect All"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {57644, "Redo the previously undone action\nRedo"},
    {57653, "Split the active window into panes\nSplit"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {61184, "Change the window size"},
    {61185, "Change the window position"},
    {61186, "Reduce the window to an icon"},
    {61187, "Enlarge the window to full size"},
    {61188, "Switch to the next document window"},
    {61189, "Switch to the previous document window"},
    {61190, "Close the active window and prompts to save the documents"},
    {61202, "Restore the window to normal size"},
    {61203, "Activate Task List"},
    {61445, "Close print preview mode\nCancel Preview"},
};
// The table has no closing row, so a reader must stop at this count; it follows by itself when
// rows are added. It is a compile-time constant and therefore set before any start-up code runs.
// That matters because g_nobrelResources, in another source file, copies it during start-up: a
// count computed by a run-time call might still be 0 at that moment, and the framework would then
// find no strings.
const int kStringCount = sizeof kStrings / sizeof kStrings[0];

} // namespace nobrel::res

// What the programs say about a settings file they may not use.
#pragma once

#include "text.h"
#include "win_types.h"

// The settings file is no regular file (a FIFO, a device, a folder): told on
// standard error and, with a window, in a box too (headless, the box itself
// goes to standard error). Nothing is read from it or written to it; the
// station starts on its defaults.
void ReportRefusedSettings(const CString& strPath, BOOL bHeadless);

// The lock keys' state for the status bar's CAP, NUM and SCRL panes, where the
// desktop tells it (X11 through its keyboard extension); elsewhere they read off.
#pragma once

void InstallKeyLockProvider();

// Everything the station's windowed code uses from the framework.
#pragma once

#include "app.h"
#include "clock.h"
#include "cmd_target.h"
#include "command_ids.h"
#include "dc.h"
#include "dialog.h"
#include "docview.h"
#include "file_dialog.h"
#include "messages.h"
#include "profile.h"
#include "resources.h"
#include "sync.h"
#include "text.h"
#include "thread.h"
#include "win_types.h"
#include "wnd.h"

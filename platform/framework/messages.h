// Posted messages and message boxes.
//
// An HWND names a window that takes posted messages. PostMessageA may be
// called from any thread; the message is delivered on the GUI thread (woken
// through Qt's event queue), in the order posted, exactly once, and dropped
// if the window has gone by then. A worker that then calls Sleep(0) waits
// for the delivery (win_types.h).
//
// MessageBoxA may be called from any thread. It is shown on the GUI thread by
// the installed handler (the widget layer installs real boxes; without one the
// box is written to standard error). A worker thread waits for the answer, but
// CancelSynchronousIo on that thread ends the wait at once with IDOK. A box
// from a worker with the caption and text of one from a worker still on
// screen is not shown again: the call returns IDOK at once.
#pragma once

#include "text.h"
#include "win_types.h"

#include <functional>
#include <string>

struct HWND__;
using HWND = HWND__*;

constexpr UINT WM_USER = 0x0400;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_ICONMASK = 0xF0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

namespace nobrel::platform {

// What receives the messages posted to an HWND; lives on the GUI thread.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual LRESULT OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

HWND RegisterMessageSink(MessageSink* pSink);
void UnregisterMessageSink(HWND hWnd);

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    UINT type = MB_OK;
    bool fromWorker = false; // asked for by a thread other than the GUI thread
};
// Runs on the GUI thread (or on the caller's thread when there is no event loop).
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
// Returns the handler in force before.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The default handler: "caption: text" on standard error.
int WriteMessageBoxToStderr(const MessageBoxRequest& request);

} // namespace nobrel::platform

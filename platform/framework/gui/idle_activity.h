// What may have changed the state of commands since a frame last brought its
// toolbar, status panes and menus up to date: input, windows shown, hidden,
// activated or closed, posted messages, queued calls and commands. A timer
// alone changes nothing they show, so an idle station is not woken for it.
#pragma once

#include <cstdint>

namespace nobrel::platform {

// Counts such events; a frame compares it with the count of its last update.
std::uint64_t CommandActivity();
// For a command run from code, which brings no input event with it.
void NoteCommandActivity();

} // namespace nobrel::platform

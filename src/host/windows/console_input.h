// Console input records turned into the terminal input bytes that the key decoder reads: a
// character as its UTF-8, an extended key as the xterm sequence that names it, a mouse change
// as an SGR mouse report. So both hosts feed one decoder.
#pragma once

#include <windows.h>

#include <string>

namespace vigilor::windows {

// Left and right button as the last report gave them.
struct MouseButtonsSent {
  bool left = false;
  bool right = false;
};

// Bytes for one input record; empty for records that are no key and no mouse change (key-up,
// a lone Shift, focus and menu events). windowTop and windowLeft place the mouse in cells of
// the visible window.
std::string TerminalBytesFor(const INPUT_RECORD& record, SHORT windowTop, SHORT windowLeft,
                             MouseButtonsSent& buttons);

// True for a record that gives bytes (a key or a mouse event); the rest are no input.
bool IsInputRecord(const INPUT_RECORD& record);

}  // namespace vigilor::windows

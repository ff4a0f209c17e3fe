// The final screen as plain text for a standard output that is no console, in the code page
// that console programs write redirected text in.
#pragma once

#include <windows.h>

#include <string>

namespace vigilor::windows {

// The code page of redirected text: the console's output code page while the program has a
// console, else the system's OEM code page.
UINT PlainTextCodePage();

// UTF-8 text (glyphs and line ends) in the code page. A character the code page lacks becomes
// "?", and so does one that it would write as a control byte (in code page 437 the glyph of
// ESC turns back into ESC): the text is read, never obeyed. CR and LF stay. Where the system
// has no such code page the text stays UTF-8.
std::string InCodePage(const std::string& utf8, UINT codePage);

// The plain text with CR LF line ends, as Windows programs read text.
std::string WithCarriageReturns(const std::string& text);

}  // namespace vigilor::windows

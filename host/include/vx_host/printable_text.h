// Text that comes from outside (a module's name, id, about text, pin names,
// list and panel texts, its message boxes; file names) as it is shown on a
// terminal or written to a log. Such text could otherwise move the cursor,
// clear the screen, set the window title or start a line of its own (a
// forged "error:" line), wherever the output goes.
//
// The text is read as UTF-8. Shown as they are: printable ASCII, the
// backslash included, and every well-formed UTF-8 character from U+00A0 up.
// Shown escaped, as `ls --quoting-style=escape` shows a file name, each byte
// in octal unless it has a letter of its own:
//   - the control characters U+0000 to U+001F and DEL (U+007F): "\a", "\b",
//     "\t", "\n", "\v", "\f", "\r", else "\ooo" ("\033" for ESC);
//   - the control characters U+0080 to U+009F, each of their two bytes
//     ("\302\233" for the one-character control sequence introducer);
//   - each byte that does not belong to a well-formed UTF-8 character (a
//     text in an 8-bit code page, a cut character, an overlong form, a
//     surrogate, a value beyond U+10FFFF): "\351" for a Windows-1252 e-acute.
// A backslash is not doubled: the escaped text is shown once, to be read,
// and escaping it again changes nothing, so that a message holding escaped
// text (or the patch's own JSON escapes) may be escaped as a whole.
#pragma once

#include <string>
#include <string_view>

namespace vxhost {

std::string PrintableText(std::string_view text);

}  // namespace vxhost

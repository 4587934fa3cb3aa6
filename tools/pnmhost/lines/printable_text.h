// How a name is shown in pnmhost's text lines: a file name may hold any byte but "/" and NUL, and
// a line feed or an escape sequence in one would forge a line or drive the terminal. So, as ls -b
// does, every control byte (0x00 to 0x1F, and 0x7F) is written as a backslash escape: \a \b \t \n
// \v \f \r by letter, the others as three octal digits (\033, \177). A backslash stays as it is,
// since it separates folders on Windows. Bytes from 0x80 on pass, so UTF-8 names read as they are.
// (--json escapes names as JSON does; its strings hold the exact bytes.)
#pragma once

#include <string>

std::string printableText(const std::string& text);

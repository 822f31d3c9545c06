// How the bytes of a word are shown, one rule per kind of output, the same
// in every command and front end:
// - text output: UTF-8 characters as they are; a control byte, a C1 control
//   or a byte that is not part of a valid UTF-8 character becomes "?";
// - JSON: UTF-8 characters as they are, control characters (C0, DEL, C1)
//   escaped, every byte that is not part of a valid UTF-8 character becomes
//   U+FFFD, so the output is valid UTF-8 JSON whatever the input;
// - messages on standard error: in double quotes, printable ASCII as it is,
//   every other byte as \xHH, so that the exact bytes can be read back;
// - a line in a table of lines and codes (encode --pairs): as it is when
//   it holds only printable UTF-8 characters other than the backslash;
//   otherwise a tab is \t, a backslash \\ and each byte of a control
//   character (C0, DEL, C1) or of no valid UTF-8 character \xHH, so that
//   the table splits at its tab and every line reads back to its bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wordcode {

// For text output.
std::string shownText(std::string_view bytes);

// A JSON string literal, quotes included.
std::string jsonString(std::string_view bytes);

// For a table of lines and codes.
std::string escapedLine(std::string_view bytes);

// For messages: at most limit bytes of the text in quotes, then "..."
// after the closing quote when it goes on.
std::string quotedBytes(std::string_view bytes, std::size_t limit = 40);

// Any text for a message, such as a parser's: every byte outside printable
// ASCII as \xHH, nothing quoted.
std::string printableMessage(std::string_view text);

// A file name in a message: as it is when it is plain (printable ASCII, no
// space, quote, backslash or colon, not empty), otherwise quoted in full.
std::string shownName(std::string_view name);

// Where in a file something is: "NAME:LINE" with the name as shownName
// shows it, or the name alone for line 0 (the whole file).
std::string shownPlace(std::string_view name, std::size_t line);

}  // namespace wordcode

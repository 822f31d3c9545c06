// The report's built-in word list: newline-terminated lines and one NUL,
// writable because the report terminates each word in place.
#pragma once

extern char kTestWords[];

// SPDX-License-Identifier: MIT
// logError - writes a message on the status line (screen line 0).
//
// Moves to column 0 of line 0 (no move when the cursor is known to be
// there already), prints the message and, for a
// non-zero error number, ": " and the system's text for it. No newline, no
// clearing of the rest of the line, no bell and no flush: callers that want
// a bell put "\a" in their message, and an older, longer message keeps its
// tail on the line.
#include "form/form_priv.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vornform {

extern "C" void logError(int err, const char *format, ...)
{
    term_move(1, 1);
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
    if (err != 0)
        printf(": %s", strerror(err));
    term_unknown();   // the message went around the model
}

}  // namespace vornform

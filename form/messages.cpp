// SPDX-License-Identifier: MIT
// messages - the editor's status line: every message the field editor and
// the validator show goes through status_message, so each one replaces
// the one before it.
//
// Sends: `me` (through reset_attr) so a message never takes a field's
// attributes, the text through logError (`cm` to the top left), then `ce`
// so a shorter message leaves nothing of a longer one. field_message then
// asks for the field's attributes again (sent with the next text) and puts
// the cursor back into the field.
// Nothing is flushed.
#include "form/form_priv.h"

#include <cstdarg>
#include <cstdio>

namespace vornform {

void status_message(const char *format, ...)
{
    // Longer than any message of the library: the longest is the list of
    // choices, which stops at 512 bytes.
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    reset_attr(0);
    logError(0, "%s", text);
    writeterm(fm.ce);
}

void field_message(const fld_t *f, int col, const char *msg)
{
    status_message("%s", msg);
    term_attr(f->attr);
    term_move(f->row, col);
}

void no_room(const fld_t *f, int col)
{
    field_message(f, col, "No room for this character in the field!!\a");
}

void fbadchar(fld_t *f, int offset)
{
    if (const char *msg = type_of(f->type)->bad_char)
        field_message(f, f->col + offset, msg);
}

void no_composite(const fld_t *f, int col)
{
    field_message(f, col, "No character combines with this accent here!!\a");
}

}  // namespace vornform

// SPDX-License-Identifier: MIT
// latin1 - the cover-sheet texts in ISO-8859-1, the encoding the cover
// sheet prints in (sendfax's PostScript re-encodes its font to it): the
// texts are typed in the locale's encoding and converted with iconv. A text
// holding a character that ISO-8859-1 has not is refused when the form is
// accepted, so the user can change it; nothing is ever dropped or replaced.
// The phone number and the file name are not touched: a file name is a name
// in the file system's encoding.
#include "app/vorn.h"
#include "form/form.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

namespace {

// The cover texts' names as the status line gives them, and the number of
// the entry form's field each is (counted from 0), in the order of `text`.
const char *const names[COVER_TEXTS] = {"To", "Company", "Subject", "Comments", "Comments",
                                        "Comments", "Comments"};
const int fields[COVER_TEXTS] = {2, 3, 4, 7, 8, 9, 10};

bool ascii(const char *s)
{
    for (; *s; s++)
        if (static_cast<unsigned char>(*s) >= 0x80)
            return false;
    return true;
}

// s in ISO-8859-1 into out (at most `size` bytes with the NUL: never more
// than s takes, since no character grows); false when a character has no
// ISO-8859-1 form or the locale's encoding is not known to iconv.
bool convert(const char *s, char *out, size_t size)
{
    iconv_t cd = iconv_open("ISO-8859-1", nl_langinfo(CODESET));
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char *in = const_cast<char *>(s);
    size_t inleft = strlen(s), outleft = size - 1;
    bool ok = iconv(cd, &in, &inleft, &out, &outleft) != static_cast<size_t>(-1) &&
              iconv(cd, nullptr, nullptr, &out, &outleft) != static_cast<size_t>(-1) && inleft == 0;
    iconv_close(cd);
    if (ok)
        *out = '\0';
    return ok;
}

}  // namespace

bool cover_printable(char *const text[COVER_TEXTS])
{
    for (int i = 0; i < COVER_TEXTS; i++) {
        if (ascii(text[i]))
            continue;
        size_t n = strlen(text[i]) + 1;
        char scratch[1024];
        if (n <= sizeof scratch && convert(text[i], scratch, n))
            continue;
        logError(0, "%s holds a character the cover sheet cannot print.\a", names[i]);
        // The form comes back at that field: as many moves down, taken
        // before any key typed meanwhile.
        for (int k = 0; k < fields[i]; k++)
            ungetKchar(FORM_K_DOWN);
        return false;
    }
    return true;
}

void cover_to_latin1(char *const text[COVER_TEXTS])
{
    for (int i = 0; i < COVER_TEXTS; i++) {
        if (ascii(text[i]))
            continue;
        size_t n = strlen(text[i]) + 1;
        char out[1024];
        if (n <= sizeof out && convert(text[i], out, n))
            memcpy(text[i], out, strlen(out) + 1);
    }
}

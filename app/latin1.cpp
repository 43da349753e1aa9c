// SPDX-License-Identifier: MIT
// latin1 - the cover-sheet texts in ISO-8859-1, the encoding the cover
// sheet prints in (sendfax's PostScript re-encodes its font to it): the
// texts are typed in the locale's encoding and converted with iconv. A text
// holding a character that ISO-8859-1 has not is refused when the form is
// accepted, with that character named, so the user can change it; nothing
// is ever dropped or replaced. The phone number and the file name are not
// touched: a file name is a name in the file system's encoding.
#include "app/vorn.h"

#include <iconv.h>
#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>

namespace {

bool ascii(const char *s)
{
    for (; *s; s++)
        if (static_cast<unsigned char>(*s) >= 0x80)
            return false;
    return true;
}

iconv_t open_latin1()
{
    return iconv_open("ISO-8859-1", nl_langinfo(CODESET));
}

bool failed(iconv_t cd)
{
    return cd == reinterpret_cast<iconv_t>(-1);
}

// n bytes of s in ISO-8859-1 into out (at most n bytes: no character
// grows); the length written, or -1 when a character has no ISO-8859-1 form.
ssize_t convert(iconv_t cd, const char *s, size_t n, char *out)
{
    char *in = const_cast<char *>(s), *o = out;
    size_t inleft = n, outleft = n;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool ok = iconv(cd, &in, &inleft, &o, &outleft) != static_cast<size_t>(-1) &&
              iconv(cd, nullptr, nullptr, &o, &outleft) != static_cast<size_t>(-1) && inleft == 0;
    return ok ? o - out : -1;
}

// The bytes of the character at s: one for a byte that is no character.
size_t char_bytes(const char *s)
{
    mbstate_t st{};
    size_t n = mbrlen(s, strlen(s), &st);
    return n == 0 || n > MB_LEN_MAX ? 1 : n;
}

// The first character of s that has no ISO-8859-1 form, into ch; false
// when there is none.
bool find_unprintable(iconv_t cd, const char *s, char ch[COVER_CHAR])
{
    for (size_t n; *s != '\0'; s += n) {
        n = char_bytes(s);
        char out[MB_LEN_MAX];
        if (static_cast<unsigned char>(*s) < 0x80 || (!failed(cd) && convert(cd, s, n, out) >= 0))
            continue;
        memcpy(ch, s, n);
        ch[n] = '\0';
        return true;
    }
    return false;
}

}  // namespace

int cover_unprintable(char *const text[COVER_TEXTS], char ch[COVER_CHAR])
{
    static_assert(COVER_CHAR > MB_LEN_MAX);
    int found = -1;
    iconv_t cd = open_latin1();
    for (int i = 0; i < COVER_TEXTS && found < 0; i++)
        if (!ascii(text[i]) && find_unprintable(cd, text[i], ch))
            found = i;
    if (!failed(cd))
        iconv_close(cd);
    return found;
}

void cover_to_latin1(char *const text[COVER_TEXTS])
{
    iconv_t cd = open_latin1();
    if (failed(cd))
        return;
    for (int i = 0; i < COVER_TEXTS; i++) {
        if (ascii(text[i]))
            continue;
        size_t n = strlen(text[i]);
        char out[1024];
        ssize_t len = n <= sizeof out ? convert(cd, text[i], n, out) : -1;
        if (len >= 0) {
            memcpy(text[i], out, static_cast<size_t>(len));
            text[i][len] = '\0';
        }
    }
    iconv_close(cd);
}

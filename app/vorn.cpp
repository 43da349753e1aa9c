// SPDX-License-Identifier: MIT
// vorn - prepares and submits one outgoing fax from a full-screen form.
//
// The entry form `getinfo` asks for the phone number, the document, the
// cover-sheet details, a send time and the notification choice. After an
// accept the values are cleaned up and escaped for double-quoted shell
// words, the document is copied without its Ctrl-D bytes into a temporary
// file (tr), an alphabetic phone number is resolved through the alias files,
// and the job goes to sendfax. The terminal is restored (screen cleared,
// `cl`, then uiSetNorm) before any message is written.
//
// Every value is bounded: a value that would not fit its buffer after
// escaping, or a command line longer than its buffer, is refused with a
// message and status 255 rather than cut, so no other number or file than
// the one typed or resolved ever reaches sendfax.
#include "app/vorn.h"
#include "form/form.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Appends a formatted piece to a command buffer; false when it would not
// fit (the buffer then holds a cut command that is never run).
__attribute__((format(printf, 3, 4)))
static bool append(char *buf, size_t size, const char *fmt, ...)
{
    size_t len = strlen(buf);
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf + len, size - len, fmt, ap);
    va_end(ap);
    return n >= 0 && static_cast<size_t>(n) < size - len;
}

static bool has_white(const char *s)
{
    for (; *s != '\0'; s++)
        if (isspace(static_cast<unsigned char>(*s)))
            return true;
    return false;
}

[[noreturn]] static void not_sent()
{
    puts("fax not sent.");
    remove_tempfile();
    exit(-1);
}

[[noreturn]] static void too_long()
{
    puts("Fax command line too long.");
    not_sent();
}

int main()
{
    char phone[64], file[120], to[96], company[80], subject[80], when[11];
    char c1[200], c2[200], c3[200], c4[200];
    int notify = 0;
    char comments[800];
    char command[1024];
    char tmpname[256];

    initform(0);
    phone[0] = file[0] = to[0] = company[0] = subject[0] = when[0] = '\0';
    c1[0] = c2[0] = c3[0] = c4[0] = '\0';

    int r;
    for (;;) {
        r = putform(1, 0, 1, getinfo, phone, file, to, company, subject, when,
                    &notify, c1, c2, c3, c4);
        if (r < 0)
            break;
        truncate_leading(phone);
        truncate_trailing(phone);
        if (!has_white(phone))
            break;
        logError(0, "No blanks allowed in phone number.\a");
    }

    writeterm(fm.cl);
    fflush(stdout);
    uiSetNorm();
    // Its me/se/CS go out now: a message on standard error (perror) would
    // otherwise reach the terminal before them.
    fflush(stdout);
    if (r != 0) {
        puts("No fax sent.");
        exit(0);
    }
    shell_signals_hold();

    // The ten text values, trailing white space off, then escaped.
    char *texts[] = {to, phone, file, company, subject, c1, c2, c3, c4, when};
    const size_t sizes[] = {sizeof to, sizeof phone, sizeof file, sizeof company,
                            sizeof subject, sizeof c1, sizeof c2, sizeof c3,
                            sizeof c4, sizeof when};
    for (char *t : texts)
        strip_trailing_blanks(t);
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++)
        if (quote_quotes(texts[i], sizes[i]) != 0)
            too_long();

    // The document without its Ctrl-D bytes.
    if (make_tempfile(tmpname, sizeof tmpname) != 0) {
        perror("can't create a temporary file");
        not_sent();
    }
    command[0] = '\0';
    if (!append(command, sizeof command, "tr -d \"\\4\" < \"%s\" > %s", file, tmpname))
        too_long();
    if (run_shell(command) != 0)
        not_sent();

    command[0] = '\0';
    bool fits = append(command, sizeof command, "sendfax ");
    if (when[0] != '\0')
        fits = fits && append(command, sizeof command, " -a \"%s\" ", when);
    comments[0] = '\0';
    const char *lines[] = {c1, c2, c3, c4};
    for (int i = 0; i < 4; i++)
        if (lines[i][0] != '\0')
            fits = fits && append(comments, sizeof comments, "%s%s", i > 0 ? " " : "", lines[i]);
    if (comments[0] != '\0')
        fits = fits && append(command, sizeof command, " -c \"%s\" ", comments);
    if (subject[0] != '\0')
        fits = fits && append(command, sizeof command, " -r \"%s\" ", subject);
    if (company[0] != '\0')
        fits = fits && append(command, sizeof command, " -x \"%s\" ", company);

    if (isalpha(static_cast<unsigned char>(phone[0]))) {
        // An alias without a number resolves to nothing that could be dialled.
        const char *v = fax_alias(phone);
        if (v != nullptr && v[0] != '\0')
            v = fax_alias(phone);
        if (v == nullptr || v[0] == '\0') {
            logError(0, "Phone number alias %s not found", phone);
            remove_tempfile();
            exit(-1);
        }
        // The number is never cut: one that does not fit is refused.
        char number[sizeof phone];
        size_t n = strlen(v);
        if (n >= sizeof number || (memcpy(number, v, n + 1), quote_quotes(number, sizeof number)) != 0) {
            logError(0, "Phone number alias %s too long", phone);
            remove_tempfile();
            exit(-1);
        }
        memcpy(phone, number, strlen(number) + 1);
    }

    fits = fits && append(command, sizeof command, " -%c ", notify != 0 ? 'R' : 'D');
    for (char *p = phone; *p != '\0'; p++)
        if (isspace(static_cast<unsigned char>(*p))) {
            *p = '\0';
            break;
        }
    if (to[0] == '\0' && company[0] == '\0' && subject[0] == '\0' && comments[0] == '\0')
        fits = fits && append(command, sizeof command, " -n ");
    fits = fits && append(command, sizeof command, " -i \"%s\" ", file);
    if (to[0] != '\0')
        fits = fits && append(command, sizeof command, " -d \"%s@%s\" ", to, phone);
    else
        fits = fits && append(command, sizeof command, " -d \"%s\" ", phone);
    fits = fits && append(command, sizeof command, "%s", tmpname);
    if (!fits)
        too_long();

    int status = run_shell(command);
    remove_tempfile();
    if (status != 0) {
        puts("fax not sent.");
        exit(-1);
    }
    return 0;
}

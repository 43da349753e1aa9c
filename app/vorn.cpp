// SPDX-License-Identifier: MIT
// vorn - prepares and submits one outgoing fax from a full-screen form.
//
// The command line and the start-up checks come first (startup.cpp), so a
// run that cannot work ends before the terminal is touched. The entry form
// `getinfo` asks for the phone number, the document, the cover-sheet
// details, a send time and the notification choice. An accepted form is
// checked as far as it can be (accept.cpp): a fault brings the form back at
// its field, every value kept and the fault on the status line. After that
// the values are cleaned up and escaped for double-quoted shell words, the
// document is put into a temporary file (copied when it is a binary format,
// otherwise without its Ctrl-D bytes through tr), an alphabetic phone
// number is resolved through the alias files, and the job goes to sendfax.
// The terminal is restored (screen cleared, `cl`, then uiSetNorm) before
// any message is written, and every message then ends with a newline.
//
// Every failure after the form ends through fail(): the exit hooks remove
// the temporary file and restore the terminal settings once more.
//
// Every value is bounded: a value that would not fit its buffer after
// escaping, or a command line longer than its buffer, is refused with a
// message and status 255 rather than cut, so no other number or file than
// the one typed or resolved ever reaches sendfax.
#include "app/vorn.h"
#include "form/form.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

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

[[noreturn]] static void fail()
{
    exit(-1);
}

[[noreturn]] static void not_sent()
{
    puts("fax not sent.");
    fail();
}

[[noreturn]] static void too_long()
{
    puts("Fax command line too long.");
    not_sent();
}

// The form's eleven value buffers and what the run makes of them. Each text
// buffer holds twice its field's width and the NUL: escaping may double it.
// File Name's takes a long path (the field scrolls over it), so the name
// is escaped into a buffer twice its size instead, as is the name expanded.
struct entry {
    char phone[64], file[1024], to[96], company[80], subject[80], when[11];
    char c1[200], c2[200], c3[200], c4[200];
    int notify;
    char file_word[2048];  // the file name escaped, for the -i word
    char document[1024];   // the file name expanded, for opening it
    char quoted[2048];     // the same escaped, for the filter command
    char comments[800];
    char tmpname[512];
};

// The sendfax command: room for every piece at its longest (each value
// escaped in its buffer, the copy's name escaped, the option words), so no
// value the form takes can make it too long.
constexpr size_t COMMAND_MAX = 8192;
static_assert(sizeof(entry::when) + sizeof(entry::comments) + sizeof(entry::subject) + sizeof(entry::company) +
                      sizeof(entry::file_word) + sizeof(entry::to) + sizeof(entry::phone) +
                      2 * sizeof(entry::tmpname) + 128 <=
                  COMMAND_MAX,
              "the longest sendfax command must fit");

// The text buffer of an entry field (the notify field has none).
static char *text_of(entry &e, entry_field f)
{
    char *const texts[ENTRY_FIELDS] = {e.phone, e.file, e.to, e.company, e.subject, e.when,
                                       nullptr, e.c1, e.c2, e.c3, e.c4};
    return texts[f];
}

static void cover_texts(entry &e, char *text[COVER_TEXTS])
{
    for (int i = 0; i < COVER_TEXTS; i++)
        text[i] = text_of(e, cover_fields[i].field);
}

// s cut to the first `cols` columns of the screen, never inside a
// character.
static void clip_columns(char *s, int cols)
{
    mbstate_t st{};
    size_t at = 0, len = strlen(s);
    for (int used = 0; at < len;) {
        wchar_t wc;
        size_t n = mbrtowc(&wc, s + at, len - at, &st);
        int w = 1;
        if (n == 0 || n > len - at) {
            n = 1;
            st = mbstate_t{};
        } else if ((w = wcwidth(wc)) < 0) {
            w = 1;
        }
        if (used + w > cols)
            break;
        used += w;
        at += n;
    }
    s[at] = '\0';
}

// A fault of the accepted form on the status line, with a bell, replacing
// whatever message stood there; it stays within the line.
__attribute__((format(printf, 1, 2)))
static void fault(const char *fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    clip_columns(text, 79);
    logError(0, "%s\a", text);
    writeterm(fm.ce);
}

// The phone number: trimmed at both ends, no blank inside, and an alias's
// name found (looked up escaped, as it is after the form).
static bool phone_ok(entry &e)
{
    truncate_leading(e.phone);
    truncate_trailing(e.phone);
    if (has_white(e.phone)) {
        fault("No blanks allowed in phone number.");
        return false;
    }
    if (!alias_name(e.phone))
        return true;
    char name[sizeof e.phone], said[256];
    memcpy(name, e.phone, sizeof name);
    const char *v = quote_quotes(name, sizeof name) == 0 ? quiet_alias(name, said, sizeof said) : nullptr;
    if (v != nullptr && v[0] != '\0')
        return true;
    if (said[0] != '\0')
        fault("Phone number alias %s not found: %s", e.phone, said);
    else
        fault("Phone number alias %s not found", e.phone);
    return false;
}

// The document: its name expanded into e.document, the file there one that
// can be sent.
static bool document_ok(entry &e)
{
    char typed[sizeof e.file];
    memcpy(typed, e.file, sizeof typed);
    truncate_trailing(typed);
    const char *why = expand_tilde(typed, e.document, sizeof e.document) ? document_fault(e.document)
                                                                         : "the name is too long";
    if (why == nullptr)
        return true;
    fault("Cannot send %s: %s.", typed, why);
    return false;
}

// sendfax takes what follows the first '@' of its destination as the
// number: a To holding one would send the fax elsewhere.
static bool to_ok(const entry &e)
{
    if (strchr(e.to, '@') == nullptr)
        return true;
    fault("To holds '@', which would change the number dialled.");
    return false;
}

static bool cover_ok(entry &e, entry_field *at)
{
    char *cover[COVER_TEXTS];
    cover_texts(e, cover);
    char ch[COVER_CHAR];
    int i = cover_unprintable(cover, ch);
    if (i < 0)
        return true;
    fault("%s holds '%s', which the cover sheet cannot print.", cover_fields[i].name, ch);
    *at = cover_fields[i].field;
    return false;
}

// The field of the first fault of an accepted form, in the order of the
// fields; ENTRY_FIELDS when there is none.
static entry_field first_fault(entry &e)
{
    entry_field at = ENTRY_FIELDS;
    if (!phone_ok(e))
        return FIELD_PHONE;
    if (!document_ok(e))
        return FIELD_FILE;
    if (!to_ok(e))
        return FIELD_TO;
    cover_ok(e, &at);
    return at;
}

// Shows the form until it is left, or accepted without a fault; after a
// fault it comes back at the field at fault. Returns putform's result.
static int fill_form(entry &e)
{
    entry_field at = FIELD_PHONE;
    for (;;) {
        // A file name is used as typed: a leading blank is part of it.
        int r = putform_from(at, 1, 0, 1, getinfo, e.phone, form_keep_blanks(e.file), e.to, e.company,
                             e.subject, e.when, &e.notify, e.c1, e.c2, e.c3, e.c4);
        if (r < 0)
            return r;
        at = first_fault(e);
        if (at == ENTRY_FIELDS)
            return r;
    }
}

// The ten text values, trailing white space off, the cover texts in
// ISO-8859-1, then every one escaped, and the expanded document name too.
static void clean_values(entry &e)
{
    memcpy(e.file_word, e.file, sizeof e.file);
    char *texts[] = {e.to, e.phone, e.file_word, e.company, e.subject, e.c1, e.c2, e.c3, e.c4, e.when};
    const size_t sizes[] = {sizeof e.to, sizeof e.phone, sizeof e.file_word, sizeof e.company,
                            sizeof e.subject, sizeof e.c1, sizeof e.c2, sizeof e.c3,
                            sizeof e.c4, sizeof e.when};
    for (char *t : texts)
        truncate_trailing(t);
    char *cover[COVER_TEXTS];
    cover_texts(e, cover);
    cover_to_latin1(cover);
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++)
        if (quote_quotes(texts[i], sizes[i]) != 0)
            too_long();
    memcpy(e.quoted, e.document, sizeof e.document);
    if (quote_quotes(e.quoted, sizeof e.quoted) != 0)
        too_long();
}

// The document into a new temporary file; a document that is not a file
// is refused before anything is made.
static void make_document(entry &e)
{
    int doc = open_document(e.document);
    if (doc == DOC_REFUSED)
        not_sent();
    int tmpfd = -1;
    if (make_tempfile(tempfile_base(e.document), e.tmpname, sizeof e.tmpname, &tmpfd) != 0) {
        fprintf(stderr, "can't create a temporary file: %s\n", strerror(errno));
        not_sent();
    }
    if (put_document(doc, e.document, e.quoted, e.tmpname, tmpfd) != 0)
        not_sent();
}

// The pieces for the time to send and the cover sheet.
static bool cover_pieces(char *cmd, size_t size, entry &e)
{
    bool fits = true;
    if (e.when[0] != '\0')
        fits = fits && append(cmd, size, " -a \"%s\" ", e.when);
    e.comments[0] = '\0';
    const char *lines[] = {e.c1, e.c2, e.c3, e.c4};
    for (int i = 0; i < 4; i++)
        if (lines[i][0] != '\0')
            fits = fits && append(e.comments, sizeof e.comments, "%s%s", i > 0 ? " " : "", lines[i]);
    if (e.comments[0] != '\0')
        fits = fits && append(cmd, size, " -c \"%s\" ", e.comments);
    if (e.subject[0] != '\0')
        fits = fits && append(cmd, size, " -r \"%s\" ", e.subject);
    if (e.company[0] != '\0')
        fits = fits && append(cmd, size, " -x \"%s\" ", e.company);
    return fits;
}

// A phone number that is a name is replaced by its alias's number, escaped.
static void resolve_alias(entry &e)
{
    if (!alias_name(e.phone))
        return;
    // Looked up twice, the first time to decide and the second for the
    // value copied, as the program always has: a lookup's warnings (no
    // HOME, an alias file that cannot be opened) thus appear twice, which
    // is what its users have seen and what vorn(1) shows. An alias without
    // a number resolves to nothing that could be dialled. The form found
    // it already; it can be missing here only when a file changed since.
    const char *v = fax_alias(e.phone);
    if (v != nullptr && v[0] != '\0')
        v = fax_alias(e.phone);
    if (shell_interrupted() != 0)
        not_sent();
    if (v == nullptr || v[0] == '\0') {
        printf("Phone number alias %s not found\n", e.phone);
        fail();
    }
    // The number is never cut: one that does not fit is refused.
    char number[sizeof e.phone];
    size_t n = strlen(v);
    if (n >= sizeof number || (memcpy(number, v, n + 1), quote_quotes(number, sizeof number)) != 0) {
        printf("Phone number alias %s too long\n", e.phone);
        fail();
    }
    memcpy(e.phone, number, strlen(number) + 1);
}

// The pieces from the notification on: the destination and the file.
static bool destination_pieces(char *cmd, size_t size, entry &e)
{
    bool fits = append(cmd, size, " -%c ", e.notify != 0 ? 'R' : 'D');
    for (char *p = e.phone; *p != '\0'; p++)
        if (isspace(static_cast<unsigned char>(*p))) {
            *p = '\0';
            break;
        }
    if (e.to[0] == '\0' && e.company[0] == '\0' && e.subject[0] == '\0' && e.comments[0] == '\0')
        fits = fits && append(cmd, size, " -n ");
    fits = fits && append(cmd, size, " -i \"%s\" ", e.file_word);
    if (e.to[0] != '\0')
        fits = fits && append(cmd, size, " -d \"%s@%s\" ", e.to, e.phone);
    else
        fits = fits && append(cmd, size, " -d \"%s\" ", e.phone);
    return fits && append(cmd, size, "%s", tempfile_word());
}

// The accepted entry handed to sendfax. Its command buffer lives here, not
// in main(), so the form's pages of stack never include it.
[[noreturn]] __attribute__((noinline)) static void submit(entry &e)
{
    char command[COMMAND_MAX];
    shell_signals_hold();
    clean_values(e);
    make_document(e);

    command[0] = '\0';
    bool fits = append(command, sizeof command, "sendfax ");
    fits = cover_pieces(command, sizeof command, e) && fits;
    resolve_alias(e);
    fits = destination_pieces(command, sizeof command, e) && fits;
    if (!fits)
        too_long();
    // Status 0 only when sendfax ended with 0; an interrupt has ended it
    // (and everything it started) by now.
    if (run_sendfax(command) != 0)
        not_sent();
    exit(0);
}

int main(int argc, char **argv)
{
    static entry e;   // zero-filled: every value starts empty, notify "No"

    command_line(argc, argv);
    startup_checks();
    // Typed characters are taken in the terminal's encoding.
    setlocale(LC_CTYPE, "");
    initform(0);
    int r = fill_form(e);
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
    submit(e);
}

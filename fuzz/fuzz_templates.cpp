// SPDX-License-Identifier: MIT
// fuzz_templates - whole templates through the template scanner, the field
// specifier parser, options, lists and read-only fields.
//
// Input: one mode byte, the template (up to the first NUL), then the
// argument script of harness.h. Mode: (byte & 3) == 2 paints fields only
// (drawmode 2), otherwise everything; bit 2 sets nopos, bit 3 roonly; bit 4
// takes the display attributes away from the terminal (fields then show
// their extent with '_').
//
// A template error ends in form_fatal(); here its hook throws, the list is
// released, and the input counts as handled. After a clean scan each record
// must be whole (a known type, a width, a closed ring of exactly `nchoice`
// items holding the current one), and every field is then validated and
// stored as an accepted form would store it, so values are written through
// the arguments' pointers.
#include "fuzz/harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

[[noreturn]] static void broken(const char *what)
{
    fprintf(stderr, "field record: %s\n", what);
    abort();
}

static void check_records(const fldlist_t &list)
{
    const fld_t *prev = nullptr;
    for (const fld_t *f = list.first; f; prev = f, f = f->next) {
        if (f->prev != prev)
            broken("list links");
        if (!type_of(f->type))
            broken("type code");
        if (!is_list(f) && f->width <= 0)
            broken("width");
        if (!f->value)
            broken("no variable");
        if (f->nchoice < 0 || (f->nchoice == 0) != (f->choices == nullptr))
            broken("item count");
        bool current = f->curchoice == nullptr;
        const choice_t *c = f->choices;
        for (int i = 0; i < f->nchoice; i++, c = c->next) {
            if (!c->text || c->next->prev != c)
                broken("item ring");
            current = current || c == f->curchoice;
        }
        if (c != f->choices)
            broken("ring of other than nchoice items");
        if (!current)
            broken("current item outside the ring");
    }
    if (list.last != prev)
        broken("last record");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setup();
    if (size < 1)
        return 0;
    int mode = data[0];
    if (mode & 16) {
        static char none[] = "";
        fm.mb = fm.md = fm.mr = fm.us = none;
    }
    const char *body = reinterpret_cast<const char *>(data) + 1;
    size_t len = size - 1;
    const char *nul = static_cast<const char *>(memchr(body, '\0', len));
    size_t tlen = nul ? static_cast<size_t>(nul - body) : len;

    // The template in a block of its own exact size, so reading past its
    // NUL is caught.
    char *tmpl = static_cast<char *>(malloc(tlen + 1));
    memcpy(tmpl, body, tlen);
    tmpl[tlen] = '\0';
    // Directory lists read only the fixed directory (reached through $FUZZDIR
    // or $HOME, or relative to it): an absolute path could walk the machine.
    for (const char *p = tmpl; (p = strchr(p, '{')); p++)
        if (p[1] == '/') {
            free(tmpl);
            return 0;
        }

    fuzz::Args args(nul ? std::string_view(nul + 1, len - tlen - 1) : std::string_view{});
    fldlist_t list{nullptr, nullptr};
    scanflags_t flags{};
    flags.nopos = (mode & 4) != 0;
    flags.roonly = (mode & 8) != 0;
    int attr = 0, row = 1, col = 1;
    try {
        scan_form(tmpl, (mode & 3) == 2 ? 2 : 1, &attr, &row, &col, &list, &flags,
                  args.cursor());
        check_records(list);
        for (fld_t *f = list.first; f; f = f->next)
            valid_field(f, 1);
        if (!args.strings_terminated()) {
            fprintf(stderr, "a stored value lost its terminating NUL\n");
            abort();
        }
    } catch (const fuzz::FormFatal &) {
    }
    fldrelease(&list);
    free(tmpl);
    return 0;
}

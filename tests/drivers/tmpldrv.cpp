// SPDX-License-Identifier: MIT
// tmpldrv - paints one template on the terminal and records the field list.
//
//   tmpldrv [options] TEMPLATE [ARG ...]
//
// The locale's character type from the environment, initform(0), then
// scan_form (or putform with edit 0 under -p) over TEMPLATE with the
// arguments ARG, then ESC ] 2 ; <<END>> BEL (a window title, not shown on
// the screen) and a normal end. The
// field list is written to the file given with -o (one line per field, its
// choices after it), with the scanner's final row, column and attribute.
//
// Options:
//   -m N    drawmode (default 0)
//   -p      putform(N, 0, 0, ...) instead of scan_form
//   -e      the program's entry form instead of TEMPLATE (its eleven
//           variables are given as ARG)
//   -y R -x C -a A   scanner's start row, column and attribute (1, 1, 0)
//   -N -R   the scanner's nopos and roonly flags
//   -o FILE the field list dump
//   -q      standard error to /dev/null (a message seen is on standard output)
//
// Arguments, one word each, in the letters of tests/support/argscript.h.
#include "app/vorn.h"
#include "form/form_priv.h"
#include "tests/support/argscript.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const support::ArgScript *script = nullptr;

// Text with control bytes made visible, for the dump.
std::string vis(const char *s)
{
    std::string out;
    for (; *s; s++) {
        unsigned char c = static_cast<unsigned char>(*s);
        if (c == '\x1b')
            out += "\\E";
        else if (c < 32 || c == 127)
            out += "^" + std::string(1, static_cast<char>(c ^ 64));
        else
            out += static_cast<char>(c);
    }
    return out;
}

void dump(const char *path, const fldlist_t &list, int row, int col, int attr)
{
    FILE *f = fopen(path, "w");
    if (!f) {
        perror(path);
        exit(2);
    }
    fprintf(f, "end row=%d col=%d attr=%d\n", row, col, attr);
    const fld_t *prev = nullptr;
    for (const fld_t *r = list.first; r; prev = r, r = r->next) {
        if (r->prev != prev)
            fprintf(f, "BROKEN prev link\n");
        fprintf(f,
                "field seq=%d row=%d col=%d width=%d type=%d fill='%c' required=%d filled=%d "
                "echo=%d preset=%d prec=%d lmin=%d lmax=%d dmin=%.10g dmax=%.10g attr=%d "
                "item_whole=%d nchoice=%d suffix=[%s] buf=[%s]",
                r->seq, r->row, r->col, r->width, r->type, r->fill, r->required, r->filled,
                r->echo, r->preset, r->prec, r->lmin, r->lmax, r->dmin, r->dmax, r->attr,
                r->item_whole, r->nchoice, r->suffix, vis(r->buf).c_str());
        if (r->curchoice)
            fprintf(f, " cur=%d:%s", r->curchoice->index, vis(r->curchoice->text).c_str());
        else
            fprintf(f, " cur=-");
        // The value pointer must be one of the arguments' variables,
        // counted without the values and the constant strings.
        int v = -1, k = 0;
        for (const support::ArgScript::Var &var : script->vars()) {
            if (!var.p || var.kind == 's')
                continue;
            if (var.p == r->value)
                v = k;
            k++;
        }
        fprintf(f, " var=%d\n", v);
        // The ring: nchoice nodes, closed both ways.
        const choice_t *c = r->choices;
        bool ok = (c == nullptr) == (r->nchoice == 0);
        for (int i = 0; i < r->nchoice && c; i++, c = c->next) {
            fprintf(f, "  choice %d:%s\n", c->index, vis(c->text).c_str());
            if (c->next->prev != c)
                ok = false;
        }
        if (r->nchoice && c != r->choices)
            ok = false;
        if (!ok)
            fprintf(f, "BROKEN ring\n");
    }
    if (list.last != prev)
        fprintf(f, "BROKEN last\n");
    fclose(f);
}

// The end of the scan, as a window-title string the screen does not show.
void end_mark(const form_args &ap)
{
    printf("\x1b]2;<<END>>");
    if (ap.pos != ap.n)
        printf("<<%zu ARGUMENTS LEFT>>", ap.n - ap.pos);
    printf("\a");
}

}  // namespace

int main(int argc, char **argv)
{
    int drawmode = 0, use_putform = 0, entry = 0, row = 1, col = 1, attr = 0;
    scanflags_t flags{};
    const char *out = nullptr;
    int opt;
    while ((opt = getopt(argc, argv, "+m:pey:x:a:NRo:q")) != -1) {
        switch (opt) {
        case 'm': drawmode = atoi(optarg); break;
        case 'p': use_putform = 1; break;
        case 'e': entry = 1; break;
        case 'y': row = atoi(optarg); break;
        case 'x': col = atoi(optarg); break;
        case 'a': attr = atoi(optarg); break;
        case 'N': flags.nopos = 1; break;
        case 'R': flags.roonly = 1; break;
        case 'o': out = optarg; break;
        case 'q':
            if (!freopen("/dev/null", "w", stderr))
                return 2;
            break;
        default: return 2;
        }
    }
    const char *tmpl = entry ? getinfo : nullptr;
    if (!entry) {
        if (optind >= argc)
            return 2;
        tmpl = argv[optind++];
    }
    support::ArgScript args(std::vector<std::string_view>(argv + optind, argv + argc));
    if (!args.ok()) {
        fprintf(stderr, "tmpldrv: bad argument %s\n", args.bad_word().c_str());
        return 2;
    }
    script = &args;

    setlocale(LC_CTYPE, "");     // as a program using the library does
    initform(0);
    form_args &ap = *args.cursor();
    fldlist_t list{nullptr, nullptr};
    if (use_putform) {
        putformv(drawmode, 0, 0, tmpl, &ap);
    } else {
        scan_form(tmpl, drawmode, &attr, &row, &col, &list, &flags, &ap);
        end_mark(ap);
        if (out)
            dump(out, list, row, col, attr);
        fldrelease(&list);
    }
    if (use_putform)
        end_mark(ap);
    // Out while the terminal is still in form mode (the exit hook restores
    // it before the stream is flushed at exit).
    fflush(stdout);
    return 0;
}

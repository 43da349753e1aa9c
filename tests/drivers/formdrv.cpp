// SPDX-License-Identifier: MIT
// formdrv - shows forms through putform() on a terminal and records what the
// caller gets back, for the form interaction tests.
//
//   formdrv kinds [NOESC]
//       one field of every kind (the variadic putform as a program calls
//       it), $FORMDIR naming the directory of the directory list
//   formdrv badlist WIDTH LEN...
//       fbadlist on a choice field built here (not by a template, so its
//       items may be longer than any template allows): item k is LEN
//       copies of the letter 'A' + k; records the field's text and
//       `listed`, then waits for a key
//   formdrv [-n NOESC] [-e EDIT] [-m DRAWMODE] [-r ROUNDS] [-w] TEMPLATE ARG...
//       any template; each ARG becomes one argument of putformv, in order:
//         i=N      an int (a "$" value)     g=D      a double (a "$" value)
//         d=N      int variable             l=N      long variable
//         u=N      unsigned variable (N in C notation, 0x.. for hex)
//         f=D      float variable           F=D      double variable
//         s=N:TXT  char array of N bytes (exactly N, so a write past it is
//                  caught by the sanitizer) holding TXT
//         c=TXT    a string (read-only fields)
//
// After each putform call the result and every variable are appended to the
// file named by $FORMDRV_OUT (default "out" in the working directory), one
// "name=value" per line, char arrays as [bytes up to the NUL] and their
// length, floats with 9 and doubles with 17 significant digits. Then the
// screen line 23 shows "done N" (N the round) so a test can wait for it;
// line 24 is the banner's.
// With -w the driver first waits for one byte, without flushing, so a test
// sees what putform itself flushed.
#include "form/form_priv.h"

#include <termcap.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

struct Var {
    char kind;
    int i = 0;
    long l = 0;
    unsigned u = 0;
    float f = 0;
    double d = 0;
    char *s = nullptr;
    size_t size = 0;
    std::string text;
};

FILE *out_file()
{
    const char *path = getenv("FORMDRV_OUT");
    FILE *fp = fopen(path && *path ? path : "out", "a");
    if (!fp) {
        perror("formdrv: out");
        exit(3);
    }
    return fp;
}

void record(int round, int result, const std::vector<Var> &vars)
{
    FILE *fp = out_file();
    fprintf(fp, "round=%d\nresult=%d\n", round, result);
    for (const Var &v : vars) {
        switch (v.kind) {
        case 'd': fprintf(fp, "d=%d\n", v.i); break;
        case 'l': fprintf(fp, "l=%ld\n", v.l); break;
        case 'u': fprintf(fp, "u=%u\n", v.u); break;
        case 'f': fprintf(fp, "f=%.9g\n", static_cast<double>(v.f)); break;
        case 'F': fprintf(fp, "F=%.17g\n", v.d); break;
        case 's': {
            size_t n = strnlen(v.s, v.size);
            fprintf(fp, "s=[%.*s] %zu\n", static_cast<int>(n), v.s, n);
            break;
        }
        default: break;
        }
    }
    fclose(fp);
}

void done_mark(int round)
{
    writeterm(tgoto(fm.cm, 0, 22));
    writeterm(fm.ce);
    printf("done %d", round);
    fflush(stdout);
}

int kinds(int noesc)
{
    char s[11] = "hello";
    int d = 42;
    long l = 123456;
    float f = 3.14f;
    double F = 2.5;
    unsigned x = 0xff;
    int c = 1;
    char dir[40] = "";
    char o[11] = "";
    char h[7] = "";
    int r = 0;
    int result = putform(1, noesc, 1,
                         "@2;30;Every kind"
                         "@3;1;Str %!*10s"
                         "@4;1;Int %*5d"
                         "@5;1;Lng %*11l"
                         "@6;1;Flt %*8.2f"
                         "@7;1;Dbl %*10.3F"
                         "@8;1;Hex %*8x"
                         "@9;1;Cho %*[No,yes]"
                         "@10;1;Dir %{$FORMDIR/*.ps}"
                         "@11;1;Opn %10(apple,apricot,banana)"
                         "@12;1;Hid %?6s"
                         "@13;1;Req %!5d",
                         s, &d, &l, &f, &F, &x, &c, dir, o, h, &r);
    FILE *fp = out_file();
    fprintf(fp, "result=%d\ns=[%s]\nd=%d\nl=%ld\nf=%.9g\nF=%.17g\nx=%x\nc=%d\ndir=[%s]\no=[%s]\nh=[%s]\nr=%d\n",
            result, s, d, l, static_cast<double>(f), F, x, c, dir, o, h, r);
    fclose(fp);
    done_mark(1);
    return 0;
}

int badlist(int width, const std::vector<int> &lens)
{
    size_t cap = static_cast<size_t>(width) + 24;
    fld_t *f = static_cast<fld_t *>(calloc(1, sizeof(fld_t) + cap));
    f->row = 3;
    f->col = 2;
    f->fill = ' ';
    f->echo = 1;
    f->required = 1;
    f->width = width;
    f->prec = -1;
    f->type = F_CHOICE;
    f->listed = 1;
    memset(f->buf, 'x', static_cast<size_t>(width));
    choice_t *last = nullptr;
    for (size_t k = 0; k < lens.size(); k++) {
        choice_t *c = static_cast<choice_t *>(calloc(1, sizeof(choice_t)));
        c->text = static_cast<char *>(calloc(static_cast<size_t>(lens[k]) + 1, 1));
        memset(c->text, 'A' + static_cast<int>(k % 26), static_cast<size_t>(lens[k]));
        c->index = static_cast<int>(k);
        if (last) {
            last->next = c;
            c->prev = last;
        } else {
            f->choices = c;
        }
        last = c;
        f->nchoice++;
    }
    if (last) {
        last->next = f->choices;
        f->choices->prev = last;
    }
    f->curchoice = f->choices;
    fbadlist(f);
    FILE *fp = out_file();
    fprintf(fp, "buf=[%s]\nlisted=%d\n", f->buf, f->listed);
    fclose(fp);
    getKchar();
    fldlist_t list{f, f};
    fldrelease(&list);
    return 0;
}

[[noreturn]] void usage()
{
    fputs("usage: formdrv kinds [NOESC] | formdrv [-n N] [-e N] [-m N] [-r N] TEMPLATE ARG...\n",
          stderr);
    exit(2);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && strcmp(argv[1], "kinds") == 0) {
        initform(0);
        return kinds(argc > 2 ? atoi(argv[2]) : 0);
    }

    if (argc >= 3 && strcmp(argv[1], "badlist") == 0) {
        std::vector<int> lens;
        for (int k = 3; k < argc; k++)
            lens.push_back(atoi(argv[k]));
        initform(0);
        return badlist(atoi(argv[2]), lens);
    }

    int noesc = 0, edit = 1, drawmode = 0, rounds = 1;
    bool hold = false;
    int opt;
    while ((opt = getopt(argc, argv, "+n:e:m:r:w")) != -1) {
        switch (opt) {
        case 'w': hold = true; break;
        case 'n': noesc = atoi(optarg); break;
        case 'e': edit = atoi(optarg); break;
        case 'm': drawmode = atoi(optarg); break;
        case 'r': rounds = atoi(optarg); break;
        default: usage();
        }
    }
    if (optind >= argc)
        usage();
    const char *tmpl = argv[optind++];

    std::vector<Var> vars;
    for (int k = optind; k < argc; k++) {
        const char *a = argv[k];
        if (!a[0] || a[1] != '=')
            usage();
        Var v;
        v.kind = a[0];
        const char *val = a + 2;
        switch (v.kind) {
        case 'i': v.i = atoi(val); break;
        case 'g': v.d = strtod(val, nullptr); break;
        case 'd': v.i = atoi(val); break;
        case 'l': v.l = strtol(val, nullptr, 10); break;
        case 'u': v.u = static_cast<unsigned>(strtoul(val, nullptr, 0)); break;
        case 'f': v.f = strtof(val, nullptr); break;
        case 'F': v.d = strtod(val, nullptr); break;
        case 's': {
            char *end;
            v.size = strtoul(val, &end, 10);
            if (*end != ':' || v.size == 0)
                usage();
            v.s = static_cast<char *>(calloc(v.size, 1));
            strncpy(v.s, end + 1, v.size - 1);
            break;
        }
        case 'c': v.text = val; break;
        default: usage();
        }
        vars.push_back(v);
    }

    initform(0);
    for (int round = 1; round <= rounds; round++) {
        std::vector<form_arg> args;
        for (Var &v : vars) {
            switch (v.kind) {
            case 'i': args.emplace_back(v.i); break;
            case 'g': args.emplace_back(v.d); break;
            case 'd': args.emplace_back(&v.i); break;
            case 'l': args.emplace_back(&v.l); break;
            case 'u': args.emplace_back(&v.u); break;
            case 'f': args.emplace_back(&v.f); break;
            case 'F': args.emplace_back(&v.d); break;
            case 's': {
                form_arg fa(v.s);
                fa.size = v.size;
                args.push_back(fa);
                break;
            }
            case 'c': args.emplace_back(v.text.c_str()); break;
            }
        }
        form_args ap{args.data(), args.size(), 0};
        int result = putformv(drawmode, noesc, edit, tmpl, &ap);
        if (hold) {
            // Wait for one byte without flushing: what putform left unflushed
            // stays unseen meanwhile.
            char b;
            if (read(0, &b, 1) < 0)
                perror("formdrv: read");
        }
        std::vector<Var> shown;
        for (const Var &v : vars)
            if (v.kind != 'i' && v.kind != 'g' && v.kind != 'c')
                shown.push_back(v);
        record(round, result, shown);
        done_mark(round);
    }
    for (Var &v : vars)
        free(v.s);
    return 0;
}

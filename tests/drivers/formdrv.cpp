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
//       `item_whole`, then waits for a key
//   formdrv [-n NOESC] [-e EDIT] [-m DRAWMODE] [-r ROUNDS] [-f FIELD] [-w] TEMPLATE ARG...
//       any template; each ARG becomes one argument of putformv, in order,
//       in the letters of tests/support/argscript.h; with -f the form
//       starts on input field FIELD (putformv_from)
//
// After each putform call the result and every variable are appended to the
// file named by $FORMDRV_OUT (default "out" in the working directory), one
// per line as support::ArgScript::record writes it ("I42", "c[text] 4").
// Then the screen line 23 shows "done N" (N the round) so a test can wait
// for it; line 24 is the banner's.
// With -w the driver first waits for one byte, without flushing, so a test
// sees what putform itself flushed.
#include "form/form_priv.h"
#include "tests/support/argscript.h"

#include <poll.h>
#include <termcap.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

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

void record(int round, int result, const support::ArgScript &args)
{
    FILE *fp = out_file();
    fprintf(fp, "round=%d\nresult=%d\n", round, result);
    for (size_t i = 0; i < args.size(); i++) {
        std::string r = args.record(i);
        if (!r.empty())
            fprintf(fp, "%s\n", r.c_str());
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
    fld_t *f = static_cast<fld_t *>(calloc(1, sizeof(fld_t) + fld_bufsize(width)));
    f->row = 3;
    f->col = 2;
    f->fill = ' ';
    f->echo = 1;
    f->required = 1;
    f->width = width;
    f->prec = -1;
    f->type = F_CHOICE;
    f->item_whole = 1;
    memset(f->buf, 'x', static_cast<size_t>(width));
    choice_t *last = nullptr;
    for (size_t k = 0; k < lens.size(); k++) {
        // The text in the node's own allocation, as the library makes them.
        choice_t *c = static_cast<choice_t *>(calloc(1, sizeof(choice_t) + static_cast<size_t>(lens[k]) + 1));
        c->text = reinterpret_cast<char *>(c + 1);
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
    fprintf(fp, "buf=[%s]\nitem_whole=%d\n", f->buf, f->item_whole);
    fclose(fp);
    getKchar();
    fldlist_t list{f, f};
    fldrelease(&list);
    return 0;
}

[[noreturn]] void usage()
{
    fputs("usage: formdrv kinds [NOESC] | formdrv [-n N] [-e N] [-m N] [-r N] [-f N] TEMPLATE ARG...\n",
          stderr);
    exit(2);
}

}  // namespace

int main(int argc, char **argv)
{
    setlocale(LC_CTYPE, "");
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

    int noesc = 0, edit = 1, drawmode = 0, rounds = 1, field = 0;
    bool hold = false;
    int opt;
    while ((opt = getopt(argc, argv, "+n:e:m:r:f:w")) != -1) {
        switch (opt) {
        case 'w': hold = true; break;
        case 'n': noesc = atoi(optarg); break;
        case 'e': edit = atoi(optarg); break;
        case 'm': drawmode = atoi(optarg); break;
        case 'r': rounds = atoi(optarg); break;
        case 'f': field = atoi(optarg); break;
        default: usage();
        }
    }
    if (optind >= argc)
        usage();
    const char *tmpl = argv[optind++];

    support::ArgScript args(std::vector<std::string_view>(argv + optind, argv + argc));
    if (!args.ok())
        usage();

    initform(0);
    for (int round = 1; round <= rounds; round++) {
        int result = putformv_from(field, drawmode, noesc, edit, tmpl, args.cursor());
        if (hold) {
            // Wait for one byte without flushing: what putform left unflushed
            // stays unseen meanwhile. Form mode's reads never wait: poll does.
            char b;
            pollfd in{0, POLLIN, 0};
            if (poll(&in, 1, -1) < 0 || read(0, &b, 1) < 0)
                perror("formdrv: read");
        }
        record(round, result, args);
        done_mark(round);
    }
    return 0;
}

// SPDX-License-Identifier: MIT
// form_bench - shows one synthetic form through putform() so the benchmark
// can measure how the library's cost grows with the size of a form.
//
//   form_bench fields N    N text fields of width 10, edited (TAB moves on)
//   form_bench choice N    one choice list of N items, then a text field
//   form_bench paint KB    a template of about KB kilobytes of positions,
//                          attributes, literal text and fields, painted
//                          only (edit 0): the program ends after the paint
//   form_bench dir PATH    one directory list of the names in PATH, then a
//                          text field
//
// "paint 0" paints an empty template: the start-up cost alone, which the
// benchmark subtracts. The terminal is driven exactly as the fax program
// drives it: initform(0), one putform() call, the exit hook restores.
#include "form/form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t VALUE_SIZE = 64;   // room for a width-10 field and more

// Fields sit on a 7 x 21 grid from line 2 to line 22; larger forms wrap
// round and overlap, which costs the painting the same.
std::string field_at(size_t i)
{
    char pos[32];
    snprintf(pos, sizeof pos, "@%zu;%zu;", 2 + (i / 7) % 21, 1 + (i % 7) * 11);
    return std::string(pos) + "^R%10s~R";
}

std::string fields_template(size_t n)
{
    std::string t;
    for (size_t i = 0; i < n; i++)
        t += field_at(i);
    return t;
}

std::string choice_template(size_t n)
{
    std::string t = "@3;5;^*Pick~* ^R%[";
    for (size_t i = 0; i < n; i++) {
        char item[32];
        snprintf(item, sizeof item, "%sI%04zu", i ? "," : "", i + 1);
        t += item;
    }
    return t + "]~R@5;5;^*Text~* ^R%10s~R";
}

std::string dir_template(const std::string &path)
{
    return "@3;5;^*Pick~* ^R%{" + path + "}~R@5;5;^*Text~* ^R%10s~R";
}

// One line of a typical form: a position, a bold label, literal text and
// an underlined field; repeated until the template reaches the size.
std::string paint_template(size_t kb, size_t *nfields)
{
    std::string t;
    *nfields = 0;
    for (size_t i = 0; t.size() < kb * 1024; i++) {
        char unit[128];
        snprintf(unit, sizeof unit, "@%zu;3;^*Label %04zu:~* some literal text ^_%%10s~_",
                 3 + i % 20, i % 10000);
        t += unit;
        ++*nfields;
    }
    return t;
}

[[noreturn]] void usage()
{
    fputs("usage: form_bench fields N | choice N | paint KB | dir PATH\n", stderr);
    exit(2);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        usage();
    const std::string what = argv[1];
    char *end = nullptr;
    const unsigned long n = strtoul(argv[2], &end, 10);
    if (what != "dir" && (*end != '\0' || n > 100000))
        usage();

    std::string tmpl;
    size_t ntext = 0;
    int choice_value = 0;
    int edit = 1;
    if (what == "fields") {
        tmpl = fields_template(n);
        ntext = n;
    } else if (what == "choice") {
        tmpl = choice_template(n);
        ntext = 1;
    } else if (what == "dir") {
        tmpl = dir_template(argv[2]);
        ntext = 2;   // the chosen name, then the text field
    } else if (what == "paint") {
        tmpl = paint_template(n, &ntext);
        edit = 0;
    } else {
        usage();
    }

    std::vector<std::unique_ptr<char[]>> values;
    std::vector<form_arg> args;
    if (what == "choice")
        args.emplace_back(&choice_value);
    for (size_t i = 0; i < ntext; i++) {
        values.emplace_back(new char[VALUE_SIZE]());
        form_arg a(values.back().get());
        a.size = VALUE_SIZE;
        args.push_back(a);
    }

    initform(0);
    form_args ap{args.data(), args.size(), 0};
    const int r = putformv(1, 0, edit, tmpl.c_str(), &ap);
    writeterm(fm.cl);
    fflush(stdout);
    uiSetNorm();
    return r < 0 ? 0 : r;
}

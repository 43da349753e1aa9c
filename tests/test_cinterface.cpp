// SPDX-License-Identifier: MIT
// The public header as C and C++ programs meet it: it compiles as C99, C11
// and C++17 to C++23, alone or with <curses.h> before or after it; it
// defines no macro outside its FORM_ prefix; the C argument macros refuse
// an argument of the wrong type and a plain pointer where a char array's
// size is taken; the C form_arg has the C++ layout; and a C program drives
// a form through putforma() on a terminal, the library refusing a field
// wider than the array the macro sized. The library also goes into a
// shared object (it is built position-independent), and C++'s putform()
// sees a char array's size as putforma() does.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "form/form.h"
#include "rig/rig.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace {

using support::quote;

// A scratch directory of the test's own, removed with everything in it.
struct Scratch : support::WorkDir {
    Scratch() : support::WorkDir("vorn-cif") {}
};

rig::Result sh(const std::string &cmd)
{
    rig::Options o;
    o.argv = {"/bin/sh", "-c", cmd};
    o.term = "";
    return rig::run_plain(o, {}, 120000);
}

const std::string CXX = VORN_CXX;
const std::string SAN = VORN_SANITIZED ? " -fsanitize=address,undefined" : "";

// Compiles `code` (C when lang is "c", else C++) against the tree's header.
const std::string STRICT = " -pedantic-errors -Wall -Wextra -Werror";

rig::Result compile(const Scratch &s, const std::string &lang, const std::string &std, const std::string &code,
                    const std::string &flags = STRICT)
{
    std::string src = s / (lang == "c" ? "t.c" : "t.cpp");
    support::write_file(src, code);
    std::string cc = lang == "c" ? std::string("cc") : CXX;
    return sh(cc + " -std=" + std + flags + " -I" + quote(rig::source_dir()) + " -c " + quote(src) + " -o " +
              quote(s / "t.o"));
}

// Compiles and links a C program against the build's library, the way a
// C program must link it (every library listed, no C++ driver).
rig::Result build_c(const Scratch &s, const std::string &code, const std::string &out)
{
    support::write_file(s / "p.c", code);
    return sh("cc -std=c99 -pedantic-errors -Wall -Wextra -Werror" + SAN + " -I" + quote(rig::source_dir()) + " " +
              quote(s / "p.c") + " " + quote(rig::bin_dir() + "/libvornform.a") + " -ltinfo -lstdc++ -lm -o " +
              quote(out));
}

}  // namespace

// Every language level, with and without curses on either side: the
// header's names sit beside curses' own (A_BOLD, KEY_UP, bool, ...).
TEST(PublicHeader, CompilesAsCAndCxxBesideCurses)
{
    NEED_TOOL("cc");
    struct Lang {
        const char *lang, *std;
    };
    const Lang langs[] = {{"c", "c99"}, {"c", "c11"}, {"c", "c17"},
                          {"c++", "c++17"}, {"c++", "c++20"}, {"c++", "c++23"}};
    const char *orders[][2] = {{"", ""}, {"#include <curses.h>\n", ""}, {"", "#include <curses.h>\n"}};
    const std::string use_c =
        "int main(void)\n{\n"
        "    char name[8] = \"\";\n    int n = A_BOLD | FORM_A_BOLD | FORM_A_REVERSE, k = FORM_K_UP;\n"
        "    form_arg a[] = {FORM_CHARS(name), FORM_INT_P(&n)};\n"
        "    initform(FORM_NOSIG);\n    (void)k;\n"
        "    return putforma(0, 0, 0, \"%5s%d\", a, FORM_NARGS(a));\n}\n";
    const std::string use_cxx =
        "int main()\n{\n"
        "    char name[8] = \"\";\n    int n = FORM_A_BOLD | FORM_A_REVERSE, k = FORM_K_UP;\n"
        "    initform(FORM_NOSIG);\n    (void)k;\n"
        "    return putform(0, 0, 0, \"%5s%d\", name, &n);\n}\n";
    Scratch s;
    for (const Lang &l : langs)
        for (const auto &o : orders) {
            bool c = std::string(l.lang) == "c";
            bool curses = *o[0] || *o[1];
            std::string code = std::string(o[0]) + "#include <form/form.h>\n" + o[1];
            // A_BOLD only exists with curses; without it the header alone must do.
            std::string body = c ? use_c : use_cxx;
            if (c && !curses)
                body.replace(body.find("A_BOLD | "), 9, "");
            SCOPED_TRACE(std::string(l.std) + (*o[0] ? ", curses first" : *o[1] ? ", curses after" : ", alone"));
            rig::Result r = compile(s, l.lang, l.std, code + body);
            EXPECT_EQ(r.status, 0) << code << r.out << r.err;
        }
}

// The macros the header defines all carry its prefix (FORM_), so none can
// clash with curses or the C library.
TEST(PublicHeader, DefinesOnlyPrefixedMacros)
{
    NEED_TOOL("cc");
    Scratch s;
    for (const char *cc : {"cc -std=c99", "c++ -std=c++17"}) {
        SCOPED_TRACE(cc);
        // The header's own includes, alone: the macros it adds are the difference.
        std::string base = std::string(cc).rfind("cc", 0) == 0 ? "#include <stdbool.h>\n#include <stddef.h>\n"
                                                               : "#include <cstddef>\n";
        support::write_file(s / "base.h", base);
        support::write_file(s / "hdr.h", base + "#include <form/form.h>\n");
        std::string cmd = std::string(cc) + " -I" + quote(rig::source_dir()) + " -dM -E -x " +
                          (std::string(cc).rfind("cc", 0) == 0 ? "c" : "c++") + " ";
        rig::Result a = sh(cmd + quote(s / "base.h") + " | sort");
        rig::Result b = sh(cmd + quote(s / "hdr.h") + " | sort");
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        std::istringstream in(b.out);
        std::string line, stray;
        while (std::getline(in, line)) {
            if (a.out.find(line + "\n") != std::string::npos)
                continue;
            std::string name = line.substr(8, line.find_first_of(" (", 8) - 8);   // after "#define "
            if (name.rfind("FORM_", 0) != 0)
                stray += line + "\n";
        }
        EXPECT_EQ(stray, "") << "macros outside the FORM_ prefix";
    }
}

// Every function the header declares is a name of vornform(3), so it has a
// link page (`man putforma` works) and is described there.
TEST(PublicHeader, EveryFunctionNamedInManualPage)
{
    std::ifstream h(rig::source_dir() + "/form/form.h");
    ASSERT_TRUE(h) << "no form/form.h";
    const std::regex decl(R"(^(extern "C" )?[A-Za-z_][A-Za-z0-9_ ]*[ *]([A-Za-z_][A-Za-z0-9_]*)\()");
    std::set<std::string> functions;
    std::string line;
    while (std::getline(h, line)) {
        std::smatch m;
        if (line.rfind("#", 0) != 0 && std::regex_search(line, m, decl))
            functions.insert(m[2]);
    }
    EXPECT_TRUE(functions.count("putform") && functions.count("initform")) << "the declarations were not found";

    std::string man = support::read_file(rig::source_dir() + "/man/vornform.3");
    size_t a = man.find("\n.SH NAME\n"), b = man.find("\\-", a);
    ASSERT_NE(a, std::string::npos);
    std::set<std::string> names;
    std::string name;
    for (char c : man.substr(a + 10, b - a - 10) + ",") {
        if (c == ',') {
            names.insert(name);
            name.clear();
        } else if (c != ' ' && c != '\n') {
            name += c;
        }
    }
    for (const auto &f : functions)
        EXPECT_TRUE(names.count(f)) << f << " is not in the NAME section of vornform(3)";
    for (const auto &f : functions)
        EXPECT_TRUE(man.find(f + "(") != std::string::npos || man.find(".BR " + f + " ()") != std::string::npos)
            << f << " is not described in vornform(3)";
}

// Every public name of the header stands in vornform(3): each FORM_
// constant and macro, each type and object (the header's own helpers end
// with an underscore), and each member of fm_t in the page's table of
// capabilities. The names are read from the header, so a new one without
// its entry fails here.
TEST(PublicHeader, EveryNameInManualPage)
{
    std::string h = support::read_file(rig::source_dir() + "/form/form.h");
    std::string man = support::read_file(rig::source_dir() + "/man/vornform.3");
    ASSERT_FALSE(h.empty());
    // The page's text without its font changes, with its escaped characters.
    man = std::regex_replace(man, std::regex(R"(\\f(\[[^\]]*\]|\(..|.))"), "");
    man = std::regex_replace(man, std::regex(R"(\\-)"), "-");
    auto search = [](const std::string &in, const std::string &name) {
        return std::regex_search(in, std::regex("(^|[^A-Za-z0-9_])" + name + "($|[^A-Za-z0-9_])"));
    };
    auto all = [&h](const std::string &re) {
        std::set<std::string> out;
        std::regex r(re);
        for (std::sregex_iterator it(h.begin(), h.end(), r), end; it != end; ++it)
            out.insert((*it)[1]);
        return out;
    };
    std::smatch guard;
    ASSERT_TRUE(std::regex_search(h, guard, std::regex(R"(#ifndef (\w+))")));
    std::set<std::string> names = all(R"(\b(FORM_[A-Z0-9_]*[A-Z0-9])\b)");
    names.erase(guard[1]);
    for (const auto &n : all(R"(\bstruct (\w+) \{)"))
        names.insert(n);
    for (const auto &n : all(R"(\bextern [\w ]*?(\w+);)"))
        names.insert(n);
    for (const auto &n : all(R"(\bextern [\w ]*\(\*(\w+)\))"))
        names.insert(n);
    EXPECT_TRUE(names.count("FORM_K_UP") && names.count("fm_t") && names.count("form_fatal_hook"))
        << "the header's names were not found";
    for (const auto &n : names) {
        if (n.back() == '_')
            continue;
        EXPECT_TRUE(search(man, n)) << n << " is not in vornform(3)";
    }

    size_t a = h.find("typedef struct fm_t {"), b = h.find("} fm_t;", a);
    size_t t = man.find(".SS The capability table"), u = man.find("\n.S", t + 1);
    ASSERT_NE(b, std::string::npos) << "fm_t not found in the header";
    ASSERT_NE(u, std::string::npos) << "no capability table in vornform(3)";
    std::string body = std::regex_replace(h.substr(a, b - a), std::regex(R"(/\*.*?\*/)"), "");
    std::string table = man.substr(t, u - t);
    std::regex member(R"([*\s](\w+)\s*[,;\[])");
    size_t members = 0;
    for (std::sregex_iterator it(body.begin(), body.end(), member), end; it != end; ++it, ++members)
        EXPECT_TRUE(search(table, (*it)[1])) << "fm_t member " << (*it)[1] << " is not in vornform(3)'s table";
    EXPECT_GE(members, 31u);
}

// Each C macro takes its own type only; FORM_CHARS takes an array of char,
// never a pointer (whose sizeof would be the pointer's). Each wrong use is
// paired with the right one, which compiles with every warning an error;
// the wrong one fails to compile with no warning option at all, so the
// macros refuse it themselves, not the caller's warning settings, and the
// compiler's message says what is wrong: the static assertion's text from
// C11 on, the bit-field of the same words before. The macros stay
// constant expressions, for a static array as well.
TEST(CInterface, MacrosRefuseWrongArgumentsNamingTheMistake)
{
    NEED_TOOL("cc");
    struct Case {
        const char *good, *bad, *mistake;
    };
    const Case cases[] = {
        {"FORM_CHARS(buf)", "FORM_CHARS(ptr)", "FORM_CHARS needs a char array, not a pointer"},
        {"FORM_CHARS(buf)", "FORM_CHARS(cptr)", "FORM_CHARS needs a char array, not a pointer"},
        {"FORM_CHARS(buf)", "FORM_CHARS(cbuf)", "FORM_CHARS needs an array of char"},
        {"FORM_INT_P(&i)", "FORM_INT_P(&l)", "FORM_INT_P needs a pointer to int"},
        {"FORM_LONG_P(&l)", "FORM_LONG_P(&i)", "FORM_LONG_P needs a pointer to long"},
        {"FORM_UINT_P(&u)", "FORM_UINT_P(&i)", "FORM_UINT_P needs a pointer to unsigned"},
        {"FORM_FLOAT_P(&f)", "FORM_FLOAT_P(&d)", "FORM_FLOAT_P needs a pointer to float"},
        {"FORM_DOUBLE_P(&d)", "FORM_DOUBLE_P(&f)", "FORM_DOUBLE_P needs a pointer to double"},
        {"FORM_INT(i)", "FORM_INT(&i)", "FORM_INT needs an int value"},
        {"FORM_INT('c')", "FORM_INT(l)", "FORM_INT needs an int value"},
        {"FORM_DOUBLE(i)", "FORM_DOUBLE(ptr)", "FORM_DOUBLE needs a number"},
        {"FORM_STR(cptr)", "FORM_STR(&i)", "FORM_STR needs a string"},
        {"FORM_STR(\"lit\")", "FORM_STR(i)", "FORM_STR needs a string"},
    };
    Scratch s;
    for (const char *std : {"c99", "c11", "c17"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(std) + ": " + c.bad);
            // Before C11 the words are the name of the bit-field.
            std::string named = c.mistake;
            if (std == std::string("c99"))
                named = std::regex_replace(std::regex_replace(named, std::regex(","), ""), std::regex(" "), "_");
            for (bool good : {true, false}) {
                std::string code = "#include <form/form.h>\n"
                                   "int main(void)\n{\n"
                                   "    char buf[16] = \"\", *ptr = buf;\n    const char *cptr = \"x\";\n"
                                   "    const char cbuf[4] = \"abc\";\n"
                                   "    static char sbuf[8];\n"
                                   "    static const form_arg fixed[] = {FORM_CHARS(sbuf), FORM_INT(3), FORM_STR(\"s\")};\n"
                                   "    int i = 0; long l = 0; unsigned u = 0; float f = 0; double d = 0;\n"
                                   "    form_arg a[] = {" +
                                   std::string(good ? c.good : c.bad) +
                                   "};\n"
                                   "    (void)ptr; (void)cptr; (void)cbuf; (void)i; (void)l; (void)u; (void)f; (void)d; (void)fixed;\n"
                                   "    return putforma(0, 0, 0, \"\", a, FORM_NARGS(a));\n}\n";
                rig::Result r = compile(s, "c", std, code, good ? STRICT : "");
                if (good) {
                    EXPECT_EQ(r.status, 0) << c.good << "\n" << r.err;
                } else {
                    EXPECT_NE(r.status, 0) << c.bad << " compiled";
                    EXPECT_NE(r.err.find(named), std::string::npos) << "not named: " << named << "\n" << r.err;
                }
            }
        }
    }
}

// The array a C program builds is the array the C++ putform() builds: the
// same size and the same offsets, and the same kind numbers.
TEST(CInterface, ArgumentLayoutIsTheCxxOne)
{
    NEED_TOOL("cc");
    Scratch s;
    rig::Result b = build_c(s,
                            "#include <form/form.h>\n#include <stddef.h>\n#include <stdio.h>\n"
                            "int main(void)\n{\n"
                            "    char buf[9];\n    form_arg a[] = {FORM_CHARS(buf)};\n"
                            "    printf(\"%zu %zu %zu %zu %zu %d %d\\n\", sizeof(form_arg), offsetof(form_arg, kind),\n"
                            "           offsetof(form_arg, u), offsetof(form_arg, size), a[0].size, a[0].kind,\n"
                            "           FORM_ARG_CSTR);\n"
                            "    return 0;\n}\n",
                            s / "layout");
    ASSERT_EQ(b.status, 0) << b.err;
    rig::Result r = sh(quote(s / "layout"));
    ASSERT_EQ(r.status, 0) << r.err;
    char buf[9];
    form_arg a(buf);
    std::ostringstream want;
    want << sizeof(form_arg) << ' ' << offsetof(form_arg, kind) << ' ' << offsetof(form_arg, i) << ' '
         << offsetof(form_arg, size) << ' ' << a.size << ' ' << static_cast<int>(a.kind) << ' '
         << static_cast<int>(form_arg::CSTR) << '\n';
    EXPECT_EQ(r.out, want.str());
}

// A C program on a terminal: the values typed come back through the array;
// a field wider than the array FORM_CHARS sized, or than the size given to
// FORM_CHARS_N, is refused as a template error (status 255) before
// anything is written into the array; so is a call without an array.
TEST(CInterface, PutformaFillsTheArraysArguments)
{
    NEED_TOOL("cc");
    Scratch s;
    const std::string prog =
        "#include <form/form.h>\n#include <stdio.h>\n#include <string.h>\n"
        "int main(int argc, char **argv)\n{\n"
        "    char name[6] = \"ab\", canary[4] = \"XYZ\";\n    int n = 3;\n    double d = 1.5;\n"
        "    char *heap = name;\n"
        "    form_arg ok[] = {FORM_CHARS(name), FORM_INT_P(&n), FORM_DOUBLE_P(&d), FORM_STR(\"ro\")};\n"
        "    form_arg wide[] = {FORM_CHARS(name)};\n"
        "    form_arg wide_n[] = {FORM_CHARS_N(heap, 3)};\n"
        "    initform(0);\n"
        "    int r;\n"
        "    if (argc > 1 && strcmp(argv[1], \"wide\") == 0)\n"
        "        r = putforma(1, 0, 1, \"@3;3;%*8s\", wide, FORM_NARGS(wide));\n"
        "    else if (argc > 1 && strcmp(argv[1], \"none\") == 0)\n"
        "        r = putforma(1, 0, 1, \"@3;1;N %5d\", NULL, 0);\n"
        "    else if (argc > 1)\n"
        "        r = putforma(1, 0, 1, \"@3;3;%*4s\", wide_n, FORM_NARGS(wide_n));\n"
        "    else\n"
        "        r = putforma(1, 0, 1, \"@3;3;Name %*5s@4;3;N %*3d@5;3;D %*6.2F@6;3;%#s\", ok, FORM_NARGS(ok));\n"
        "    writeterm(fm.cl);\n    fflush(stdout);\n    uiSetNorm();\n"
        "    printf(\"r=%d name=[%s] n=%d d=%.2f canary=%s\\n\", r, name, n, d, canary);\n"
        "    return 0;\n}\n";
    rig::Result b = build_c(s, prog, s / "cform");
    ASSERT_EQ(b.status, 0) << b.err;

    {
        rig::Options o;
        o.argv = {s / "cform"};
        o.term = "xterm";
        rig::Pty p(o);
        ASSERT_TRUE(p.wait_text("Name ab")) << p.screen();
        ASSERT_TRUE(p.wait_text("ro")) << p.screen();
        ASSERT_TRUE(p.wait_idle());
        p.type("\x15xyzw\t");      // ^U, then a new name
        p.type("\x15" "42\t");     // N
        p.type("\x15" "2.25\r");   // D, accept
        ASSERT_EQ(p.wait_exit(), 0) << p.screen();
        EXPECT_NE(p.screen().find("r=0 name=[xyzw ] n=42 d=2.25 canary=XYZ"), std::string::npos) << p.screen();
    }
    // No argument array at all: the first field finds no pointer.
    for (auto [mode, says] : {std::pair{"wide", "form argument error: char array of"},
                              std::pair{"wide-n", "form argument error: char array of"},
                              std::pair{"none", "form argument error: missing a pointer to int for: %5d"}}) {
        SCOPED_TRACE(mode);
        rig::Options o;
        o.argv = {s / "cform", mode};
        o.term = "xterm";
        rig::Pty p(o);
        EXPECT_EQ(p.wait_exit(), 255) << p.screen();
        EXPECT_NE(p.screen().find(says), std::string::npos) << p.screen();
        EXPECT_EQ(p.screen().find("canary="), std::string::npos) << "the form went on: " << p.screen();
    }
}

// C++'s putform() sees a char array's size as well (the array, not a
// pointer to it, is what the call hands over): a field wider than the
// array is refused; a plain pointer's size is unknown and not checked.
TEST(CxxInterface, PutformSeesCharArraySize)
{
    Scratch s;
    support::write_file(s / "p.cpp",
          "#include <form/form.h>\n#include <cstdio>\n#include <cstring>\n"
          "int main(int argc, char **argv)\n{\n"
          "    char name[6] = \"ab\";\n    char big[16] = \"ab\";\n    char *p = big;\n"
          "    initform(0);\n"
          "    int r = argc > 1 && strcmp(argv[1], \"pointer\") == 0 ? putform(1, 0, 0, \"@3;3;%*8s\", p)\n"
          "                                                       : putform(1, 0, 0, \"@3;3;%*8s\", name);\n"
          "    uiSetNorm();\n    printf(\"r=%d\\n\", r);\n    return 0;\n}\n");
    rig::Result b = sh(CXX + " -std=c++17" + STRICT + SAN + " -I" + quote(rig::source_dir()) + " " +
                       quote(s / "p.cpp") + " " + quote(rig::bin_dir() + "/libvornform.a") + " -ltinfo -o " +
                       quote(s / "cxxform"));
    ASSERT_EQ(b.status, 0) << b.err;
    struct Case {
        const char *arg;
        int status;
        const char *shows;
    };
    const Case cases[] = {
        {"array", 255, "form argument error: char array of 6 bytes, field needs 9, for: %*8s"},
        {"pointer", 0, "r=0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arg);
        rig::Options o;
        o.argv = {s / "cxxform", c.arg};
        o.term = "xterm";
        rig::Pty p(o);
        EXPECT_EQ(p.wait_exit(), c.status) << p.screen();
        EXPECT_NE(p.screen().find(c.shows), std::string::npos) << p.screen();
    }
}

// Built position-independent: the whole static library links into a shared
// object.
TEST(Library, GoesIntoSharedObject)
{
    Scratch s;
    rig::Result r = sh(CXX + SAN + " -shared -o " + quote(s / "libwhole.so") + " -Wl,--whole-archive " +
                       quote(rig::bin_dir() + "/libvornform.a") + " -Wl,--no-whole-archive -ltinfo");
    EXPECT_EQ(r.status, 0) << r.err;
}

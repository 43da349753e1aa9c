// SPDX-License-Identifier: MIT
// The program and the forms library need no C++ run time and no maths
// library: vorn loads the terminal library and libc alone, and a C program
// links every member of the library with the C compiler driver and the
// terminal library, nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/shell.h"

namespace {

using support::quote;

struct Shell {
    int status = -1;
    std::string out;
};

// Runs a shell command, standard error joined to standard output.
Shell sh(const std::string &cmd)
{
    Shell r;
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The shared objects a program or library records as needed (DT_NEEDED).
std::vector<std::string> needed(const std::string &file, std::string *log)
{
    const Shell r = sh(quote(LINKAGE_READELF) + " -d " + quote(file));
    *log = r.out;
    std::vector<std::string> libs;
    const std::string tag = "Shared library: [";
    for (size_t at = r.out.find(tag); at != std::string::npos; at = r.out.find(tag, at)) {
        at += tag.size();
        libs.push_back(r.out.substr(at, r.out.find(']', at) - at));
    }
    return libs;
}

// libstdc++, libgcc_s and libm, under any version suffix.
bool unwanted(const std::string &lib)
{
    for (const char *stem : {"libstdc++.", "libgcc_s.", "libm."})
        if (lib.compare(0, strlen(stem), stem) == 0)
            return true;
    return false;
}

#define NEED_PLAIN_BUILD()                                                                 \
    do {                                                                                   \
        if (LINKAGE_SANITIZED)                                                             \
            GTEST_SKIP() << "sanitizer build: its run time needs the C++ and maths libraries"; \
        if (!*LINKAGE_READELF)                                                             \
            GTEST_SKIP() << "readelf is not installed (binutils)";                         \
    } while (0)

TEST(Linkage, ProgramLoadsOnlyTheTerminalLibraryAndLibc)
{
    NEED_PLAIN_BUILD();
    std::string log;
    const std::vector<std::string> libs = needed(LINKAGE_PROGRAM, &log);
    ASSERT_FALSE(libs.empty()) << log;
    for (const std::string &lib : libs)
        EXPECT_FALSE(unwanted(lib)) << "vorn needs " << lib;
}

// --whole-archive takes every member, whether this program calls it or not,
// so a member that refers to the C++ run time or to libm fails the link (or,
// for the unwinder that cc links as needed, shows in the program's list).
TEST(Linkage, CProgramLinksEveryLibraryMemberWithCcAlone)
{
    NEED_PLAIN_BUILD();
    if (!*LINKAGE_CC)
        GTEST_SKIP() << "no C compiler driver (cc) is installed";
    char tmpl[] = "/tmp/vorn-linkage-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string src = dir + "/prog.c", prog = dir + "/prog";
    FILE *f = fopen(src.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("#include <form/form.h>\n"
          "int main(void)\n"
          "{\n"
          "    initform(0);\n"
          "    uiSetNorm();\n"
          "    return 0;\n"
          "}\n",
          f);
    fclose(f);

    const Shell linked = sh(quote(LINKAGE_CC) + " -std=c99 -Wall -Werror -I" + quote(LINKAGE_INCLUDE) + " -o " +
                        quote(prog) + " " + quote(src) + " -Wl,--whole-archive " + quote(LINKAGE_ARCHIVE) +
                        " -Wl,--no-whole-archive " + quote(LINKAGE_TINFO));
    const Shell undef = sh(quote(LINKAGE_NM) + " -u " + quote(LINKAGE_ARCHIVE) +
                         " | grep -E ' U (_Z[nd]|_ZSt|_ZTV|_ZTI|__cxa_|__gxx_|_Unwind_)|"
                         " U (pow|exp|log|trunc|floor|ceil|round|fmod|sqrt)f?$'");
    EXPECT_EQ(linked.status, 0) << linked.out << "\nrun-time symbols the library refers to:\n"
                              << undef.out;
    if (linked.status == 0) {
        std::string log;
        const std::vector<std::string> libs = needed(prog, &log);
        EXPECT_FALSE(libs.empty()) << log;
        for (const std::string &lib : libs)
            EXPECT_FALSE(unwanted(lib)) << "the C program needs " << lib << "\n" << undef.out;
    }
    sh("rm -rf " + quote(dir));
}

// A program's own names never meet the library's: its internals are C++
// names in a namespace of its own, so a C or C++ program may define
// functions and objects under the same plain names (with the signatures
// the internals have) and link every member of the library beside them.
TEST(Linkage, ProgramsKeepNamesTheLibraryUsesInside)
{
    NEED_PLAIN_BUILD();
    char tmpl[] = "/tmp/vorn-linkage-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const char *c_src =
        "#include <stddef.h>\n"
        "#include <form/form.h>\n"
        "void move_to(int row, int col) { (void)row; (void)col; }\n"
        "int fm_caps(void) { return 1; }\n"
        "size_t fm_ncaps = 2;\n"
        "int listlen(const char *p) { return p != 0; }\n"
        "double pow_ten(int n) { return n; }\n"
        "char *to_caps(char *s) { return s; }\n"
        "void blankpad(char *s, int n) { (void)s; (void)n; }\n"
        "int is_list(int type) { return type; }\n"
        "int frm_read_int(const char *s, long long *out) { (void)s; *out = 0; return 1; }\n"
        "int main(void) { move_to(1, 1); return fm_caps() + (int)fm_ncaps + is_list(0) == 3 ? 0 : 1; }\n";
    const char *cxx_src =
        "#include <cstddef>\n"
        "#include <form/form.h>\n"
        "void move_to(int row, int col) { (void)row; (void)col; }\n"
        "extern \"C\" int fm_caps(void) { return 1; }\n"
        "extern \"C\" { size_t fm_ncaps = 2; }\n"
        "int listlen(const char *p) { return p != nullptr; }\n"
        "double pow_ten(int n) { return n; }\n"
        "char *to_caps(char *s) { return s; }\n"
        "void blankpad(char *s, int n) { (void)s; (void)n; }\n"
        "bool is_list(int type) { return type != 0; }\n"
        "bool frm_read_int(const char *s, long long *out) { (void)s; *out = 0; return true; }\n"
        "int main() { move_to(1, 1); return fm_caps() + int(fm_ncaps) == 3 && !is_list(0) ? 0 : 1; }\n";
    struct Lang {
        const char *what, *file, *src, *driver, *std;
    } langs[] = {
        {"C", "prog.c", c_src, LINKAGE_CC, "-std=c99"},
        {"C++", "prog.cpp", cxx_src, LINKAGE_CXX, "-std=c++17"},
    };
    for (const Lang &l : langs) {
        SCOPED_TRACE(l.what);
        if (!*l.driver) {
            ADD_FAILURE() << "no compiler driver for " << l.what;
            continue;
        }
        const std::string src = dir + "/" + l.file, prog = dir + "/prog";
        FILE *f = fopen(src.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(l.src, f);
        fclose(f);
        const Shell linked = sh(quote(l.driver) + " " + l.std + " -Wall -Werror -I" + quote(LINKAGE_INCLUDE) +
                                " -o " + quote(prog) + " " + quote(src) + " -Wl,--whole-archive " +
                                quote(LINKAGE_ARCHIVE) + " -Wl,--no-whole-archive " + quote(LINKAGE_TINFO));
        EXPECT_EQ(linked.status, 0) << linked.out;
        if (linked.status == 0) {
            EXPECT_EQ(sh(quote(prog)).status, 0) << "the program's own definitions were not the ones called";
        }
    }
    sh("rm -rf " + quote(dir));
}

}  // namespace

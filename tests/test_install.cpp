// SPDX-License-Identifier: MIT
// The installed system as a user and a programmer meet it: `cmake --install`
// into a prefix and under DESTDIR, an install that cannot write its prefix,
// and the example program built against the installed library through
// pkg-config and driven on a terminal. The Debian packages have tests of
// their own (test_package.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "rig/rig.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace {

using support::quote;

// A scratch directory of the test's own, removed with everything in it.
struct Scratch : support::WorkDir {
    Scratch() : support::WorkDir("vorn-install") {}
};

// Runs a shell command line without a terminal, in the rig's controlled
// environment plus `env`.
rig::Result sh(const std::string &cmd, const std::map<std::string, std::string> &env = {},
               const std::string &cwd = "")
{
    rig::Options o;
    o.argv = {"/bin/sh", "-c", cmd};
    o.term = "";
    o.env = env;
    o.cwd = cwd;
    return rig::run_plain(o);
}

bool is_file(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

std::string install_cmd(const std::string &prefix)
{
    return std::string(VORN_CMAKE) + " --install " + quote(rig::bin_dir()) + " --prefix " + quote(prefix);
}

// The files an install puts under its prefix, and the ncurses form library
// names it must leave alone.
const std::string LIB = VORN_LIBDIR, INC = VORN_INCLUDEDIR, MAN = VORN_MANDIR, BIN = VORN_BINDIR;
const std::vector<std::string> installed = {
    BIN + "/vorn",
    LIB + "/libvornform.a",
    LIB + "/pkgconfig/vornform.pc",
    LIB + "/cmake/vornform/vornformConfig.cmake",
    LIB + "/cmake/vornform/vornformConfigVersion.cmake",
    INC + "/form/form.h",
    MAN + "/man1/vorn.1",
    MAN + "/man3/vornform.3",
    MAN + "/man3/putform.3",     // a link page
    MAN + "/man3/putforma.3",
};
const std::vector<std::string> ncurses_names = {
    LIB + "/libform.a", LIB + "/pkgconfig/form.pc", INC + "/form.h",
    MAN + "/man3/form.3x", MAN + "/man3/form.3",
};


// Fills in the examples' form (the same in C and C++) on a terminal in a
// UTF-8 locale: it shows, takes a name that is not ASCII, refuses a value
// out of range, and the program prints what was accepted.
void drive_example_form(const std::string &program, const std::string &docs)
{
    rig::Options o;
    o.argv = {program};
    o.term = "xterm";
    o.env["LC_ALL"] = "C.UTF-8";
    o.cwd = docs;
    rig::Pty p(o);
    ASSERT_TRUE(p.wait_text("Forms library example")) << p.screen();
    ASSERT_TRUE(p.wait_text("Version 1.0, build   7")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    p.type("Zoë\t");          // Name, over the preset Ann
    p.type("1234\t");         // PIN, hidden
    p.type("25\t");           // Copies: above the maximum of 20
    ASSERT_TRUE(p.wait_row(0, "Value must be at most 20")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    p.type("12\t\t\t\t");     // Copies; Pages, Weight, Rate kept
    p.type("00ff00\t");       // Colour
    p.type("h\t");            // Priority: HIGH
    p.type("s\t");            // Quality: STANDARD
    p.type("r");              // Document: report
    ASSERT_TRUE(p.wait_text("[report]")) << p.screen();
    EXPECT_EQ(p.screen().find("1234"), std::string::npos) << "the hidden field showed its text";
    p.type("\r");
    EXPECT_TRUE(p.wait_text("Document: ")) << p.screen();
    ASSERT_EQ(p.wait_exit(), 0) << p.screen();
    const char *lines[] = {
        "Name: Zoë", "PIN: 4 characters", "Copies: 12", "Pages: 10", "Weight: 2.50",
        "Rate: 0.2500", "Colour: 00FF00", "Priority: High", "Quality: STANDARD",
        "Document: report.txt",
    };
    for (const char *l : lines)
        EXPECT_NE(p.screen().find(l), std::string::npos) << l << "\n" << p.screen();
}

// A working directory whose .txt files the Document field lists.
std::string make_docs(const Scratch &s)
{
    sh("mkdir " + quote(s / "docs"));
    support::write_file(s / "docs/report.txt", "r\n");
    support::write_file(s / "docs/notes.txt", "n\n");
    support::write_file(s / "docs/other.ps", "o\n");
    return s / "docs";
}

}  // namespace

// DESTDIR staging puts every file below the staging root at the prefix, and
// the pkg-config file names the prefix, not the staging root.
TEST(Install, DestdirStagingHonoursPrefix)
{
    Scratch s;
    const std::string prefix = "/opt/vorn-install-test";
    rig::Result r = sh(install_cmd(prefix), {{"DESTDIR", s / "stage"}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const auto &f : installed)
        EXPECT_TRUE(is_file(s / "stage" + prefix + "/" + f)) << f;
    for (const auto &f : ncurses_names)
        EXPECT_FALSE(exists(s / "stage" + prefix + "/" + f)) << f;
    EXPECT_FALSE(exists(prefix)) << "the install wrote outside DESTDIR";
    EXPECT_EQ(access((s / "stage" + prefix + "/" + BIN + "/vorn").c_str(), X_OK), 0);

    std::string pc = support::read_file(s / "stage" + prefix + "/" + LIB + "/pkgconfig/vornform.pc");
    EXPECT_NE(pc.find("prefix=" + prefix + "\n"), std::string::npos) << pc;
    EXPECT_EQ(pc.find(s.str()), std::string::npos) << "staging root leaked into the .pc:\n" << pc;
}

// The pkg-config file gives a link line that works without --static: the
// library is static only, so the terminal library must be on Libs.
TEST(Install, PkgConfigGivesCompleteLinkLine)
{
    NEED_TOOL("pkg-config");
    Scratch s;
    rig::Result r = sh(install_cmd(s / "usr"));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::map<std::string, std::string> env{{"PKG_CONFIG_PATH", s / "usr/" + LIB + "/pkgconfig"}};
    rig::Result libs = sh("pkg-config --libs vornform", env);
    ASSERT_EQ(libs.status, 0) << libs.err;
    EXPECT_NE(libs.out.find("-lvornform"), std::string::npos) << libs.out;
    EXPECT_NE(libs.out.find("-ltinfo"), std::string::npos) << libs.out;
    rig::Result cflags = sh("pkg-config --cflags vornform", env);
    ASSERT_EQ(cflags.status, 0) << cflags.err;
    EXPECT_NE(cflags.out.find("-I" + s.str() + "/usr/" + INC), std::string::npos) << cflags.out;
}

// A prefix that cannot be written fails with the installer's message and a
// non-zero status, also when part of the install already went in. Root
// ignores permission bits, so the obstacle is a regular file where a
// directory must be made.
TEST(Install, UnwritablePrefixFails)
{
    struct Case {
        const char *name;
        const char *blocker;   // made a regular file, relative to the scratch dir
        const char *prefix;    // relative to the scratch dir
        const char *dir;       // the directory the message names
    };
    const Case cases[] = {
        {"prefix below a file", "file", "file/prefix", "file/prefix"},
        {"share is a file", "p2/share", "p2", "p2/share"},
        {"include/form is a file", "p3/include/form", "p3", "p3/include/form"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        std::string blocker = s / c.blocker;
        sh("mkdir -p " + quote(blocker.substr(0, blocker.rfind('/'))));
        support::write_file(blocker, "not a directory\n");
        rig::Result r = sh(install_cmd(s / c.prefix));
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_NE(r.err.find("CMake Error"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(s / c.dir), std::string::npos) << r.err;
        EXPECT_TRUE(is_file(blocker)) << "the obstacle was replaced";
    }
}


// The example programs, C++ and C, built with their Makefile against the
// installed library through pkg-config (nothing but its flags: the C link
// gets every library it needs from it), fill in the same form.
TEST(Example, BuildsAgainstInstalledLibraryAndRuns)
{
    NEED_TOOL("pkg-config");
    NEED_TOOL("make");
    NEED_TOOL("cc");
    Scratch s;
    rig::Result r = sh(install_cmd(s / "prefix"));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string flags = "-O1 -Wall -Wextra -Werror";
    if (VORN_SANITIZED)   // the installed library is instrumented too
        flags += " -fsanitize=address,undefined";
    rig::Result b = sh("make --no-print-directory -C " + quote(rig::source_dir() + "/examples") +
                           " BUILDDIR=" + quote(s.str()) + " CXX=" + quote(VORN_CXX) + " CC=cc" +
                           " CXXFLAGS=" + quote(flags) + " CFLAGS=" + quote(flags + " -pedantic-errors") +
                           " LDFLAGS=" + quote(VORN_SANITIZED ? "-fsanitize=address,undefined" : ""),
                       {{"PKG_CONFIG_PATH", s / "prefix/" + LIB + "/pkgconfig"}});
    ASSERT_EQ(b.status, 0) << b.out << b.err;

    std::string docs = make_docs(s);
    for (const char *program : {"example", "example-c"}) {
        SCOPED_TRACE(program);
        drive_example_form(s / program, docs);
    }
}

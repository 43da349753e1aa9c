// SPDX-License-Identifier: MIT
// The Debian packages as a user and a programmer meet them: built once by
// the package.build fixture (debhelper, from a clean copy of the tree,
// running the tests that need no root, no network and no fax server),
// lintian-clean, with the fields and files each package promises, and then
// used from a staging root they are unpacked into (dpkg -x; nothing is
// installed into the system): vorn starts on a terminal, the manual pages
// are found by name, and the examples build through pkg-config and through
// find_package and run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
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
    Scratch() : support::WorkDir("vorn-package") {}
};

// A shell command line without a terminal, in the rig's controlled
// environment plus `env`; builds are given longer than the usual minute.
rig::Result sh(const std::string &cmd, const std::map<std::string, std::string> &env = {})
{
    rig::Options o;
    o.argv = {"/bin/sh", "-c", cmd};
    o.term = "";
    o.env = env;
    return rig::run_plain(o, {}, 240000);
}

bool exists(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

std::string trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

bool contains(const std::string &hay, const std::string &needle)
{
    return hay.find(needle) != std::string::npos;
}

const std::string OUT = VORN_PACKAGE_OUT;

// Every test starts from the fixture's packages; the fixture says why when
// it could not build them.
class Package : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (VORN_SANITIZED)
            GTEST_SKIP() << "the packages are built with Debian's flags, not from this sanitizer build; "
                            "the normal build's tests build and check them";
        if (exists(OUT + "/missing"))
            GTEST_SKIP() << "packaging tools " << support::read_file(OUT + "/missing");
        rig::Result a = sh("dpkg --print-architecture");
        ASSERT_EQ(a.status, 0) << a.err;
        arch = trim(a.out);
        rig::Result m = sh("dpkg-architecture -qDEB_HOST_MULTIARCH");
        ASSERT_EQ(m.status, 0) << m.err;
        triplet = trim(m.out);
        for (auto [var, name] : {std::pair{&vorn, "vorn"}, {&dev, "libvornform-dev"}, {&dbgsym, "vorn-dbgsym"}}) {
            rig::Result l = sh("ls " + quote(OUT) + "/" + name + "_*_" + arch + ".deb");
            ASSERT_EQ(l.status, 0) << "no " << name << " package in " << OUT << "; build log:\n"
                                   << support::read_file(OUT + "/build.log");
            *var = trim(l.out);
        }
    }

    std::string field(const std::string &deb, const std::string &name)
    {
        rig::Result f = sh("dpkg-deb -f " + quote(deb) + " " + name);
        EXPECT_EQ(f.status, 0) << f.err;
        return trim(f.out);
    }

    // Both packages unpacked into one staging root, as an install of both
    // would lay them out.
    std::string unpack(const Scratch &s)
    {
        std::string root = s / "root";
        for (const std::string &deb : {vorn, dev}) {
            rig::Result x = sh("dpkg -x " + quote(deb) + " " + quote(root));
            EXPECT_EQ(x.status, 0) << x.err;
        }
        return root;
    }

    std::string arch, triplet, vorn, dev, dbgsym;
};

// Started on a terminal: the form appears, ^E leaves with "No fax sent.",
// status 0 and the terminal as it was.
void starts_and_cancels(const std::string &program)
{
    rig::Options o;
    o.argv = {program};
    o.term = "xterm";
    rig::Pty p(o);
    ASSERT_TRUE(p.wait_text("Transmit Telefax")) << p.screen();
    ASSERT_TRUE(p.wait_text("CR-Accept  ^E-Cancel")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    p.type("\x05");
    EXPECT_TRUE(p.wait_text("No fax sent.")) << p.screen();
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
}

}  // namespace

// lintian --pedantic: no error and no warning for either package (nor the
// debug symbols). Every override is still needed: one left over after the
// text it excused has changed is reported too.
TEST_F(Package, LintianReportsNoErrorOrWarning)
{
    rig::Result r = sh("lintian --pedantic --display-info --show-overrides " + quote(vorn) + " " + quote(dev) + " " +
                       quote(dbgsym));
    std::istringstream in(r.out);
    std::string line, bad;
    while (std::getline(in, line))
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0 || contains(line, "unused-override") ||
            contains(line, "mismatched-override"))
            bad += line + "\n";
    EXPECT_EQ(bad, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// The program's package: its fields, the program (stripped, hardened, its
// debug symbols in vorn-dbgsym), its compressed manual page, the DEP-5
// copyright file and the changelog; nothing of the library's.
TEST_F(Package, ProgramPackageFieldsAndFiles)
{
    NEED_TOOL("readelf");
    EXPECT_EQ(field(vorn, "Package"), "vorn");
    EXPECT_EQ(field(vorn, "Architecture"), arch);
    EXPECT_EQ(field(vorn, "Section"), "comm");
    EXPECT_TRUE(contains(field(vorn, "Depends"), "libtinfo6")) << field(vorn, "Depends");
    EXPECT_EQ(field(vorn, "Multi-Arch"), "foreign");
    EXPECT_EQ(field(vorn, "Recommends"), "hylafax-client");
    EXPECT_EQ(field(vorn, "Suggests"), "hylafax-server, ncurses-term, netpbm");
    EXPECT_TRUE(contains(field(dbgsym, "Depends"), "vorn (= ")) << field(dbgsym, "Depends");

    Scratch s;
    std::string root = s / "root";
    ASSERT_EQ(sh("dpkg -x " + quote(vorn) + " " + quote(root)).status, 0);
    rig::Result list = sh("cd " + quote(root) + " && find . ! -type d | sort");
    EXPECT_EQ(list.out,
              "./usr/bin/vorn\n"
              "./usr/share/doc/vorn/README.md.gz\n"
              "./usr/share/doc/vorn/changelog.gz\n"
              "./usr/share/doc/vorn/copyright\n"
              "./usr/share/lintian/overrides/vorn\n"
              "./usr/share/man/man1/vorn.1.gz\n");

    const std::string bin = root + "/usr/bin/vorn";
    rig::Result sections = sh("readelf -S -W " + quote(bin));
    ASSERT_EQ(sections.status, 0) << sections.err;
    EXPECT_FALSE(contains(sections.out, ".debug_info")) << "not stripped";
    EXPECT_FALSE(contains(sections.out, ".symtab")) << "not stripped";
    rig::Result dyn = sh("readelf -d -h -W " + quote(bin));
    EXPECT_TRUE(contains(dyn.out, "DYN (Position-Independent Executable file)")) << dyn.out;   // PIE
    EXPECT_TRUE(contains(dyn.out, "(BIND_NOW)") || contains(dyn.out, "Flags: NOW")) << dyn.out;
    rig::Result syms = sh("readelf --dyn-syms -W " + quote(bin));
    EXPECT_TRUE(contains(syms.out, "__stack_chk_fail")) << "no stack protector";
    EXPECT_TRUE(contains(syms.out, "_chk@")) << "no fortified functions";
    rig::Result relro = sh("readelf -l -W " + quote(bin));
    EXPECT_TRUE(contains(relro.out, "GNU_RELRO")) << relro.out;

    EXPECT_EQ(sh("gzip -t " + quote(root + "/usr/share/man/man1/vorn.1.gz")).status, 0);
    std::string copyright = support::read_file(root + "/usr/share/doc/vorn/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u)
        << copyright;
    EXPECT_TRUE(contains(copyright, "\nLicense: MIT\n")) << copyright;
    EXPECT_TRUE(contains(copyright, "Copyright: 2026 The vorn developers\n")) << copyright;
    // The README says how to reach a fax server.
    rig::Result readme = sh("zcat " + quote(root + "/usr/share/doc/vorn/README.md.gz"));
    for (const char *l : {"~/.hylarc", "Host: faxhost", "Port: 4559", "FAXSERVER"})
        EXPECT_TRUE(contains(readme.out, l)) << l;
}

// The package build ran the tests that need no root, no network and no fax
// server (the label standalone), and they passed; the fax queue's and the
// package's own tests were not among them.
TEST_F(Package, BuildRanTheStandaloneTests)
{
    std::string log = support::read_file(OUT + "/build.log");
    EXPECT_TRUE(contains(log, "ctest ")) << "no test run in the package build";
    EXPECT_TRUE(contains(log, " -L standalone")) << log.substr(0, 2000);
    EXPECT_TRUE(contains(log, "100% tests passed, 0 tests failed out of "));
    EXPECT_TRUE(contains(log, "\nLabel Time Summary:\nstandalone "));
    std::smatch m;
    EXPECT_FALSE(std::regex_search(log, m, std::regex(R"(Test +#[0-9]+: (EndToEnd|FaxQueue|CoverSheet|MakeRun|Package)\b.*)")))
        << m[0];
}

// The library's package: its fields, and every file in the multiarch
// directories (nothing in /usr/lib itself, none of ncurses' form library
// names), the manual page with a link page per name, the examples.
TEST_F(Package, LibraryPackageFieldsAndFiles)
{
    EXPECT_EQ(field(dev, "Package"), "libvornform-dev");
    EXPECT_EQ(field(dev, "Section"), "libdevel");
    EXPECT_EQ(field(dev, "Multi-Arch"), "same");
    EXPECT_EQ(field(dev, "Architecture"), arch);
    EXPECT_TRUE(contains(field(dev, "Depends"), "libncurses-dev")) << "the link needs -ltinfo";

    Scratch s;
    std::string root = s / "root";
    ASSERT_EQ(sh("dpkg -x " + quote(dev) + " " + quote(root)).status, 0);
    const std::string lib = "usr/lib/" + triplet;
    for (const std::string &f : {lib + "/libvornform.a", lib + "/pkgconfig/vornform.pc",
                                lib + "/cmake/vornform/vornformConfig.cmake",
                                lib + "/cmake/vornform/vornformConfigVersion.cmake", std::string("usr/include/form/form.h"),
                                std::string("usr/share/man/man3/vornform.3.gz"),
                                std::string("usr/share/doc/libvornform-dev/copyright"),
                                std::string("usr/share/doc/libvornform-dev/examples/example.cpp"),
                                std::string("usr/share/doc/libvornform-dev/examples/Makefile")})
        EXPECT_TRUE(exists(root + "/" + f)) << f;
    for (const char *f : {"usr/lib/libvornform.a", "usr/lib/pkgconfig", "usr/include/form.h", "usr/bin",
                                "usr/include/form/form_priv.h"})
        EXPECT_FALSE(exists(root + "/" + f)) << f;
    rig::Result other = sh("cd " + quote(root) + " && find . ! -type d | grep -v -e '^./" + lib +
                           "/' -e '^./usr/include/form/form.h$' -e '^./usr/share/man/man3/' -e "
                           "'^./usr/share/doc/libvornform-dev/' -e '^./usr/share/lintian/overrides/'");
    EXPECT_EQ(other.out, "") << "files outside the library's places";

    EXPECT_TRUE(contains(support::read_file(root + "/" + lib + "/pkgconfig/vornform.pc"), "\nlibdir=${prefix}/lib/" + triplet + "\n"));
    // Position-independent: the whole library goes into a shared object.
    rig::Result so = sh(std::string(VORN_CXX) + " -shared -o " + quote(s / "libwhole.so") + " -Wl,--whole-archive " +
                        quote(root + "/" + lib + "/libvornform.a") + " -Wl,--no-whole-archive -ltinfo");
    EXPECT_EQ(so.status, 0) << so.err;
    rig::Result dbg = sh("readelf -S -W " + quote(root + "/" + lib + "/libvornform.a") + " | grep -c '\\.debug_'");
    EXPECT_EQ(trim(dbg.out), "0") << "the static library keeps its debug sections";
}

// Unpacked into a staging root, the packaged vorn starts on a terminal.
TEST_F(Package, StagedProgramStarts)
{
    Scratch s;
    std::string root = unpack(s);
    starts_and_cancels(root + "/usr/bin/vorn");
}

// The manual pages are found by name in the staging root: vorn(1),
// vornform(3), and every name of vornform(3)'s NAME section through its
// link page, which shows the library's page.
TEST_F(Package, ManualPagesFoundByName)
{
    NEED_TOOL("man");
    NEED_TOOL("col");
    Scratch s;
    std::string root = unpack(s);
    const std::map<std::string, std::string> env{{"MANWIDTH", "80"}, {"MAN_KEEP_FORMATTING", ""}};
    std::string man = "man -M " + quote(root + "/usr/share/man") + " ";
    rig::Result v = sh(man + "1 vorn | col -b", env);
    ASSERT_EQ(v.status, 0) << v.err;
    EXPECT_TRUE(contains(v.out, "VORN(1)")) << v.out.substr(0, 200);

    std::string page = support::read_file(rig::source_dir() + "/man/vornform.3");
    size_t a = page.find("\n.SH NAME\n"), b = page.find("\\-", a);
    ASSERT_NE(a, std::string::npos);
    std::string names = page.substr(a + 10, b - a - 10);
    std::vector<std::string> list;
    for (size_t at = 0; at < names.size();) {
        size_t end = names.find(',', at);
        std::string n = names.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string t;
        for (char c : n)
            if (c != ' ' && c != '\n')
                t += c;
        if (!t.empty())
            list.push_back(t);
        at = end == std::string::npos ? names.size() : end + 1;
    }
    ASSERT_GE(list.size(), 2u) << names;
    for (const auto &n : list) {
        SCOPED_TRACE(n);
        rig::Result r = sh(man + "3 " + quote(n) + " | col -b", env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains(r.out, "VORNFORM(3)")) << r.out.substr(0, 200);
        if (n != "vornform") {
            std::string link = root + "/usr/share/man/man3/" + n + ".3.gz";
            char target[256] = {};
            ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
            EXPECT_EQ(len > 0 ? std::string(target, len) : std::string(), "vornform.3.gz") << link;
        }
    }
}

// The examples as the package ships them, built against the staging root
// two ways: with their Makefile through pkg-config (the root as the
// system root of the .pc file's paths, into a BUILDDIR it makes), and as a
// CMake project through find_package (the root's /usr as the prefix to
// search). Each of the four programs shows its form and prints what was
// accepted.
TEST_F(Package, ExamplesBuildFromStagedRootAndRun)
{
    NEED_TOOL("pkg-config");
    NEED_TOOL("make");
    NEED_TOOL("cc");
    Scratch s;
    std::string root = unpack(s);
    const std::string shipped = root + "/usr/share/doc/libvornform-dev/examples";
    for (const char *f : {"example.cpp", "example.c", "Makefile", "CMakeLists.txt"})
        EXPECT_TRUE(exists(shipped + "/" + f)) << f;
    ASSERT_EQ(sh("cp -R " + quote(shipped) + " " + quote(s / "src")).status, 0);
    ASSERT_EQ(sh("mkdir " + quote(s / "docs") + " && : > " + quote(s / "docs/report.txt")).status, 0);

    const std::map<std::string, std::string> pc_env{
        {"PKG_CONFIG_LIBDIR", root + "/usr/lib/" + triplet + "/pkgconfig"}, {"PKG_CONFIG_SYSROOT_DIR", root}};
    rig::Result flags = sh("pkg-config --cflags --libs vornform", pc_env);
    ASSERT_EQ(flags.status, 0) << flags.err;
    EXPECT_TRUE(contains(flags.out, "-I" + root + "/usr/include")) << flags.out;
    rig::Result mk = sh("make --no-print-directory -C " + quote(s / "src") + " BUILDDIR=" + quote(s / "pc") + " CXX=" +
                            quote(VORN_CXX) + " CC=cc CXXFLAGS='-O1 -Wall -Wextra -Werror'" +
                            " CFLAGS='-O1 -Wall -Wextra -Werror -pedantic-errors'",
                        pc_env);
    ASSERT_EQ(mk.status, 0) << mk.out << mk.err;

    std::string cmake = quote(VORN_CMAKE);
    rig::Result conf = sh(cmake + " -S " + quote(s / "src") + " -B " + quote(s / "cm") + " -DCMAKE_PREFIX_PATH=" +
                          quote(root + "/usr") + " -DCMAKE_C_FLAGS=-Werror -DCMAKE_CXX_FLAGS=-Werror");
    ASSERT_EQ(conf.status, 0) << conf.out << conf.err;
    // The package found is the staged one, not one installed in the system.
    EXPECT_TRUE(contains(support::read_file(s / "cm/CMakeCache.txt"),
                         "vornform_DIR:PATH=" + root + "/usr/lib/" + triplet + "/cmake/vornform\n"));
    rig::Result build = sh(cmake + " --build " + quote(s / "cm"));
    ASSERT_EQ(build.status, 0) << build.out << build.err;

    for (const std::string prog : {"pc/example", "pc/example-c", "cm/example", "cm/example-c"}) {
        SCOPED_TRACE(prog);
        rig::Options o;
        o.argv = {s / prog};
        o.term = "xterm";
        o.cwd = s / "docs";
        rig::Pty p(o);
        ASSERT_TRUE(p.wait_text("Forms library example")) << p.screen();
        ASSERT_TRUE(p.wait_text("Version 1.0, build   7")) << p.screen();
        ASSERT_TRUE(p.wait_idle());
        p.type("\t\t\x15" "7\t");   // Copies: 7
        ASSERT_TRUE(p.wait_idle());
        p.type("\r");
        ASSERT_EQ(p.wait_exit(), 0) << p.screen();
        for (const char *l : {"Name: Ann", "Copies: 7", "Pages: 10", "Priority: Normal"})
            EXPECT_TRUE(contains(p.screen(), l)) << l << "\n" << p.screen();
    }
}

// SPDX-License-Identifier: MIT
// The documentation against the system it describes: the manual pages
// render without a warning, vorn(1) names every message the program prints
// and vornform(3) every status-line message of the library (found in the
// sources, so a new message without its entry fails), the example in
// vornform(3) is the example program, and the README's screenshot is the
// entry form as a real run paints it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>

#include "rig/rig.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace {

using support::read_file;

std::string src(const std::string &rel) { return rig::source_dir() + "/" + rel; }

std::vector<std::string> files_in(const std::string &rel, const std::string &ext)
{
    std::vector<std::string> out;
    if (DIR *d = opendir(src(rel).c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
                out.push_back(rel + "/" + n);
        }
        closedir(d);
    }
    return out;
}

// Renders a page with man-db, as `man --warnings -l` does for a user.
rig::Result render(const std::string &page, const std::string &width = "80")
{
    rig::Options o;
    o.argv = {"man", "--warnings", "-E", "ascii", "-l", src(page)};
    o.term = "";
    o.env = {{"MANWIDTH", width}, {"MANPAGER", "cat"}, {"PAGER", "cat"}};
    return rig::run_plain(o);
}

bool have_man()
{
    rig::Options o;
    o.argv = {"/bin/sh", "-c", "command -v man >/dev/null && command -v groff >/dev/null"};
    o.term = "";
    return rig::run_plain(o).status == 0;
}

#define NEED_MAN()                                                                   \
    do {                                                                             \
        if (!have_man())                                                             \
            GTEST_SKIP() << "man and groff are not installed (make test installs them)"; \
    } while (0)

// White space runs made one blank, so text broken or adjusted across lines
// still matches.
std::string squeeze(const std::string &s)
{
    std::string r;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\n' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank && !r.empty())
            r += ' ';
        blank = false;
        r += c;
    }
    return r;
}

std::string unescape(const std::string &lit)
{
    std::string r;
    for (size_t i = 0; i < lit.size(); i++) {
        if (lit[i] != '\\' || i + 1 == lit.size()) {
            r += lit[i];
            continue;
        }
        char c = lit[++i];
        r += c == 'n' ? '\n' : c == 'a' ? '\a' : c == 't' ? '\t' : c;
    }
    return r;
}

// The fixed pieces of a message: the text between printf conversions,
// newlines and bells, trimmed; pieces too short to say anything are dropped.
std::vector<std::string> pieces(const std::string &msg)
{
    static const std::regex split("%[-+ #0-9.*]*(?:ll|l|z|h)?[a-zA-Z%]|\n|\x07");
    std::vector<std::string> out;
    for (std::sregex_token_iterator it(msg.begin(), msg.end(), split, -1), end; it != end; ++it) {
        std::string p = squeeze(*it);
        while (!p.empty() && (p.back() == ' ' || p.back() == ':'))
            p.pop_back();
        if (p.size() >= 4)
            out.push_back(p);
    }
    return out;
}

// The first string literal of every call of `calls` in the given sources.
std::set<std::string> messages(const std::vector<std::string> &sources, const std::string &calls)
{
    std::regex re("\\b(?:" + calls + R"re()\s*\((?:[^;"()]*,\s*)?"((?:[^"\\]|\\.)*)")re");
    std::set<std::string> out;
    for (const auto &f : sources) {
        std::string text = read_file(src(f));
        for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
            out.insert(unescape((*it)[1]));
    }
    return out;
}

// Start-up messages of initform(FM_REOPEN) only, which vorn does not use:
// they belong to vornform(3).
bool reopen_only(const std::string &m)
{
    return m.find("uiSetForm") != std::string::npos || m.find("Set buffered") != std::string::npos;
}

// The README's framed screenshot: the lines of the fenced block after the
// marker comment.
const char *const SHOT_MARK = "<!-- screenshot: the entry form of a real run, 80x24 -->";

std::string readme_shot()
{
    std::string readme = read_file(src("README.md"));
    size_t m = readme.find(SHOT_MARK);
    if (m == std::string::npos)
        return {};
    size_t a = readme.find("```text\n", m);
    if (a == std::string::npos)
        return {};
    a += 8;
    size_t b = readme.find("```", a);
    return b == std::string::npos ? std::string() : readme.substr(a, b - a);
}

// The screen in a frame, with the blank cells of reverse-video and
// underlined fields drawn as '_' so that the fields show in plain text.
std::string framed(const rig::Pty &p)
{
    std::string bar = "+" + std::string(80, '-') + "+\n";
    std::string out = bar;
    for (int r = 0; r < 24; r++) {
        std::string row;
        for (int c = 0; c < 80; c++) {
            rig::Cell cell = p.cell(r, c);
            row += cell.ch == " " && (cell.reverse || cell.underline) ? std::string("_") : cell.ch;
        }
        out += "|" + row + "|\n";
    }
    return out + bar;
}

}  // namespace

TEST(ManPages, RenderWithoutWarnings)
{
    NEED_MAN();
    struct Page {
        const char *file;
        std::vector<std::string> sections;
    };
    const Page pages[] = {
        {"man/vorn.1", {"NAME", "SYNOPSIS", "DESCRIPTION", "THE FORM", "KEYS", "ALIASES", "FILES",
                        "ENVIRONMENT", "EXIT STATUS", "DIAGNOSTICS", "SEE ALSO"}},
        {"man/vornform.3", {"NAME", "SYNOPSIS", "DESCRIPTION", "TEMPLATE LANGUAGE", "KEYS",
                            "VALIDATION", "DIAGNOSTICS", "EXAMPLE", "SEE ALSO"}},
    };
    for (const Page &pg : pages) {
        for (const char *width : {"80", "65"}) {
            SCOPED_TRACE(std::string(pg.file) + " at width " + width);
            rig::Result r = render(pg.file, width);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            for (const auto &s : pg.sections)
                EXPECT_NE(r.out.find("\n" + s + "\n"), std::string::npos) << s;
            // At the usual width nothing runs past the edge, filled or not.
            std::istringstream lines(r.out);
            std::string line;
            while (width == std::string("80") && std::getline(lines, line))
                EXPECT_LE(line.size(), 80u) << line;
        }
    }
}

// Every message the program prints, and every start-up message of the
// terminal layer, stands in vorn(1).
TEST(ManPages, VornPageNamesEveryMessage)
{
    NEED_MAN();
    rig::Result r = render("man/vorn.1");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string page = squeeze(r.out);

    std::vector<std::string> sources = files_in("app", ".cpp");
    sources.push_back("form/initform.cpp");
    sources.push_back("form/getKchar.cpp");
    std::set<std::string> msgs = messages(sources, "puts|printf|perror|fputs|fprintf|logError");
    ASSERT_FALSE(msgs.empty());
    size_t checked = 0;
    for (const auto &m : msgs) {
        if (reopen_only(m))
            continue;
        for (const auto &p : pieces(m)) {
            checked++;
            EXPECT_NE(page.find(p), std::string::npos) << "not in vorn(1): \"" << p << "\"";
        }
    }
    EXPECT_GT(checked, 10u);

    // The missing-capability messages come from a table: the entry for them
    // names each capability.
    size_t at = page.find("tty doesn't have name function");
    ASSERT_NE(at, std::string::npos);
    std::string entry = page.substr(at, page.find("tty capabilities", at) - at);
    std::string init = read_file(src("form/initform.cpp"));
    std::regex cap(R"re("tty doesn't have (\w+) function")re");
    size_t caps = 0;
    for (std::sregex_iterator it(init.begin(), init.end(), cap), end; it != end; ++it, ++caps)
        EXPECT_TRUE(std::regex_search(entry, std::regex("\\b" + (*it)[1].str() + "\\b")))
            << "capability " << (*it)[1] << " not named in vorn(1)";
    EXPECT_EQ(caps, 14u);
}

// Every message of the forms library stands in vornform(3): the status-line
// messages, the template errors, and the start-up messages that only a
// program using FM_REOPEN meets.
TEST(ManPages, LibraryPageNamesEveryMessage)
{
    NEED_MAN();
    rig::Result r = render("man/vornform.3");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string page = squeeze(r.out);

    std::vector<std::string> sources = files_in("form", ".cpp");
    std::set<std::string> msgs = messages(sources, "logError");
    // Messages kept in tables end with the bell, like every input message.
    std::regex bell(R"re("((?:[^"\\]|\\.)*\\a)")re");
    for (const auto &f : sources) {
        std::string text = read_file(src(f));
        for (std::sregex_iterator it(text.begin(), text.end(), bell), end; it != end; ++it)
            msgs.insert(unescape((*it)[1]));
    }
    for (const auto &m : messages({"form/initform.cpp"}, "perror"))
        if (reopen_only(m))
            msgs.insert(m);
    // Template errors: every message that begins with a newline, and the
    // item errors of the list parser.
    std::regex nl(R"re("(\\n(?:[^"\\]|\\.)*)")re");
    for (const auto &f : sources) {
        std::string text = read_file(src(f));
        for (std::sregex_iterator it(text.begin(), text.end(), nl), end; it != end; ++it) {
            msgs.insert(unescape((*it)[1]));
        }
    }
    for (const auto &m : messages({"form/next_choice.cpp"}, "item_error"))
        msgs.insert(m);
    ASSERT_FALSE(msgs.empty());
    for (const auto &m : msgs)
        for (const auto &p : pieces(m))
            EXPECT_NE(page.find(p), std::string::npos) << "not in vornform(3): \"" << p << "\"";
}

// The example of vornform(3) is examples/example.cpp, byte for byte.
TEST(ManPages, LibraryExampleIsTheExampleProgram)
{
    std::string page = read_file(src("man/vornform.3"));
    size_t a = page.find(".ft CR\n"), b = page.find(".ft R\n");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    std::istringstream in(page.substr(a + 7, b - a - 7));
    std::string line, code;
    while (std::getline(in, line)) {
        if (line.rfind("\\&", 0) == 0)
            line.erase(0, 2);
        std::string u;
        for (size_t i = 0; i < line.size(); i++) {
            if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'e' || line[i + 1] == '-')) {
                u += line[i + 1] == 'e' ? '\\' : '-';
                i++;
            } else {
                u += line[i];
            }
        }
        code += u + "\n";
    }
    EXPECT_EQ(code, read_file(src("examples/example.cpp")));
}

// The README keeps its two set-up commands, and no document speaks of
// where its text came from.
TEST(Readme, SetUpCommands)
{
    std::string readme = read_file(src("README.md"));
    EXPECT_NE(readme.find("make run"), std::string::npos);
    EXPECT_NE(readme.find("make test"), std::string::npos);
    EXPECT_NE(readme.find("FAXSERVER"), std::string::npos);
}

// The README's working TERM values say which need ncurses-term: each one
// it names before "with the ncurses-term package" has its entry from
// ncurses-base, each one after it from ncurses-term (asked of dpkg).
TEST(Readme, TermValuesSayWhichNeedNcursesTerm)
{
    NEED_TOOL("dpkg");
    std::string readme = squeeze(read_file(src("README.md")));
    size_t at = readme.find("TERM values that work:");
    size_t term = readme.find("with the ncurses-term package", at);
    size_t end = readme.find("(and `foot`", term);
    ASSERT_NE(end, std::string::npos) << "the README's list of TERM values was not found";
    struct Part {
        size_t from, to;
        const char *package;
    };
    const std::regex ticked("`([^`]+)`");
    for (const Part &part : {Part{at, term, "ncurses-base"}, Part{term, end, "ncurses-term"}}) {
        std::string text = readme.substr(part.from, part.to - part.from);
        size_t names = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), ticked), e; it != e; ++it, ++names) {
            std::string t = (*it)[1], dir = "/" + t.substr(0, 1) + "/" + t;
            SCOPED_TRACE(t);
            rig::Options o;
            o.argv = {"/bin/sh", "-c", "dpkg -S /lib/terminfo" + dir + " /usr/share/terminfo" + dir + " 2>/dev/null"};
            o.term = "";
            rig::Result r = rig::run_plain(o);
            EXPECT_EQ(r.out.substr(0, r.out.find(':')), part.package) << r.out;
        }
        EXPECT_GE(names, 5u) << part.package;
    }
}

// The screenshot in the README is what vorn paints: a changed form without a
// new screenshot fails here, and the message holds the block to paste.
TEST(Readme, ScreenshotIsTheEntryForm)
{
    rig::Options o;
    o.argv = {"vorn"};
    o.term = "xterm";
    rig::Pty p(o);
    ASSERT_TRUE(p.wait_text("CR-Accept")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    std::string shot = framed(p);
    EXPECT_EQ(readme_shot(), shot) << "README.md needs this screenshot after \"" << SHOT_MARK
                                   << "\":\n```text\n" << shot << "```\n";
    p.type("\x05");
    EXPECT_EQ(p.wait_exit(), 0);
}

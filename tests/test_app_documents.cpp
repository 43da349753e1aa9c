// SPDX-License-Identifier: MIT
// The document on its way into the temporary file, as a user meets it: the
// form filled in on a pseudo-terminal, the recording sendfax first on PATH
// (it copies the file it is given), the run traced for its command lines
// and file creations. Binary formats arrive byte for byte, 0x04 bytes and
// all; everything else through the Ctrl-D filter; a full file system is
// "fax not sent." with nothing submitted and nothing left. (A document that
// cannot be sent at all brings the form back: test_app_accept.cpp.)
#include "test_app_form.h"

#include <algorithm>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace app_test;

namespace {

// A line of text and a small grey square whose samples are all 0x04.
const std::string page_ps =
    "%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (vorn test page) show\n"
    "72 600 translate 64 64 scale 8 8 8 [8 0 0 8 0 0] {<0404040404040404>} image\nshowpage\n";

bool have_gs() { return access("/usr/bin/gs", X_OK) == 0; }

// Makes `out` from PostScript with a Ghostscript device; "" or why not.
// pdfwrite keeps the square's samples as they are (no image filters, pages
// uncompressed), so the PDF always holds 0x04 bytes.
std::string ghostscript(const WorkDir &w, const std::string &device, const std::string &out)
{
    if (!have_gs())
        return "Ghostscript is not installed (Debian: ghostscript)";
    write_file(w / "page.ps", page_ps);
    rig::Options o;
    o.argv = {"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device,
              "-dEncodeGrayImages=false", "-dAutoFilterGrayImages=false", "-dCompressPages=false",
              "-sOutputFile=" + out, w / "page.ps"};
    o.term = "";
    o.cwd = w.path.string();
    rig::Result r = rig::run_plain(o);
    if (r.status != 0)
        return "gs -sDEVICE=" + device + " failed: " + r.err;
    return "";
}

// Bytes that 0x04 and NUL run through, after a signature.
std::string binary_after(const std::string &signature)
{
    std::string s = signature;
    for (int i = 0; i < 600; i++)
        s += static_cast<char>((i * 37) % 256);
    return s + std::string("\x04\x04\x00\x04", 4);
}

enum Outcome { COPIED, FILTERED };

struct Case {
    const char *name;
    // Makes the document in the work directory; returns its name as typed
    // (or an absolute path), or "" after GTEST_SKIP.
    std::function<std::string(const WorkDir &)> make;
    Outcome outcome;
};

std::string put(const WorkDir &w, const std::string &name, const std::string &bytes)
{
    write_file(w / name, bytes);
    return name;
}

std::string without_ctrl_d(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '\x04'), s.end());
    return s;
}

std::vector<Case> cases()
{
    auto gs_doc = [](const char *device, const char *name) {
        return [=](const WorkDir &w) -> std::string {
            std::string why = ghostscript(w, device, w / name);
            if (!why.empty()) {
                ADD_FAILURE() << "make test installs ghostscript: " << why;
                return "";
            }
            std::string bytes = read_file(w / name);
            // Without a 0x04 byte the case could not tell a copy from the filter.
            EXPECT_NE(bytes.find('\x04'), std::string::npos) << name << " holds no 0x04 byte";
            return std::string(name);
        };
    };
    auto bytes = [](const char *name, std::string b) {
        return [=](const WorkDir &w) { return put(w, name, b); };
    };
    return {
        {"PDF by Ghostscript", gs_doc("pdfwrite", "page.pdf"), COPIED},
        {"G3 TIFF by Ghostscript", gs_doc("tiffg3", "page.tif"), COPIED},
        {"little-endian TIFF", bytes("le.tif", binary_after(std::string("II*\0", 4))), COPIED},
        {"big-endian TIFF", bytes("be.tif", binary_after(std::string("MM\0*", 4))), COPIED},
        {"PNG", bytes("a.png", binary_after("\x89PNG\r\n\x1a\n")), COPIED},
        {"PNG signature alone", bytes("sig.png", "\x89PNG\r\n\x1a\n"), COPIED},
        {"PNG signature without its last byte", bytes("cut.png", "\x89PNG\r\n\x1a"), FILTERED},
        {"JPEG", bytes("a.jpg", binary_after("\xff\xd8\xff\xe0")), COPIED},
        {"GIF87a", bytes("a.gif", binary_after("GIF87a")), COPIED},
        {"GIF89a", bytes("b.gif", binary_after("GIF89a")), COPIED},
        {"PostScript with leading and trailing Ctrl-D",
         bytes("page.ps", "\x04" + page_ps + "\x04"), FILTERED},
        {"text with Ctrl-D inside", bytes("a.txt", "page one\x04\nline\x04\x04 two\n"), FILTERED},
        {"%PDF without its dash", bytes("nodash", "%PDF\x04 not quite\n"), FILTERED},
        {"shorter than a signature", bytes("short", "GIF8"), FILTERED},
        {"JPEG signature cut short", bytes("cut.jpg", "\xff\xd8\x04"), FILTERED},
    };
}

// The first creation of `path` in the trace is exclusive (O_EXCL).
bool created_exclusively(const std::string &log, const std::string &path)
{
    std::string hex;
    for (unsigned char c : path) {
        char b[5];
        snprintf(b, sizeof b, "\\x%02x", c);
        hex += b;
    }
    std::istringstream in(read_file(log));
    std::string line;
    while (std::getline(in, line))
        if (line.find("\"" + hex + "\"") != std::string::npos && line.find("O_CREAT") != std::string::npos)
            return line.find("O_EXCL") != std::string::npos;
    return false;
}

class Documents : public ::testing::TestWithParam<size_t> {};

TEST_P(Documents, IntoTheTemporaryFile)
{
    if (!have_strace())
        GTEST_SKIP() << "strace is not installed: the command lines cannot be observed";
    const std::vector<Case> all = cases();
    const Case &c = all[GetParam()];
    WorkDir work;
    std::string typed = c.make(work);
    if (typed.empty())
        return;
    std::string original = read_file(work / typed);
    std::string log = work / "trace", tmpdir = work / "tmp", home = work / "home";
    fs::create_directory(tmpdir);
    fs::create_directory(home);
    rig::Options o = traced(log);
    o.term = "xterm";
    o.cwd = work.path.string();
    o.env["HOME"] = home;
    o.env["TMPDIR"] = tmpdir;
    o.env["PATH"] = fixtures + ":/usr/bin:/bin";
    o.env["SENDFAX_WAIT"] = "1";
    std::string tmpname;
    {
        rig::Pty p(o);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        p.type("5551234\t" + typed + "\r");
        ASSERT_TRUE(p.wait_for([&] { return fs::exists(work / "sendfax.started"); }))
            << p.screen();
        // While sendfax has it: a private regular file of this user.
        tmpname = split_nul(read_file(work / "sendfax.args")).back();
        struct stat st;
        ASSERT_EQ(lstat(tmpname.c_str(), &st), 0) << tmpname;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, getuid());
        write_file(work / "sendfax.go", "");
        EXPECT_EQ(p.wait_exit(30000), 0) << p.screen();
        EXPECT_TRUE(p.settings_restored());
    }
    std::vector<std::string> cmds = shell_commands(log);
    switch (c.outcome) {
    case COPIED:
        EXPECT_EQ(read_file(work / "sendfax.doc"), original);
        ASSERT_EQ(cmds.size(), 1u) << "copied, not filtered";
        EXPECT_EQ(cmds[0].rfind("sendfax ", 0), 0u) << cmds[0];
        break;
    case FILTERED:
        EXPECT_EQ(read_file(work / "sendfax.doc"), without_ctrl_d(original));
        ASSERT_EQ(cmds.size(), 2u);
        EXPECT_EQ(cmds[0], "tr -d \"\\4\" < \"" + typed + "\" > " + quoted_word(tmpname));
        break;
    }
    EXPECT_TRUE(created_exclusively(log, tmpname)) << tmpname << " not created with O_EXCL";
    EXPECT_NE(access(tmpname.c_str(), F_OK), 0) << tmpname << " left behind";
    EXPECT_TRUE(dir_empty(tmpdir)) << "temporary directory not empty";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Documents, ::testing::Range<size_t>(0, cases().size()),
                         case_names(cases));

// ------------------------------------------------------- a full file system

// A small tmpfs of the test's own, mounted for one test and unmounted after.
struct SmallTmpfs {
    std::string dir, why;
    explicit SmallTmpfs(const WorkDir &w, const char *size)
    {
        dir = w / "small";
        fs::create_directory(dir);
        std::string opts = std::string("size=") + size + ",mode=0700";
        if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opts.c_str()) != 0)
            why = std::string("cannot mount a tmpfs (needs root): ") + strerror(errno);
    }
    ~SmallTmpfs()
    {
        if (why.empty())
            umount2(dir.c_str(), MNT_DETACH);
    }
};

TEST(DocumentsFullFileSystem, CopyOrFilterThatDoesNotFitSendsNothing)
{
    struct Way {
        const char *what;
        std::string bytes;   // the document
        int status;
        bool names_tmp;        // the message begins with the temporary file's name
        std::string message;   // the end of the line before "fax not sent."
    } ways[] = {
        {"binary copy", binary_after("%PDF-1.4\n") + std::string(300 << 10, '\x04'), 255, true,
         ": No space left on device"},
        // tr's own words; the reason is on the line above.
        {"filter", std::string(300 << 10, 'x'), 255, false, "No space left on device\ntr: write error"},
        {"binary that fits", binary_after("%PDF-1.4\n"), 0, false, ""},
        {"text that fits", "a page\x04\n", 0, false, ""},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        WorkDir work;
        SmallTmpfs small(work, "128k");
        if (!small.why.empty())
            GTEST_SKIP() << small.why;
        write_file(work / "doc", w.bytes);
        rig::Options o;
        o.argv = {"vorn"};
        o.term = "xterm";
        o.cwd = work.path.string();
        o.env["HOME"] = work.path.string();
        o.env["TMPDIR"] = small.dir;
        o.env["PATH"] = fixtures + ":/usr/bin:/bin";
        rig::Pty p(o);
        ASSERT_TRUE(accept_form(p, "doc")) << p.screen();
        EXPECT_EQ(p.wait_exit(), w.status) << p.screen();
        if (w.status != 0) {
            EXPECT_EQ(last_message(p), "fax not sent.") << p.screen();
            std::string screen = p.screen();
            size_t end = screen.find(w.message + "\nfax not sent.\n");
            EXPECT_NE(end, std::string::npos) << screen;
            if (w.names_tmp && end != std::string::npos) {
                size_t line = screen.rfind('\n', end) + 1;
                EXPECT_EQ(screen.substr(line, end - line).rfind("can't write " + small.dir + "/vorn", 0), 0u)
                    << screen;
            }
            EXPECT_FALSE(fs::exists(work / "sendfax.args")) << "sendfax ran";
        } else {
            EXPECT_EQ(read_file(work / "sendfax.doc"),
                      w.bytes[0] == '%' ? w.bytes : without_ctrl_d(w.bytes));
        }
        EXPECT_TRUE(p.settings_restored());
        EXPECT_TRUE(dir_empty(small.dir)) << "a file is left on the full file system";
    }
}

}  // namespace

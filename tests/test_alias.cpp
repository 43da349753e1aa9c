// SPDX-License-Identifier: MIT
// Phone number aliases: the scan of one alias file and the lookup through
// the user's ~/.faxrc and the site file, with the messages of each failure.
// The site file's path comes from this program's own alias_site_path(),
// which replaces the library's weak one, so no test touches the real path.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/vorn.h"

namespace fs = std::filesystem;

// Checks alias lookup at two levels: scan() feeds text held in memory straight to alias_scan(),
// while the FaxAlias fixture builds real files and calls fax_alias() through look(). Both helpers
// turn a null result into nullopt, so "no match" stays distinct from an empty value. The fixture's
// tests share process-wide state: HOME, the current directory and this path, which SetUp points
// into a fresh directory and TearDown puts back. Files must therefore be written after SetUp and
// before the lookup that reads them.
static std::string site_path = "/nonexistent/alias.fax";
const char *alias_site_path() { return site_path.c_str(); }

namespace {

std::optional<std::string> scan(const std::string &text, const char *name)
{
    std::string copy = text;
    // POSIX lets fmemopen refuse a zero length, so empty text is read from /dev/null instead.
    FILE *f = copy.empty() ? fopen("/dev/null", "r") : fmemopen(copy.data(), copy.size(), "r");
    const char *r = alias_scan(f, name);
    if (r == nullptr)
        return std::nullopt;
    return std::string(r);
}

struct ScanCase {
    const char *what;
    std::string file;
    const char *name;
    std::optional<std::string> want;
};

TEST(AliasScan, KeysValuesAndLines)
{
    const std::string long_piece(255, 'a');   // one full buffer
    const std::string key255(255, 'k');
    const ScanCase cases[] = {
        {"tab between key and value", "jane\t5551234\n", "jane", "5551234"},
        {"leading blanks and tabs", "  \t jane 5551234\n", "jane", "5551234"},
        {"first of two lines wins", "jane 111\njane 222\n", "jane", "111"},
        {"key compared with case", "jane 111\nJane 222\n", "Jane", "222"},
        {"no case folding", "jane 111\n", "Jane", std::nullopt},
        {"prefix is not a match", "janet 111\n", "jane", std::nullopt},
        {"longer key is not a match", "jan 111\n", "jane", std::nullopt},
        {"remark after the value", "bob +1-555 office line\n", "bob", "+1-555"},
        {"key then newline: empty value", "bob\n", "bob", ""},
        {"key at end of file: empty value", "x 1\nbob", "bob", ""},
        {"key then blanks: empty value", "bob   \n", "bob", ""},
        {"value without newline", "bob 42", "bob", "42"},
        {"hash is part of a key", "#bob 1\nbob 2\n", "#bob", "1"},
        {"no match", "a 1\nb 2\n", "c", std::nullopt},
        {"empty file", "", "a", std::nullopt},
        // A line is a whole line, however long: only its start is matched.
        {"the rest of a long line is no line", long_piece + "k 555\n", "k", std::nullopt},
        {"a number in a long line's remark is not dialled",
         "bob 5550000 " + std::string(243, 'r') + "jane 5559999 x\njane 5551234\n", "jane",
         "5551234"},
        {"a long line's start is matched", "bob 5550000 " + std::string(300, 'r') + "\nbob 1\n",
         "bob", "5550000"},
        {"a value the buffer cuts is no value", "k " + std::string(300, '9') + "\nk 1\n", "k", "1"},
        {"a key the buffer cuts is no key", std::string(300, 'k') + " 1\n" + key255 + " 2\n",
         key255.c_str(), std::nullopt},
        {"lines after a long one are lines", long_piece + long_piece + "\nk 555\n", "k", "555"},
        {"a NUL ends a long line's key, not the buffer", std::string("k\0", 2) + long_piece + "\n", "k", ""},
        {"escaped name looked up as is", "a\\$b 77\n", "a\\$b", "77"},
        {"value of 253 characters", "k " + std::string(253, '9') + "\n", "k",
         std::string(253, '9')},
        {"form feed and vertical tab are white", "\fk\v9\r\n", "k", "9"},
    };
    for (const ScanCase &c : cases)
        EXPECT_EQ(scan(c.file, c.name), c.want) << c.what;
}

// A file is read up to ALIAS_READ_MAX bytes: a name after that is not found.
TEST(AliasScan, ReadingIsBounded)
{
    std::string filler(ALIAS_READ_MAX - 6, 'x');
    filler.back() = '\n';
    EXPECT_EQ(scan(filler + "k 123\n", "k"), "123");            // ends at the bound
    EXPECT_EQ(scan(filler + "k 1234\n", "k"), std::nullopt);    // one byte past it
}

TEST(AliasScan, ReadErrorEndsTheScan)
{
    // The stream is valid and only the read fails, so the scan has to end on the error as it does
    // at end of file.
    FILE *f = fopen("/", "r");   // a directory opens, but reading it fails
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(alias_scan(f, "a"), nullptr);
}

// A fresh directory holding HOME and the site file, removed afterwards.
class FaxAlias : public ::testing::Test {
protected:
    fs::path dir, home;
    std::string saved_home;
    bool had_home = false;
    // Kept because a test may move into home, which TearDown deletes.
    fs::path saved_cwd;

    void SetUp() override
    {
        // A writable array, since mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/aliastest.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        home = dir / "home";
        fs::create_directory(home);
        // The value is copied before setenv, which may invalidate getenv's pointer; had_home tells
        // an unset HOME from an empty one.
        if (const char *h = getenv("HOME")) {
            had_home = true;
            saved_home = h;
        }
        setenv("HOME", home.c_str(), 1);
        // Only the path is set; the file stays absent until a test creates it.
        site_path = (dir / "alias.fax").string();
        saved_cwd = fs::current_path();
    }
    void TearDown() override
    {
        // Leave the directory tree before it is removed.
        fs::current_path(saved_cwd);
        if (had_home)
            setenv("HOME", saved_home.c_str(), 1);
        else
            unsetenv("HOME");
        site_path = "/nonexistent/alias.fax";
        fs::remove_all(dir);
    }
    static void write(const fs::path &p, const std::string &text)
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // any lookup.
        std::ofstream(p) << text;
    }
    // One lookup with what it printed on each stream.
    struct Look {
        std::optional<std::string> value;
        std::string out, err;
    };
    static Look look(const char *name)
    {
        Look l;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const char *r = fax_alias(name);
        if (r != nullptr)
            l.value = r;
        // Pushes text still buffered by stdio into the capture before it is read.
        fflush(stdout);
        l.out = testing::internal::GetCapturedStdout();
        l.err = testing::internal::GetCapturedStderr();
        return l;
    }
};

TEST_F(FaxAlias, UserFileFirstThenSiteFile)
{
    write(home / ".faxrc", "jane 111\n");
    write(site_path, "jane 999\nbob 222\n");
    Look l = look("jane");
    EXPECT_EQ(l.value, "111");
    l = look("bob");   // not in the user file, which exists: the site file answers
    EXPECT_EQ(l.value, "222");
    l = look("carol");
    EXPECT_EQ(l.value, std::nullopt);
    // Joining the streams checks in one go that both are empty: a name missing from both files is
    // no error.
    EXPECT_EQ(l.out + l.err, "");
}

TEST_F(FaxAlias, AbsentFilesAreSilent)
{
    Look l = look("jane");   // neither file exists
    EXPECT_EQ(l.value, std::nullopt);
    EXPECT_EQ(l.out + l.err, "");
    write(site_path, "jane 999\n");   // only the site file
    l = look("jane");
    EXPECT_EQ(l.value, "999");
    EXPECT_EQ(l.out + l.err, "");
}

TEST_F(FaxAlias, UnopenableUserFileStopsTheLookup)
{
    // A link to itself cannot be opened, even by root.
    fs::create_symlink(".faxrc", home / ".faxrc");
    // The site file could answer, so nullopt proves that the lookup stopped at the user file.
    write(site_path, "jane 999\n");
    Look l = look("jane");
    EXPECT_EQ(l.value, std::nullopt);
    EXPECT_EQ(l.err, std::string("can't open ~/.faxrc: ") + strerror(ELOOP) + "\n");
    EXPECT_EQ(l.out, "");
}

TEST_F(FaxAlias, UnopenableSiteFileIsReportedOnStdout)
{
    // The relative target resolves in the link's own directory, so the link points to itself and
    // opening it gives ELOOP.
    fs::create_symlink("alias.fax", site_path);
    Look l = look("jane");
    EXPECT_EQ(l.value, std::nullopt);
    EXPECT_EQ(l.out, "can't open " + site_path + ": " + strerror(ELOOP) + "\n");
    EXPECT_EQ(l.err, "");
}

// Neither file blocks or feeds the lookup when it is no regular file: a
// warning like an unreadable file's, and the file is taken as absent.
TEST_F(FaxAlias, FileThatIsNotRegularIsWarnedAboutAndTakenAsAbsent)
{
    struct Case {
        const char *what;
        void (*make)(const fs::path &path);
        const char *kind;
    } cases[] = {
        {"FIFO", [](const fs::path &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
        {"directory", [](const fs::path &p) { fs::create_directory(p); }, "directory"},
        {"link to /dev/zero", [](const fs::path &p) { fs::create_symlink("/dev/zero", p); },
         "character device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home / ".faxrc");
        fs::remove_all(site_path);
        c.make(home / ".faxrc");
        write(site_path, "jane 999\n");
        Look l = look("jane");
        EXPECT_EQ(l.value, "999");   // the site file answers
        EXPECT_EQ(l.err, std::string("can't open ~/.faxrc: a ") + c.kind + ", not a regular file\n");
        EXPECT_EQ(l.out, "");

        fs::remove_all(home / ".faxrc");
        fs::remove(site_path);
        c.make(site_path);
        l = look("jane");
        EXPECT_EQ(l.value, std::nullopt);
        EXPECT_EQ(l.out, "can't open " + site_path + ": a " + c.kind + ", not a regular file\n");
        EXPECT_EQ(l.err, "");
    }
}

TEST_F(FaxAlias, HomeUnsetUsesTheCurrentDirectory)
{
    unsetenv("HOME");
    // Without HOME the user file is sought in the current directory, so the test moves to where it
    // will write one.
    fs::current_path(home);
    write(home / ".faxrc", "jane 111\n");
    write(site_path, "bob 222\n");
    Look l = look("jane");
    EXPECT_EQ(l.value, "111");
    EXPECT_EQ(l.out, "***Warning - no $HOME environment variable\n");
    // Falling through to the site file still warns just once, and the warning comes again with
    // each lookup.
    l = look("bob");
    EXPECT_EQ(l.value, "222");
    EXPECT_EQ(l.out, "***Warning - no $HOME environment variable\n");
    EXPECT_EQ(l.err, "");
}

TEST_F(FaxAlias, HomeTooLongForThePathIsAnUnopenableFile)
{
    write(site_path, "jane 999\n");
    // HOME + "/.faxrc" in 256 bytes: 248 characters fit, 249 do not.
    std::string fits = home.string();
    // 248 characters plus the 7 of "/.faxrc" and the NUL make exactly 256. The padding lengthens
    // the last path component, which stays under the usual 255-byte name limit, so the directory
    // can be created.
    fits += std::string(248 - fits.size(), 'h');
    fs::create_directory(fits);
    write(fs::path(fits) / ".faxrc", "jane 111\n");
    setenv("HOME", fits.c_str(), 1);
    Look l = look("jane");
    EXPECT_EQ(l.value, "111");
    EXPECT_EQ(l.err, "");

    // This directory is never created, yet the expected error is ENAMETOOLONG: treated as merely
    // absent, the file would be skipped silently and the site file would answer 999.
    std::string too_long = fits + "h";
    setenv("HOME", too_long.c_str(), 1);
    l = look("jane");
    EXPECT_EQ(l.value, std::nullopt);
    EXPECT_EQ(l.err, std::string("can't open ~/.faxrc: ") + strerror(ENAMETOOLONG) + "\n");
    EXPECT_EQ(l.out, "");
}

TEST_F(FaxAlias, ResultLivesInTheLineBuffer)
{
    write(home / ".faxrc", "jane 111\nbob 222\n");
    const char *a = fax_alias("jane");
    ASSERT_NE(a, nullptr);
    // Copied before the second lookup, which may overwrite the storage a points to; a is not read
    // after that.
    std::string kept = a;
    const char *b = fax_alias("bob");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kept, "111");
    EXPECT_STREQ(b, "222");
}

}  // namespace

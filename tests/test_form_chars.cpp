// SPDX-License-Identifier: MIT
// Characters of the locale's encoding in the fields, on a pseudo-terminal:
// in C.UTF-8 one cell per character for typing, overtyping, BS, DEL, ^U and
// the arrows; what fills no cell refused with the field's message; a
// sequence cut short by another key; no byte of a character acting as a
// key; the caller's buffer counting bytes; list matching with the locale's
// case folding. In the C locale bytes 128 to 255 are refused; in an
// ISO-8859-1 locale made with localedef the bytes printable there are
// characters.
#include "test_form.h"

#include <algorithm>
#include <fstream>
#include <unistd.h>

#include "support/locale.h"

using namespace formtest;

namespace {

const std::map<std::string, std::string> UTF8 = {{"LC_ALL", "C.UTF-8"}};
const std::map<std::string, std::string> C_LOCALE = {{"LC_ALL", "C"}};

const std::string ALNUM = "Illegal character - Alphanumeric field!!";
const std::string NO_ROOM = "No room for this character in the field!!";
const std::string NO_COMPOSITE = "No character combines with this accent here!!";

struct Case {
    const char *what;
    std::string tmpl, var, keys;
    std::string row2;       // the field on screen (UTF-8, trailing blanks removed)
    std::string status;     // row 0
    int col;                // cursor column, 0-based
    std::string stored;     // what CR stores (the driver's record line)
};

void run_cases(const std::vector<Case> &cases, const std::map<std::string, std::string> &env)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({c.tmpl, c.var}, "ansi-site", env));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, c.keys));
        EXPECT_EQ(p.row(2), c.row2);
        EXPECT_EQ(p.row(0), c.status);
        EXPECT_EQ(p.cursor_row(), 2);
        EXPECT_EQ(p.cursor_col(), c.col);
        EXPECT_EQ(p.wait_exit(0), -1) << "a byte of a character ended the form";
        p.type("\r");
        ASSERT_EQ(p.wait_exit(), 0) << p.screen();
        EXPECT_EQ(out_of(p), rec(0, {c.stored}));
    }
}

TEST(FormChars, Utf8EditingWorksOnCharacters)
{
    const std::string L2 = std::string(LEFT) + LEFT, L3 = L2 + LEFT;
    run_cases({
        {"one cell per character", "@3;1;%8s", "c20:", "Zoë Þór", "Zoë Þór", "", 7, str("Zoë Þór ")},
        {"a field of width 5 holds 5 characters; the last cell is replaced", "@3;1;%5s", "c20:",
         "äöüßéx", "äöüßx", "", 4, str("äöüßx")},
        {"ASCII over a character", "@3;1;%5s", "c20:", "äöü" + L2 + "x", "äxü", "", 2, str("äxü  ")},
        {"a character over ASCII", "@3;1;%5s", "c20:", "abc" + L2 + "ö", "aöc", "", 2, str("aöc  ")},
        {"a character over a character", "@3;1;%5s", "c20:", "äöü" + L3 + "€", "€öü", "", 1, str("€öü  ")},
        {"four-byte character of one column", "@3;1;%5s", "c20:", "a\xf0\x90\x80\x80" "b",
         "a\xf0\x90\x80\x80" "b", "", 3, str("a\xf0\x90\x80\x80" "b  ")},
        {"BS erases a character", "@3;1;%5s", "c20:", "Zoë\b", "Zo", "", 2, str("Zo   ")},
        {"DEL erases a character", "@3;1;%5s", "c20:", "Zoë\x7f", "Zo", "", 2, str("Zo   ")},
        {"a character ending in the byte BF", "@3;1;%5s", "c20:", "aÿ", "aÿ", "", 2, str("aÿ   ")},
        {"a two-byte character led by the byte DF", "@3;1;%5s", "c20:", "a\xdf\x80", "a\xdf\x80", "", 2,
         str("a\xdf\x80   ")},
        {"Delete erases the one cell of a field of width 1", "@3;1;%1s", "c20:", "ä\x1b[3~", "", "", 0,
         str(" ")},
        {"BS on the filled last cell erases it in place", "@3;1;%5s", "c20:", "äöüßé\b", "äöüß", "", 4,
         str("äöüß ")},
        {"BS never shifts the cells to its right", "@3;1;%5s", "c20:", "äöü" + L2 + "\b", " öü", "", 0,
         str("öü   ")},
        {"^U clears a field of characters", "@3;1;%5s", "c20:", "äöü" + std::string(CTRL_U) + "e", "e",
         "", 1, str("e    ")},
        {"End goes behind the last character", "@3;1;%8s", "c20:", "äöü" + L3 + "\x1bOF" + "x", "äöüx", "",
         4, str("äöüx    ")},
        {"Delete erases the character under the cursor", "@3;1;%5s", "c20:", "äöü" + L2 + "\x1b[3~",
         "ä ü", "", 1, str("ä ü  ")},
        {"the arrows step over characters", "@3;1;%5s", "c20:", "äöü" + L3 + RIGHT + "x", "äxü", "", 2,
         str("äxü  ")},
        {"blanks inside are kept, leading ones dropped", "@3;1;%6s", "c20:", " ä ö", " ä ö", "", 4,
         str("ä ö   ")},
        {"a preset text of characters", "@3;1;%*8s", "c20:Zoë", "", "Zoë", "", 0, str("Zoë     ")},
        {"an open list's preset text of characters", "@3;1;%*8(ab)", "c20:Köln", "", "[KöLN    ]", "", 1,
         str("KöLN")},
        {"a preset text is cut to the width between characters", "@3;1;%*3s", "c13:äöüß", "", "äöü",
         "", 0, str("äöü")},
        {"a hidden field stores characters, shows nothing", "@3;1;%?5s", "c20:", "äö", "", "", 0,
         str("äö   ")},
        {"a number field takes ASCII only", "@3;1;%5d", "I0", "1ö2", "12",
         "Illegal character - Integer field!!", 2, "I12"},
        {"a hexadecimal field too", "@3;1;%5x", "U0", "a\xc3\xa9" "b", "ab",
         "Illegal character - Hexidecimal field!!", 2, "U171"},
    }, UTF8);
}

// A wide character takes two cells wherever the field has both; a
// combining mark becomes one character with the one typed before it.
TEST(FormChars, Utf8WideAndCombiningCharacters)
{
    const std::string L2 = std::string(LEFT) + LEFT, L3 = L2 + LEFT;
    run_cases({
        {"a wide character takes two cells", "@3;1;%6s", "c40:", "a東b", "a東b", "", 4, str("a東b  ")},
        {"an emoji too", "@3;1;%6s", "c40:", "\xf0\x9f\x98\x80x", "\xf0\x9f\x98\x80x", "", 3,
         str("\xf0\x9f\x98\x80x   ")},
        {"not on the last cell alone", "@3;1;%3s", "c13:", "ab東", "ab", NO_ROOM, 2, str("ab ")},
        {"on the last two cells the cursor stays on it", "@3;1;%4s", "c17:", "ab東", "ab東", "", 2,
         str("ab東")},
        {"BS erases it whole", "@3;1;%5s", "c21:", "東西\b", "東", "", 2, str("東   ")},
        {"Delete erases it whole", "@3;1;%5s", "c21:", "東西" + std::string(LEFT) + "\x1b[3~", "東", "",
         2, str("東   ")},
        {"the arrows step over both cells", "@3;1;%6s", "c25:", "東西" + L2 + RIGHT + "x", "東x", "", 3,
         str("東x   ")},
        {"a narrow one over it leaves a blank in its other half", "@3;1;%5s", "c21:", "東西" + L2 + "x",
         "x 西", "", 1, str("x 西 ")},
        {"a wide one over two narrow ones", "@3;1;%5s", "c21:", "abc" + L3 + "東", "東c", "", 2,
         str("東c  ")},
        {"e and a combining acute are stored as é", "@3;1;%5s", "c21:", "e\xcc\x81x", "éx", "", 2,
         str("éx   ")},
        {"composed on the last cell", "@3;1;%2s", "c9:", "ae\xcc\x81", "aé", "", 1, str("aé")},
        {"a mark without a composite is refused, saying so", "@3;1;%5s", "c21:", "x\xcc\x81", "x",
         NO_COMPOSITE, 1, str("x    ")},
        {"a mark after a move composes with nothing", "@3;1;%5s", "c21:", "e" + std::string(LEFT) +
         "\xcc\x81", "e", NO_COMPOSITE, 0, str("e    ")},
    }, UTF8);
}

// The fill character shows where a field ends: after a text of characters
// it fills the cells that are left, neither more nor fewer.
TEST(FormChars, Utf8FillAfterCharacters)
{
    rig::Pty p(drv({"@3;1;^R%*8s~R", "c20:Zoë"}, "marker-noattr", UTF8));
    ASSERT_TRUE(ready(p));
    EXPECT_NE(p.raw().find("<2;0>Zoë_____<"), std::string::npos) << p.raw();
    size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, std::string(CTRL_U) + "ä"));
    EXPECT_EQ(p.raw_since(mark), "________<2;0>ä");   // the cursor was on the first cell
    p.type("\r");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("ä       ")}));
}

// strace shows the driver's reads of the keyboard and its writes to the
// screen: from the first byte of one character to the first byte of the
// next there is at most one write, so a character of several bytes costs
// one write like any key, in a field with attributes too. Its bytes after
// the first are read without a further wait: the wait, a read per byte and
// the write.
TEST(FormChars, OneWritePerCharacter)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    // LeakSanitizer cannot work under a tracer; the other tests check leaks.
    rig::Options o = drv({}, "marker", {{"LC_ALL", "C.UTF-8"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    const std::string log = "trace.txt";
    o.argv = {"/usr/bin/strace", "-f", "-qq", "-xx", "-o", log,
              rig::bin_dir() + "/formdrv", "@3;1;^R%8s~R", "c40:"};
    rig::Pty p(o);
    ASSERT_TRUE(ready(p));
    const std::vector<std::string> typed = {"ä", "€", "x", "\xf0\x90\x80\x80", "ö", "\b", "ü"};
    for (const std::string &k : typed)
        ASSERT_TRUE(keys(p, k));
    p.type("\r");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("ä€x\xf0\x90\x80\x80ü   ")}));

    std::ifstream f(p.cwd() + "/" + log);
    ASSERT_TRUE(f.good()) << "no trace";
    KeyWrites w = writes_per_key(f, true);
    EXPECT_EQ(w.keys, 8);
    EXPECT_LE(w.worst, 1);
    ASSERT_EQ(w.calls.size(), typed.size());
    for (size_t k = 0; k < typed.size(); k++)
        EXPECT_LE(w.calls[k], static_cast<int>(typed[k].size()) + 2) << "character " << k;
}

TEST(FormChars, Utf8RefusesWhatFillsNoSingleCell)
{
    const std::vector<std::pair<const char *, std::string>> bad = {
        {"a byte that begins nothing", "\xff"},
        {"another", "\xfe"},
        {"a lone continuation byte", "\x80"},
        {"an overlong slash", "\xc0\xaf"},
        {"an overlong three-byte form", "\xe0\x80\xaf"},
        {"a surrogate", "\xed\xa0\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
        {"a C1 control (NEL)", "\xc2\x85"},
        {"a zero-width space", "\xe2\x80\x8b"},
    };
    std::vector<Case> cases;
    for (const auto &b : bad)
        cases.push_back({b.first, "@3;1;%5s", "c20:", "a" + b.second + "b", "ab", ALNUM, 2, str("ab   ")});
    run_cases(cases, UTF8);
}

// A sequence is assembled without any timeout: a key that cannot continue
// it ends it unfinished, which is refused, and that key then acts as itself.
TEST(FormChars, Utf8SequenceCutShortByAnotherKey)
{
    run_cases({
        {"by a letter", "@3;1;%5s", "c20:", "a\xc3" "b", "ab", ALNUM, 2, str("ab   ")},
        {"a three-byte sequence by a letter", "@3;1;%5s", "c20:", "a\xe2\x82" "b", "ab", ALNUM, 2,
         str("ab   ")},
        {"by the first byte of a whole character", "@3;1;%5s", "c20:", "a\xc3\xc3\xa4", "aä", ALNUM, 2,
         str("aä   ")},
        {"by an arrow", "@3;1;%5s", "c20:", std::string("ab\xc3") + LEFT + "x", "ax", ALNUM, 2,
         str("ax   ")},
        {"by BS", "@3;1;%5s", "c20:", "ab\xe2\x82\b", "a", ALNUM, 1, str("a    ")},
    }, UTF8);

    // CR after an unfinished sequence still accepts the form.
    rig::Pty p(drv({"@3;1;%5s", "c20:"}, "ansi-site", UTF8));
    ASSERT_TRUE(ready(p));
    p.type("ok\xc3\r");
    ASSERT_EQ(p.wait_exit(), 0) << p.screen();
    EXPECT_EQ(out_of(p), rec(0, {str("ok   ")}));
}

// Each of these characters has a byte whose low seven bits are a key that
// accepts, cancels, interrupts, quits, suspends or stops the output.
TEST(FormChars, NoByteOfACharacterActsAsAKey)
{
    const std::string typed = "Tōkyō Dąb Tăn “–” 会";
    run_cases({
        {"in UTF-8 they are characters, the double-width one in two cells", "@3;1;%20s", "c64:", typed,
         typed, "", 18, str(typed)},
    }, UTF8);
    run_cases({
        {"in the C locale every byte of them is refused", "@3;1;%20s", "c64:", typed, "Tky Db Tn",
         ALNUM, 11, str("Tky Db Tn" + std::string(11, ' '))},
    }, C_LOCALE);
}

TEST(FormChars, TheCallersBufferCountsBytes)
{
    const std::string L2 = std::string(LEFT) + LEFT;
    run_cases({
        {"a character that would not fit is refused, a smaller one still taken", "@3;1;%5s", "c6:",
         "aböüc", "aböc", NO_ROOM, 4, str("aböc")},
        {"a size the call does not show is width + 1", "@3;1;%5s", "C", "ööö", "öö", NO_ROOM, 2,
         str("öö ")},
        {"overtyping with a longer character is refused when full", "@3;1;%5s", "c6:", "abcde" + L2 + "ö",
         "abcde", NO_ROOM, 2, str("abcde")},
        {"overtyping with a shorter one is taken", "@3;1;%5s", "c6:", "aöc" + L2 + "x", "axc", "", 2,
         str("axc  ")},
        {"blanks at the ends take no room, and pad only as far as the bytes go", "@3;1;%5s", "c6:",
         "  äö ", "  äö", "", 4, str("äö ")},
        {"a field of width characters in a big enough buffer", "@3;1;%5s", "c11:", "ééééé", "ééééé", "",
         4, str("ééééé")},
        {"an open list's first word", "@3;1;%5(ab)", "c6:", "ÄÖÜ", "[ÄÖ   ]", NO_ROOM, 3, str("ÄÖ")},
    }, UTF8);
}

class Dir {
public:
    explicit Dir(const std::vector<std::string> &names)
    {
        char tmpl[] = "/tmp/formchars.XXXXXX";
        if (mkdtemp(tmpl))
            path_ = tmpl;
        for (const std::string &n : names) {
            std::ofstream(path_ + "/" + n) << "x";
            names_.push_back(n);
        }
    }
    ~Dir()
    {
        for (const std::string &n : names_)
            unlink((path_ + "/" + n).c_str());
        rmdir(path_.c_str());
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
    std::vector<std::string> names_;
};

TEST(FormChars, Utf8ListFields)
{
    run_cases({
        {"a choice list selects an item that begins with a character", "@3;1;%[Nein,Über]", "I0", "Ü",
         "[ÜBER]", "", 1, "I1"},
        {"case folding knows every letter: ü selects Über", "@3;1;%[Nein,Über]", "I0", "ü", "[ÜBER]",
         "", 1, "I1"},
        {"the choices show a character inside an item in its place", "@3;1;%[Nein,Straße]", "I0", "xn",
         "[NEIN  ]", "Valid choices: NEIN, STRAßE", 1, "I0"},
        {"an item with a blank is shown with it", "@3;1;%[no,new york]", "I0", "ne", "[NEW YORK]", "", 1,
         "I1"},
        {"the longer of two items that begin alike is the one stored", "@3;1;%[ab,abc]", "I0", "abc",
         "[ABC]", "", 1, "I1"},
        {"an open list matches a character", "@3;1;%8(äpfel,birne)", "c20:", "ä", "[äPFEL   ]", "", 2,
         str("äPFEL")},
        {"an open list takes characters as free text", "@3;1;%8(äpfel,birne)", "c20:", "Köln",
         "[KöLN    ]", "", 5, str("KöLN")},
        {"several items begin with the character: it is entered whole", "@3;1;%8(äpfel,ähre,birne)",
         "c20:", "ä", "[ä       ]", "", 2, str("ä")},
        {"a character over a word's start is measured without the rest it blanks", "@3;1;%4(x)", "c5:",
         "aäb" + std::string(LEFT) + LEFT + LEFT + "ö", "[ö   ]", "", 2, str("ö")},
        {"an open list refuses what is no character", "@3;1;%8(äpfel,birne)", "c20:", "x\xff", "[X       ]",
         ALNUM, 2, str("X")},
        {"a choice list answers what is no character with its choices", "@3;1;%[Nein,Über]", "I0",
         "\xcc\x81n", "[NEIN]", "Valid choices: NEIN, ÜBER", 1, "I0"},
        {"a letter matches its own item, not one of the same first byte", "@3;1;%[Öl,Äpfel]", "I0", "ä",
         "[ÄPFEL]", "", 1, "I1"},
    }, UTF8);

    Dir d({"Köln.ps", "Bonn.ps"});
    run_cases({
        {"a directory list of names with characters", "@3;1;%{$FORMDIR/*.ps}", "c20:", "K", "[Köln]", "",
         2, str("Köln.ps")},
    }, {{"LC_ALL", "C.UTF-8"}, {"FORMDIR", d.path()}});
}

// Text before and around a field is measured in the cells the terminal
// shows, as the field's own text is: a field after a label of characters,
// after centred text or a list is painted, entered and filled where it
// stands. In C every byte is a cell (what is no character shows as '?').
TEST(FormChars, LabelsListsAndCentringInCells)
{
    const std::string label = "Straße:     ";
    const std::string x30(30, 'x');
    run_cases({
        {"a field after a label of characters", "@3;1;" + label + "^R%*30s~R", "c64:", "ab",
         label + "ab", "", 14, str("ab" + std::string(28, ' '))},
        {"a full field ends at its last cell", "@3;1;" + label + "^R%*30s~R", "c64:", x30 + "y",
         label + std::string(29, 'x') + "y", "", 41, str(std::string(29, 'x') + "y")},
        {"centred text of characters", "@3;c;Größe@3;50;%3s", "c4:", "ab",
         std::string(36, ' ') + "Größe" + std::string(8, ' ') + "ab", "", 51, str("ab ")},
        {"a list as wide as its widest item", "@3;1;%[Österreich,Schweiz]", "I0", "", "[ÖSTERREICH]", "",
         1, "I0"},
    }, UTF8);
    run_cases({
        {"in C a byte is a cell", "@3;1;%[Österreich,Schweiz]", "I0", "", "[??STERREICH]", "", 1, "I0"},
        {"in C a label of ASCII", "@3;1;Strasse: ^R%5s~R", "c8:", "ab", "Strasse: ab", "", 11,
         str("ab   ")},
    }, C_LOCALE);
}

TEST(FormChars, CLocaleRefusesBytesAbove127)
{
    run_cases({
        {"a UTF-8 character is two refused bytes", "@3;1;%5s", "c20:", "a\xc3\xa4" "b", "ab", ALNUM, 2,
         str("ab   ")},
        {"an ISO-8859-1 byte", "@3;1;%5s", "c20:", "a\xe9" "b", "ab", ALNUM, 2, str("ab   ")},
        {"in an open list", "@3;1;%5(ab)", "c20:", "x\xe9", "[X    ]", ALNUM, 2, str("X")},
    }, C_LOCALE);
}

// The emulator reads UTF-8: what an ISO-8859-1 program shows is checked in
// the bytes it writes.
TEST(FormChars, Latin1BytesPrintableThereAreCharacters)
{
    NEED_LATIN1(env);
    struct L1 {
        const char *what;
        std::string tmpl, keys;
        std::string echo;       // written as these bytes, in one piece
        std::string status, stored;
    };
    const std::vector<L1> cases = {
        {"letters with accents", "@3;1;%5s", "\xe9\xe0\xfc", "\xe9\xe0\xfc", "", str("\xe9\xe0\xfc  ")},
        {"the bytes of a UTF-8 character are two characters here", "@3;1;%5s", "\xc3\xa4", "\xc3\xa4", "",
         str("\xc3\xa4   ")},
        {"a non-breaking space and the currency sign", "@3;1;%5s", "a\xa0\xa4", "a\xa0\xa4", "",
         str("a\xa0\xa4  ")},
        {"C1 controls are refused", "@3;1;%5s", "a\x85" "b", "", ALNUM, str("ab   ")},
        {"an open list keeps the case of what is not ASCII", "@3;1;%5(ab)", "x\xe9", "\xe9", "",
         str("X\xe9")},
    };
    for (const L1 &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({c.tmpl, "c20:"}, "ansi-site", env));
        ASSERT_TRUE(ready(p));
        size_t mark = p.raw_mark();
        ASSERT_TRUE(keys(p, c.keys));
        EXPECT_NE(p.raw_since(mark).find(c.echo), std::string::npos);
        EXPECT_EQ(p.row(0), c.status);
        EXPECT_EQ(p.wait_exit(0), -1);
        p.type("\r");
        ASSERT_EQ(p.wait_exit(), 0) << p.screen();
        EXPECT_EQ(out_of(p), rec(0, {c.stored}));
    }
}

}  // namespace

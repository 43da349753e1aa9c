// SPDX-License-Identifier: MIT
// List fields through the driver on the "marker" terminal: choice and open
// lists (items, masks and their numbering, the initial choice), and
// directory lists over temporary directories (environment variable,
// suffix, dot names, the width from the longest name, the status-line
// reports, the caller's array size).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "support/workdir.h"
#include "template_test.h"

namespace {

// A temporary directory holding the given (empty) files; removed at the end.
class TempDir {
public:
    explicit TempDir(const std::vector<std::string> &files) : dir_("tmpl-lists")
    {
        for (const std::string &f : files)
            support::write_file(dir_ / f, "x\n");
    }
    std::string path() const { return dir_.str(); }

    // The names as readdir returns them, filtered like a directory list,
    // numbered from 0: "0:a,1:c".
    std::string listed(const std::string &suffix = "", size_t longest = 80) const
    {
        std::string out;
        DIR *d = opendir(path().c_str());
        int i = 0;
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n[0] == '.')
                continue;
            if (!suffix.empty()) {
                if (n.size() <= suffix.size() ||
                    n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0)
                    continue;
                n.resize(n.size() - suffix.size());
            }
            if (n.size() > longest)
                continue;
            out += (out.empty() ? "" : ",") + std::to_string(i++) + ":" + n;
        }
        closedir(d);
        return out;
    }
    // The text of the first name listed.
    std::string first(const std::string &suffix = "") const
    {
        std::string l = listed(suffix);
        return l.substr(2, l.find(',') == std::string::npos ? std::string::npos : l.find(',') - 2);
    }

private:
    support::WorkDir dir_;
};

tmpl::Run run_env(const std::vector<std::string> &words, const std::map<std::string, std::string> &env,
                  const std::string &cwd = "")
{
    tmpl::Setup s;
    s.env = env;
    s.cwd = cwd;
    return tmpl::run(words, s);
}

TEST(TemplateLists, ChoiceListItemsMasksAndNumbering)
{
    struct Case {
        const char *what;
        std::vector<std::string> words;
        std::string choices;   // index:text of the ring, from `choices`
        std::string cur;       // the initial choice
        std::string width;
    };
    const std::vector<Case> cases = {
        {"two items", {"%*[No,yes]", "I0"}, "0:NO,1:YES", "0:NO", "3"},
        {"blanks around items dropped", {"%*[  red  , green ]", "I1"}, "0:RED,1:GREEN",
         "1:GREEN", "5"},
        {"an empty item between commas", {"%*[a,,b]", "I1"}, "0:A,1:,2:B", "1:", "1"},
        {"an item of blanks between commas is empty", {"%*[a, ,b]", "I1"}, "0:A,1:,2:B", "1:",
         "1"},
        {"the designation sequence is dropped", {"%*[\x1b$Bxyz,\x1b$@ab]", "I0"},
         "0:XYZ,1:AB", "0:XYZ", "3"},
        {"ESC inside an item is a character", {"%*[a\x1b" "b]", "I0"}, "0:A\\EB", "0:A\\EB", "3"},
        {"one item: a ring of one", {"%*[only]", "I0"}, "0:ONLY", "0:ONLY", "4"},
        {"< mask keeps written numbers", {"%*<5[a,b,c]", "I2"}, "0:A,2:C", "2:C", "1"},
        {"< mask: a number it dropped gives the last node", {"%*<5[a,b,c]", "I1"}, "0:A,2:C",
         "2:C", "1"},
        {"< mask: a number beyond the mask gives 0", {"%*<5[a,b,c]", "I3"}, "0:A,2:C", "0:A",
         "1"},
        // 1 shifted left by a negative number is a fraction: below a
        // positive mask, so the number stays and no node has it.
        {"< mask: a negative number gives the last node", {"%*<5[a,b,c]", "I-1"}, "0:A,2:C",
         "2:C", "1"},
        {"a negative < mask: every number exceeds it, a negative one too",
         {"%*<$[a,b,c]", "i-1", "I-1"}, "0:A,1:B,2:C", "0:A", "1"},
        {"> mask renumbers", {"%*>5[a,b,c]", "I1"}, "0:A,1:C", "1:C", "1"},
        {"> mask: beyond the kept items gives 0", {"%*>5[a,b,c]", "I2"}, "0:A,1:C", "0:A", "1"},
        {"$ mask", {"%*<$[a,b,c]", "i6", "I1"}, "1:B,2:C", "1:B", "1"},
        {"$ > mask", {"%*>$[a,b,c]", "i6", "I1"}, "0:B,1:C", "1:C", "1"},
        {"explicit width with a mask after it", {"%*4<6[a,b,c]", "I2"}, "1:B,2:C", "2:C", "4"},
        {"the width counts every written item", {"%*>1[a,bbbbbb]", "I0"}, "0:A", "0:A", "6"},
        {"bits past 31 keep nothing", {"%*<$[" + std::string("a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,"
                                                         "q,r,s,t,u,v,w,x,y,z,0,1,2,3,4,5,6,7]"),
                                       "i-2147483648", "I0"},
         "31:5", "31:5", "1"},
        {"not preset: the first node", {"%<6[a,b,c]", "I2"}, "1:B,2:C", "1:B", "1"},
        {"open list: no bound before ( is read", {"%*5<3(a,b,c)", "c8:"}, "0:A,1:B,2:C",
         "2:C", "5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tmpl::Run r = tmpl::run(c.words);
        ASSERT_EQ(r.status, 0) << r.raw;
        EXPECT_EQ(tmpl::choices(r, 1), c.choices);
        EXPECT_EQ(tmpl::field(r, 1, "cur"), c.cur);
        EXPECT_EQ(tmpl::field(r, 1, "width"), c.width);
        EXPECT_EQ(r.fields.find("BROKEN"), std::string::npos) << r.fields;
    }
}

TEST(TemplateLists, FormWithoutInputFieldsHasAnEmptyList)
{
    tmpl::Run r = tmpl::run({"@3;3;text %#5d", "I1"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.fields, "end row=3 col=13 attr=0\n");
}

TEST(TemplateLists, DirectoryListFromAVariableWithSuffix)
{
    TempDir d({"a.ps", "b.txt", ".x.ps", "ps", "c.ps"});
    tmpl::Run r = run_env({"@3;3;%{$D/*.ps}x", "c16:"}, {{"D", d.path()}});
    ASSERT_EQ(r.status, 0) << r.raw;
    EXPECT_EQ(tmpl::choices(r, 1), d.listed(".ps"));
    EXPECT_EQ(tmpl::choices(r, 1).size(), 7u);   // two names of one letter
    EXPECT_EQ(tmpl::field(r, 1, "width"), "1");
    EXPECT_EQ(tmpl::field(r, 1, "suffix"), ".ps");
    EXPECT_EQ(tmpl::field(r, 1, "type"), "8");
    EXPECT_EQ(tmpl::field(r, 1, "required"), "1");
    EXPECT_EQ(tmpl::field(r, 1, "item_whole"), "1");
    EXPECT_EQ(tmpl::field(r, 1, "cur"), "0:" + d.first(".ps"));
    // Not preset: the first name; the scanner advances width + 2.
    EXPECT_EQ(r.paint, "<2;2>[" + d.first(".ps") + "]x");
    EXPECT_NE(r.fields.find("end row=3 col=7 attr=0"), std::string::npos) << r.fields;
}

// A suffix of 11 characters is the longest the record holds.
TEST(TemplateLists, DirectoryListSuffixOfElevenCharacters)
{
    TempDir d({"x.abcdefghij", "y.ps"});
    tmpl::Run r = run_env({"%{$D/*.abcdefghij}", "c16:"}, {{"D", d.path()}});
    ASSERT_EQ(r.status, 0) << r.raw;
    EXPECT_EQ(tmpl::field(r, 1, "suffix"), ".abcdefghij");
    EXPECT_EQ(tmpl::choices(r, 1), "0:x");
}

TEST(TemplateLists, DirectoryListPreset)
{
    TempDir d({"a.ps", "c.ps", "long.ps"});
    const std::map<std::string, std::string> env = {{"D", d.path()}};
    struct Case {
        const char *what;
        std::string value;
        std::string buf;
        std::string cur;   // text of the initial choice
    };
    const std::vector<Case> cases = {
        {"a listed name with its suffix", "c.ps", "c", "c"},
        {"the longest name", "long.ps", "long", "long"},
        {"a name not listed: the first node", "zz.ps", d.first(".ps") +
             std::string(4 - d.first(".ps").size(), ' '), d.first(".ps")},
        {"copy stops at a control character", "c\x01.ps", "c", "c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tmpl::Run r = run_env({"%*{$D/*.ps}", "c16:" + c.value}, env);
        ASSERT_EQ(r.status, 0) << r.raw;
        EXPECT_EQ(tmpl::field(r, 1, "buf"), c.buf);
        EXPECT_EQ(tmpl::field(r, 1, "cur").substr(2), c.cur);
        EXPECT_EQ(tmpl::field(r, 1, "width"), "4");
    }
}

TEST(TemplateLists, DirectoryListWithoutSuffixAndNameLimits)
{
    TempDir d({"a.ps", "b.txt", ".hidden", "abcd", std::string(100, 'n')});
    // No suffix: every name that does not begin with '.', up to the
    // specifier's width (80 by default).
    tmpl::Run r = run_env({"%{$D}", "c100:"}, {{"D", d.path()}});
    ASSERT_EQ(r.status, 0) << r.raw;
    EXPECT_EQ(tmpl::choices(r, 1), d.listed());
    EXPECT_EQ(tmpl::field(r, 1, "width"), "5");
    EXPECT_EQ(tmpl::field(r, 1, "suffix"), "");
    // An explicit width limits the names offered.
    r = run_env({"%4{$D}", "c100:"}, {{"D", d.path()}});
    ASSERT_EQ(r.status, 0) << r.raw;
    EXPECT_EQ(tmpl::choices(r, 1), d.listed("", 4));
    EXPECT_EQ(tmpl::field(r, 1, "width"), "4");
}

TEST(TemplateLists, DirectoryPathForms)
{
    TempDir d({"a.ps", "b.txt"});
    struct Case {
        const char *what;
        std::string spec;
        std::string cwd;
        std::string choices;
    };
    const std::vector<Case> cases = {
        {"a literal path", "%{" + d.path() + "/*.ps}", "", "0:a"},
        {"'*' without '/' before it: the path is kept whole", "%{" + d.path() + "*.ps}", "",
         "0:a"},
        {"'{*.ps}' lists the current directory", "%{*.ps}", d.path(), "0:a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tmpl::Run r = run_env({c.spec, "c16:"}, {{"D", d.path()}}, c.cwd);
        ASSERT_EQ(r.status, 0) << r.raw;
        EXPECT_EQ(tmpl::choices(r, 1), c.choices);
        EXPECT_EQ(tmpl::field(r, 1, "suffix"), ".ps");
    }
    // "{/*}" is the root directory, not an empty path.
    tmpl::Run r = tmpl::run({"%{/*}", "c100:"});
    ASSERT_EQ(r.status, 0) << r.raw;
    EXPECT_NE(("," + tmpl::choices(r, 1) + ",").find(":tmp,"), std::string::npos)
        << tmpl::choices(r, 1);
}

TEST(TemplateLists, DirectoryThatCannotBeOpenedOrIsEmpty)
{
    TempDir empty({});
    TempDir d({"x.txt"});
    struct Case {
        const char *what;
        std::string spec;
        std::string report;   // on the status line
    };
    const std::vector<Case> cases = {
        {"missing directory", "%*{/nonexistent/dir}",
         "Can't open /nonexistent/dir: No such file or directory"},
        {"a file, not a directory", "%*{" + d.path() + "/x.txt}",
         "Can't open " + d.path() + "/x.txt: Not a directory"},
        {"an empty directory", "%*{" + empty.path() + "}", "Empty directory list: " + empty.path()},
        {"no name with the suffix", "%*{" + d.path() + "/*.ps}",
         "Empty directory list: " + d.path()},
        // Only a '*' with nothing before it stands for the current
        // directory; a variable that is set but empty gives an empty path.
        {"a variable set but empty", "%*{$EMPTY}", "Can't open : No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Run where a name would be listed if the empty path were taken
        // for the current directory.
        tmpl::Run r = run_env({"@5;10;^R" + c.spec + "~R ok", "c16:x.ps"}, {{"EMPTY", ""}},
                              d.path());
        ASSERT_EQ(r.status, 0) << r.raw;
        // The report goes to the status line, the cursor back to the field,
        // which is painted empty between its brackets; the form goes on.
        EXPECT_EQ(r.paint, "<4;9><0;0>" + c.report + "<4;9>[] ok");
        EXPECT_EQ(tmpl::field(r, 1, "nchoice"), "0");
        EXPECT_EQ(tmpl::field(r, 1, "width"), "0");
        EXPECT_EQ(tmpl::field(r, 1, "cur"), "-");
        EXPECT_EQ(tmpl::field(r, 1, "item_whole"), "0");
        EXPECT_EQ(tmpl::field(r, 1, "buf"), "");
        EXPECT_EQ(tmpl::choices(r, 1), "");
        EXPECT_NE(r.fields.find("end row=5 col=15 attr=0"), std::string::npos) << r.fields;
    }
}

TEST(TemplateLists, DirectoryFieldArraySize)
{
    TempDir d({"abc.ps", "b.ps"});
    // The chosen name with its suffix and a NUL: 3 + 3 + 1 bytes.
    tmpl::Setup s;
    s.env = {{"D", d.path()}};
    s.opts = {"-q"};
    tmpl::Run r = tmpl::run({"%*{$D/*.ps}", "c6:"}, s);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.raw,
              "<ME><SE><CS>\r\nform argument error: char array of 6 bytes, field needs 7, for: %*{$D/*.ps}\r\n"
              "<ME><SE><CS>");   // the message on the terminal given back
    r = tmpl::run({"%*{$D/*.ps}", "c7:b.ps"}, s);
    EXPECT_EQ(r.status, 0) << r.raw;
    EXPECT_EQ(tmpl::field(r, 1, "buf"), "b");
}

}  // namespace

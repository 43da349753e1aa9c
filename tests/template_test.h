// SPDX-License-Identifier: MIT
// template_test.h - runs the template driver (tests/drivers/tmpldrv.cpp) on
// the pseudo-terminal and hands back what a template test asserts: the
// bytes the scanner wrote, the field list, the exit status, the screen and
// the terminal's settings after the end.
#ifndef TESTS_TEMPLATE_TEST_H
#define TESTS_TEMPLATE_TEST_H

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rig/rig.h"
#include "support/workdir.h"

namespace tmpl {

struct Run {
    int status = -1;
    std::string raw;       // every byte after initform's <CL>
    std::string paint;     // what the scanner wrote: up to the end mark (empty when absent)
    bool ended = false;    // the driver's end mark was written: the scan returned
    std::string fields;    // the driver's field list dump ("" when none)
    std::string screen;
    std::vector<std::string> rows;
    std::vector<std::vector<rig::Cell>> cells;
    int cursor_row = -1, cursor_col = -1;
    bool restored = false;
};

struct Setup {
    std::string term = "marker";
    std::map<std::string, std::string> env;
    std::string cwd;                 // empty: a fresh directory
    std::vector<std::string> opts;   // driver options before the template
};

inline Run run(const std::vector<std::string> &words, const Setup &s = {})
{
    rig::Options o;
    o.argv = {"tmpldrv", "-o", "fields.txt"};
    o.argv.insert(o.argv.end(), s.opts.begin(), s.opts.end());
    o.argv.insert(o.argv.end(), words.begin(), words.end());
    o.term = s.term;
    o.env = s.env;
    o.cwd = s.cwd;
    rig::Pty pty(o);
    Run r;
    r.status = pty.wait_exit();
    std::string raw = pty.raw();
    const std::string cl = s.term.rfind("marker", 0) == 0 ? "<CL>" : "";
    size_t at = cl.empty() ? std::string::npos : raw.find(cl);
    r.raw = at == std::string::npos ? raw : raw.substr(at + cl.size());
    size_t end = r.raw.find("\x1b]2;<<END>>");
    r.ended = end != std::string::npos;
    if (r.ended)
        r.paint = r.raw.substr(0, end);
    r.fields = support::read_file(pty.cwd() + "/fields.txt");
    r.screen = pty.screen();
    for (int i = 0; i < 24; i++) {
        r.rows.push_back(pty.row(i));
        std::vector<rig::Cell> line;
        for (int c = 0; c < 80; c++)
            line.push_back(pty.cell(i, c));
        r.cells.push_back(line);
    }
    r.cursor_row = pty.cursor_row();
    r.cursor_col = pty.cursor_col();
    r.restored = pty.settings_restored();
    return r;
}

// The dump's line for field `seq` ("" when there is none), and one of its
// "name=value" items (values with blanks are bracketed in the dump).
inline std::string field_line(const Run &r, int seq)
{
    std::istringstream in(r.fields);
    std::string line, want = "field seq=" + std::to_string(seq) + " ";
    while (std::getline(in, line))
        if (line.rfind(want, 0) == 0)
            return line;
    return "";
}

inline std::string item(const std::string &line, const std::string &name)
{
    std::string key = " " + name + "=";
    size_t at = line.find(key);
    if (at == std::string::npos)
        return "<none>";
    at += key.size();
    if (line[at] == '[') {
        size_t end = line.find("] ", at);
        if (end == std::string::npos)
            end = line.rfind(']');
        return line.substr(at + 1, end - at - 1);
    }
    if (line[at] == '\'')
        return line.substr(at + 1, 1);
    return line.substr(at, line.find(' ', at) - at);
}

inline std::string field(const Run &r, int seq, const std::string &name)
{
    return item(field_line(r, seq), name);
}

// The choices of field `seq` as "index:text" joined with ",".
inline std::string choices(const Run &r, int seq)
{
    std::istringstream in(r.fields);
    std::string line, out, want = "field seq=" + std::to_string(seq) + " ";
    bool in_field = false;
    while (std::getline(in, line)) {
        if (line.rfind("field ", 0) == 0)
            in_field = line.rfind(want, 0) == 0;
        else if (in_field && line.rfind("  choice ", 0) == 0)
            out += (out.empty() ? "" : ",") + line.substr(9);
    }
    return out;
}

}  // namespace tmpl

#endif

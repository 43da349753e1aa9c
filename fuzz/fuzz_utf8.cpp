// SPDX-License-Identifier: MIT
// fuzz_utf8 - arbitrary byte streams typed into a form in a UTF-8 locale.
//
// The bytes reach getKchar() through a pipe on descriptor 0, followed by CR
// (accept) and ^E (leave, should the accept be refused). The form's output
// goes to a file and is played on a small screen model, so after an
// accepted form every text value can be held against what the screen
// shows: each must be valid UTF-8 of characters one or two cells wide
// (combining marks composed away), fit its buffer (the bytes the call
// showed, or width + 1 when it showed none), take at most its field's
// cells, and be what its field shows; the field that scrolls at most as
// many cells as its buffer's bytes.
#include "fuzz/harness.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Fields from screen row 5 on: a long valid-choices message written on row
// 0 may wrap over the rows below it.
const char form_template[] =
    "@6;1;Name %8s"
    "@7;1;Tight %5s"
    "@8;1;Loose %5s"
    "@9;1;Open %8(äpfel,birne,öl)"
    "@10;1;Pick %*[Nein,Über,Ja]"
    "@11;1;Hidden %?6s"
    "@12;1;Long %6s";
const char script[] = "c40:\nc6:\nC\nc20:\nI0\nc30:\nc40:";
const char *const items[] = {"NEIN", "ÜBER", "JA"};

struct TextField {
    size_t arg;
    int row, col, width;     // 0-based screen position of the first cell
    size_t size;             // bytes the value may take with its NUL
    bool word;               // an open list: the value is the first word
    bool shown;
    int cells = 0;           // a field that scrolls: the cells of its text
};
const TextField text_fields[] = {
    {0, 5, 5, 8, 40, false, true},
    {1, 6, 6, 5, 6, false, true},
    {2, 7, 6, 5, 6, false, true},       // its size unseen: width + 1
    {3, 8, 6, 8, 20, true, true},
    {5, 10, 7, 6, 30, false, false},
    {6, 11, 5, 6, 40, false, false, 39},
};

// Control sequences the screen model knows: they begin with a byte no field
// ever shows.
constexpr char ESC1 = '\x1c', ESC2 = '\x1d';

void set_output_caps()
{
    static char cm[] = "\x1c%p1%d;%p2%d\x1d", cl[] = "\x1c" "C\x1d", cd[] = "\x1c" "D\x1d",
                ce[] = "\x1c" "E\x1d", nd[] = "\x1c" "N\x1d", other[] = "\x1c" "A\x1d";
    fm.cm = cm;
    fm.cl = cl;
    fm.cd = cd;
    fm.ce = ce;
    fm.nd = nd;
    for (char *fm_t::*s : {&fm_t::mb, &fm_t::md, &fm_t::mr, &fm_t::me, &fm_t::se, &fm_t::so,
                           &fm_t::ue, &fm_t::us, &fm_t::dl, &fm_t::CE, &fm_t::CS, &fm_t::WE,
                           &fm_t::WS})
        fm.*s = other;
}

[[noreturn]] void wrong(const char *what, const std::string &detail)
{
    fprintf(stderr, "accepted form: %s: [%s]\n", what, detail.c_str());
    abort();
}

// 80 by 24 cells, each the bytes of one character; autowrap at the margin.
struct Screen {
    std::vector<std::string> cell = std::vector<std::string>(24 * 80, " ");
    int row = 0, col = 0;

    void clear_from(int r, int c)
    {
        for (int i = r * 80 + c; i < 24 * 80; i++)
            cell[static_cast<size_t>(i)] = " ";
    }
    // A wide character's second cell holds "": writing over either half
    // blanks the other, as a terminal does.
    std::string &at(int c) { return cell[static_cast<size_t>(row * 80 + c)]; }
    void put(const std::string &ch, int w)
    {
        if (col + w > 80) {
            col = 0;
            row++;
        }
        if (row >= 24)
            return;
        for (int k = col; k < col + w; k++) {
            if (at(k).empty() && k > 0)
                at(k - 1) = " ";
            if (k + 1 < 80 && at(k + 1).empty())
                at(k + 1) = " ";
        }
        at(col) = ch;
        if (w == 2)
            at(col + 1) = "";
        col += w;
    }
    void play(const std::string &out)
    {
        for (size_t i = 0; i < out.size();) {
            unsigned char b = static_cast<unsigned char>(out[i]);
            if (b == static_cast<unsigned char>(ESC1)) {
                size_t end = out.find(ESC2, i);
                if (end == std::string::npos)
                    wrong("an unfinished control sequence", out.substr(i));
                std::string s = out.substr(i + 1, end - i - 1);
                int r, c;
                if (sscanf(s.c_str(), "%d;%d", &r, &c) == 2) {
                    row = r;
                    col = c;
                } else if (s == "C") {
                    clear_from(0, 0);
                    row = col = 0;
                } else if (s == "D") {
                    clear_from(row, col);
                } else if (s == "E") {
                    for (int k = col; k < 80; k++)
                        cell[static_cast<size_t>(row * 80 + k)] = " ";
                } else if (s == "N") {
                    col++;
                }
                i = end + 1;
            } else if (b == '\b') {
                if (col > 0)
                    col--;
                i++;
            } else if (b < ' ' || b == 0x7f) {
                i++;       // the bell; nothing else is ever written
            } else {
                size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                wchar_t wc;
                mbstate_t st{};
                const bool wide = mbrtowc(&wc, out.data() + i, n, &st) == n && wcwidth(wc) == 2;
                put(out.substr(i, n), wide ? 2 : 1);
                i += n;
            }
        }
    }
    std::string text(int r, int c, int width) const
    {
        std::string s;
        for (int k = 0; k < width; k++)
            s += cell[static_cast<size_t>(r * 80 + c + k)];
        return s;
    }
};

// Valid UTF-8 of characters that each fill one or two cells; their cells.
int characters(const std::string &v)
{
    mbstate_t st{};
    int n = 0;
    for (size_t i = 0; i < v.size();) {
        wchar_t wc;
        size_t len = mbrtowc(&wc, v.data() + i, v.size() - i, &st);
        if (len == 0 || len > 4 || !iswprint(static_cast<wint_t>(wc)) || wcwidth(wc) < 1 ||
            wcwidth(wc) > 2)
            wrong("a value that is not valid UTF-8 of characters of one or two cells", v);
        n += wcwidth(wc);
        i += len;
    }
    return n;
}

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void check(const fuzz::Args &a, const Screen &scr)
{
    for (const TextField &t : text_fields) {
        const char *p = a.arg(t.arg).cp;
        std::string v(p, strnlen(p, t.size));
        if (v.size() >= t.size)
            wrong("a value that does not fit its buffer", v);
        if (characters(v) > (t.cells ? t.cells : t.width))
            wrong("a value of more cells than its field", v);
        if (!t.shown)
            continue;
        std::string on = scr.text(t.row, t.col, t.width);
        if (t.word) {
            size_t sp = on.find(' ');
            if (sp != std::string::npos)
                on.resize(sp);
            if (on != v)
                wrong(("an open list that shows [" + on + "] and stores").c_str(), v);
        } else if (trim(on) != trim(v)) {
            wrong(("a text field that shows [" + on + "] and stores").c_str(), v);
        }
    }
    int pick = *a.arg(4).ip;
    if (pick < 0 || pick > 2)
        wrong("a choice that is not one of the items", std::to_string(pick));
    std::string on = trim(scr.text(9, 6, 5));
    if (on != items[pick])
        wrong(("a choice list that shows [" + on + "] and stores").c_str(), items[pick]);
}

// Standard output into a file of its own, emptied for every input.
FILE *screen_file()
{
    static FILE *f = nullptr;
    if (!f) {
        char path[] = "/tmp/vorn-fuzz-utf8-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0)
            abort();
        unlink(path);
        fflush(stdout);
        if (dup2(fd, STDOUT_FILENO) < 0)
            abort();
        close(fd);
        f = stdout;
    }
    return f;
}

std::string take_output(FILE *f)
{
    fflush(f);
    std::string out;
    char buf[4096];
    off_t at = 0;
    for (ssize_t n; (n = pread(fileno(f), buf, sizeof buf, at)) > 0; at += n)
        out.append(buf, static_cast<size_t>(n));
    if (ftruncate(fileno(f), 0) != 0 || fseek(f, 0, SEEK_SET) != 0)
        abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    fuzz::setup(fuzz::KEYS_ANSI);
    static const bool ready = [] {
        if (!setlocale(LC_CTYPE, "C.UTF-8"))
            abort();
        return true;
    }();
    (void)ready;
    set_output_caps();
    FILE *out = screen_file();
    take_output(out);

    std::string typed(reinterpret_cast<const char *>(data), size);
    typed += "\r\x05\x05\x05";
    fuzz::feed(typed.data(), typed.size());

    fuzz::Args args(script);
    int r = putformv(1, 0, 1, form_template, args.cursor());
    Screen scr;
    scr.play(take_output(out));
    if (r != 0 && r != -1 && r != -3) {
        fprintf(stderr, "putform returned %d\n", r);
        abort();
    }
    if (r == 0) {
        if (!args.strings_terminated())
            wrong("a value without its terminating NUL", "");
        check(args, scr);
    }
    fuzz::drain_read_ahead();
    return 0;
}

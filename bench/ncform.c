/* SPDX-License-Identifier: MIT */
/* ncform - the fax program's entry form built on ncurses' form library, the
   yardstick the benchmark measures vorn against: the same eleven fields at
   the same places and widths, the same labels, notes and help banner, the
   same display attributes (bold labels, reverse and underlined fields).

   Keys: TAB next field, Shift-TAB and the up arrow previous, the left and
   right arrows move in a field, BS deletes, printable characters are typed,
   space in the Notify field shows the next choice, ^E leaves (status 0).

   It is driven the way a small ncurses form program usually is: the
   user's locale for characters (setlocale of LC_CTYPE before initscr, as
   curses asks for and as vorn does), initscr, cbreak, noecho, keypad, one form posted on stdscr, form_driver for every
   key, getch refreshing the screen before each wait. */
#include <curses.h>
#include <form.h>
#include <locale.h>
#include <stdlib.h>

struct spec {
    int row, col, width;   /* 0-based, as ncurses counts */
    bool underline;
};

/* vorn's template, 1-based: row 4 to 14 every other line, then 15 to 18;
   the fields start after "Label" and its blanks. */
static const struct spec specs[] = {
    {3, 18, 29, false},  /* Phone Number */
    {5, 18, 50, false},  /* File Name */
    {7, 18, 39, false},  /* To */
    {9, 18, 39, false},  /* Company */
    {11, 18, 39, false}, /* Subject */
    {13, 18, 5, false},  /* Time to Send */
    {13, 60, 3, false},  /* Notify after each attempt */
    {14, 17, 55, true},  /* Comments, four lines */
    {15, 17, 55, true},
    {16, 17, 55, true},
    {17, 17, 55, true},
};
enum { NFIELDS = sizeof specs / sizeof specs[0], NOTIFY = 6 };

static const char *choices[] = {"NO", "YES", NULL};

static void label(int row, int col, const char *text, bool bold)
{
    if (bold)
        attron(A_BOLD);
    mvaddstr(row, col, text);
    if (bold)
        attroff(A_BOLD);
}

static void paint_labels(void)
{
    label(1, 31, "Transmit Telefax", true);
    label(3, 4, "Phone Number", true);
    label(5, 4, "File Name", true);
    label(7, 4, "To:", true);
    label(9, 4, "Company:", true);
    label(11, 4, "Subject:", true);
    label(13, 4, "Time to Send:", true);
    label(13, 32, "Notify after each attempt: [", false);
    label(13, 63, "]", false);
    label(14, 4, "Comments:", true);
    label(15, 4, "   (use)", false);
    label(16, 4, "  (tab for)", false);
    label(17, 4, " (next line)", false);
    label(19, 4, "1. 'To', 'Company', 'Subject', and 'Comments' are optional; ", false);
    label(20, 4, "   no cover sheet will be generated if all are left blank.", false);
    label(21, 4, "2. Phone number can be an alias (/usr/local/lib/fax/alias.fax or ~/.faxrc).", false);
    label(23, 5, "CR-Accept  ^E-Cancel  HOME  ^U-Clear  Arrows/TAB/BS|Cursor/Next/Prev", false);
}

int main(void)
{
    FIELD *fields[NFIELDS + 1];
    for (int i = 0; i < NFIELDS; i++) {
        const struct spec *s = &specs[i];
        fields[i] = new_field(1, s->width, s->row, s->col, 0, 0);
        if (!fields[i])
            return 1;
        set_field_back(fields[i], s->underline ? A_UNDERLINE : A_REVERSE);
        field_opts_off(fields[i], O_AUTOSKIP);
    }
    fields[NFIELDS] = NULL;
    set_field_type(fields[NOTIFY], TYPE_ENUM, choices, 0, 0);
    set_field_buffer(fields[NOTIFY], 0, "NO");

    setlocale(LC_CTYPE, "");
    initscr();
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    FORM *form = new_form(fields);
    if (!form) {
        endwin();
        return 1;
    }
    /* post_form clears the form's window (stdscr) before it draws the
       fields: the labels come after it. */
    post_form(form);
    paint_labels();
    pos_form_cursor(form);
    refresh();

    for (;;) {
        const int ch = getch();
        int req;
        switch (ch) {
        case 5: /* ^E */
            unpost_form(form);
            free_form(form);
            for (int i = 0; i < NFIELDS; i++)
                free_field(fields[i]);
            endwin();
            return 0;
        case '\t':
        case KEY_DOWN:
            req = REQ_NEXT_FIELD;
            break;
        case KEY_BTAB:
        case KEY_UP:
            req = REQ_PREV_FIELD;
            break;
        case KEY_LEFT:
            req = REQ_PREV_CHAR;
            break;
        case KEY_RIGHT:
            req = REQ_NEXT_CHAR;
            break;
        case 8:
        case 127:
        case KEY_BACKSPACE:
            req = REQ_DEL_PREV;
            break;
        case ' ':
            req = current_field(form) == fields[NOTIFY] ? REQ_NEXT_CHOICE : ' ';
            break;
        default:
            req = ch;
            break;
        }
        form_driver(form, req);
    }
}

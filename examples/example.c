// SPDX-License-Identifier: MIT
// example.c - the form of example.cpp, from C: the arguments go to
// putforma() as an array built with the FORM_ macros, which check each
// argument's type and take each char array's size, so a field wider than
// its array is refused instead of overrunning it.
//
//   flags=$(pkg-config --cflags --libs vornform)
//   cc -std=c99 -o example-c example.c $flags
//
// Run it in a directory that holds a few .txt files: the
// Document field offers their names. After Return it prints
// what was accepted; after Ctrl-E or Home, "Cancelled.".
#include <form/form.h>

#include <locale.h>
#include <stdio.h>
#include <string.h>

// One label and one field a line: "@+1;+0;" moves one row
// down, to the column of the previous position.
static const char tmpl[] =
    "@2;c;^*Forms library example~*"
    "@4;5;Name       ^R%!*20s~R"
    "@+1;+0;PIN        ^R%?4s~R"
    "@+1;+0;Copies     ^R%*2>1<20d~R  (1 to 20)"
    "@+1;+0;Pages      ^R%*6l~R"
    "@+1;+0;Weight kg  ^R%*6.2f~R"
    "@+1;+0;Rate       ^R%*10.4F~R"
    "@+1;+0;Colour     ^R%*6x~R  (hexadecimal)"
    "@+1;+0;Priority   %*[Low,Normal,High]"
    "@+1;+0;Quality    %*10(Fine,Standard)"
    "@+1;+0;Document   %*{./*.txt}"
    "@+2;+0;Version %#s, build %#3d";

// Text fields come back padded with blanks to their width.
static const char *trimmed(char *s)
{
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        s[--n] = '\0';
    return s;
}

int main(void)
{
    char name[21] = "Ann";
    char pin[5] = "";
    int copies = 1;
    long pages = 10;
    float weight = 2.5f;
    double rate = 0.25;
    unsigned colour = 0xffcc00;
    int priority = 1;          // the item's number: Normal
    char quality[11] = "fine";
    char document[256] = "";
    int build = 7;
    const char *priorities[] = {"Low", "Normal", "High"};
    // %#3d shows an int it is given the address of.
    form_arg args[] = {
        FORM_CHARS(name), FORM_CHARS(pin), FORM_INT_P(&copies),
        FORM_LONG_P(&pages), FORM_FLOAT_P(&weight),
        FORM_DOUBLE_P(&rate), FORM_UINT_P(&colour),
        FORM_INT_P(&priority), FORM_CHARS(quality),
        FORM_CHARS(document), FORM_STR("1.0"), FORM_INT_P(&build),
    };

    setlocale(LC_CTYPE, "");   // the terminal's encoding
    initform(0);
    int r = putforma(1, 0, 1, tmpl, args, FORM_NARGS(args));
    writeterm(fm.cl);
    fflush(stdout);
    uiSetNorm();

    if (r < 0) {
        puts("Cancelled.");
        return 0;
    }
    printf("Name: %s\n", trimmed(name));
    printf("PIN: %zu characters\n", strlen(trimmed(pin)));
    printf("Copies: %d\n", copies);
    printf("Pages: %ld\n", pages);
    printf("Weight: %.2f\n", weight);
    printf("Rate: %.4f\n", rate);
    printf("Colour: %06X\n", colour);
    if (priority >= 0 && priority < 3)
        printf("Priority: %s\n", priorities[priority]);
    printf("Quality: %s\n", quality);
    printf("Document: %s\n", document);
    return 0;
}

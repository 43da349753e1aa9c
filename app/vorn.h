// SPDX-License-Identifier: MIT
// vorn.h - the fax entry program's own routines: the string clean-up of the
// form's values, the phone number alias lookup, the run's temporary file and
// the runner of the two shell commands.
#ifndef APP_VORN_H
#define APP_VORN_H

#include <cstddef>
#include <cstdio>

// The entry form template (617 characters).
extern const char getinfo[618];

// White-space trimming, in place (C locale white space).
void truncate_leading(char *s);
void truncate_trailing(char *s);
void strip_trailing_blanks(char *s);

// Puts a backslash before every backquote, backslash, dollar sign and double
// quote, so the text can stand inside a double-quoted shell word. `size` is
// the size of the buffer s lies in: when the longer text would not fit, s is
// left as it was and -1 is returned; 0 otherwise.
int quote_quotes(char *s, size_t size);

// Phone number aliases: ~/.faxrc, then the site file. The result points into
// a static line buffer that the next lookup overwrites; null when not found
// or when a file exists but cannot be opened.
const char *fax_alias(const char *name);
// Scans an open alias file for name; closes the file in every case.
const char *alias_scan(FILE *file, const char *name);
// The site file's path. Defined weak so a test program can link its own.
const char *alias_site_path();

// The run's temporary file: created new (mode 0600) in $TMPDIR when that is
// an absolute path of plain characters, otherwise in /tmp, and removed at
// exit by a hook registered on creation. The name needs no shell quoting.
// With fd not null the file stays open for writing there (close-on-exec).
// Returns 0, or -1 with errno set (name untouched).
int make_tempfile(char *name, size_t size, int *fd = nullptr);
void remove_tempfile();
// The directory make_tempfile uses under the current environment.
const char *tempfile_dir();

// The document into the temporary file tmpname (open for writing on tmpfd,
// which is closed): a binary document (PDF, TIFF, PNG, JPEG, GIF) copied
// byte for byte, any other through the Ctrl-D filter command line, built
// with quoted, the name escaped for a double-quoted shell word. doc is the
// descriptor open_document() gave. Returns 0 when the whole document is
// in the file; -1 after a message otherwise.
int put_document(int doc, const char *file, const char *quoted, const char *tmpname, int tmpfd);
// Opens the document for put_document without waiting (a FIFO) and
// refuses, with a message naming it, anything but a regular file:
// DOC_REFUSED. DOC_SHELL when it cannot be opened: the filter's shell then
// reports that, as it always has. Otherwise the descriptor.
enum { DOC_REFUSED = -2, DOC_SHELL = -1 };
int open_document(const char *file);
// True when the first bytes are those of a format sendfax takes as it is.
bool binary_document(const unsigned char *head, size_t n);

// The cover-sheet texts of the entry form in ISO-8859-1, the encoding the
// cover sheet prints in. `text` holds To, Company, Subject and the four
// comment lines, in this order, in the locale's encoding. cover_printable()
// is false when one holds a character ISO-8859-1 has not: the status line
// then names it, and the next showing of the form starts in that field.
// cover_to_latin1() converts them in place (no text grows).
enum { COVER_TEXTS = 7 };
bool cover_printable(char *const text[COVER_TEXTS]);
void cover_to_latin1(char *const text[COVER_TEXTS]);

// Runs one command line as system() would (/bin/sh -c), in a process group
// of its own that has the terminal while it runs. Returns the wait status;
// -1 when no child could be started or an interrupt came first; 0 is
// success. An interrupt while it runs ends and reaps the whole group.
int run_shell(const char *command);
// From here on SIGINT, SIGTERM and SIGHUP no longer end the program: they
// are held and end the command that runs (shell_interrupted() then tells),
// and SIGQUIT is ignored as system() ignores it.
void shell_signals_hold();
// The interrupt held or taken since shell_signals_hold(), 0 when none.
int shell_interrupted();

#endif

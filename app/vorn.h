// SPDX-License-Identifier: MIT
// vorn.h - the fax entry program's own routines: the string clean-up of the
// form's values, the checks of an accepted form, the command line and the
// start-up checks, the phone number alias lookup, the run's temporary file
// and the runner of the two shell commands.
#ifndef APP_VORN_H
#define APP_VORN_H

#include <climits>
#include <cstddef>
#include <cstdio>
#include <sys/stat.h>

// The entry form template (617 characters).
extern const char getinfo[618];

// The entry form's input fields, numbered as putform_from() counts them: in
// the template's order, which getinfo.cpp checks against the template.
enum entry_field {
    FIELD_PHONE, FIELD_FILE, FIELD_TO, FIELD_COMPANY, FIELD_SUBJECT, FIELD_WHEN, FIELD_NOTIFY,
    FIELD_COMMENT1, FIELD_COMMENT2, FIELD_COMMENT3, FIELD_COMMENT4, ENTRY_FIELDS
};

// White-space trimming, in place (C locale white space).
void truncate_leading(char *s);
void truncate_trailing(char *s);

// Puts a backslash before every backquote, backslash, dollar sign and double
// quote, so the text can stand inside a double-quoted shell word. `size` is
// the size of the buffer s lies in: when the longer text would not fit, s is
// left as it was and -1 is returned; 0 otherwise.
int quote_quotes(char *s, size_t size);

// Phone number aliases: ~/.faxrc, then the site file. The result points into
// a static line buffer that the next lookup overwrites; null when not found,
// when a file exists but cannot be opened, or when an interrupt is held
// (shell_interrupted()). An alias file that is not a regular file is
// warned about and taken as absent.
const char *fax_alias(const char *name);
// Scans an open alias file for name, a whole line at a time, at most
// ALIAS_READ_MAX bytes of it; closes the file in every case.
const char *alias_scan(FILE *file, const char *name);
enum { ALIAS_READ_MAX = 16 << 20 };
// True when the phone number is a name to look up: its first character is
// a letter in the locale's character set (LC_CTYPE), not only in ASCII.
bool alias_name(const char *phone);
// The site file's path. Defined weak so a test program can link its own.
const char *alias_site_path();

// The run's copy of the document: a new private directory (mode 0700) in
// $TMPDIR when that is an absolute path of plain characters, otherwise in
// /tmp, holding a new file (mode 0600) named base; both removed at exit by
// a hook registered on creation. name gets the file's path. With fd not
// null the file stays open for writing there (close-on-exec). Returns 0, or
// -1 with errno set (name untouched, nothing left).
int make_tempfile(const char *base, char *name, size_t size, int *fd = nullptr);
void remove_tempfile();
// The directory make_tempfile uses under the current environment.
const char *tempfile_dir();
// The last path component of a document's name: the copy's name.
const char *tempfile_base(const char *document);
// The copy's path as one double-quoted shell word ("" before a copy).
const char *tempfile_word();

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
// Opens a regular file for reading without waiting and without making it
// the controlling terminal; *st is its status. NOT_REGULAR (st_mode set)
// for anything else, -1 with errno set when it cannot be opened.
enum { NOT_REGULAR = -2 };
int open_regular(const char *path, struct stat *st);
// "FIFO", "directory", "character device", ... for a file that is not regular.
const char *file_kind(mode_t mode);
// True when the first bytes are those of a format sendfax takes as it is.
bool binary_document(const unsigned char *head, size_t n);

// The cover-sheet texts of the entry form in ISO-8859-1, the encoding the
// cover sheet prints in. `text` holds the values of the fields of
// cover_fields, in that order, in the locale's encoding.
// cover_unprintable() gives the index of the first text that holds a
// character ISO-8859-1 has not, and that character's bytes in `ch`
// (NUL-terminated); -1 when every one can be printed. cover_to_latin1()
// converts them in place (no text grows).
enum { COVER_TEXTS = 7, COVER_CHAR = MB_LEN_MAX + 1 };
struct cover_field {
    entry_field field;
    const char *name;   // as the status line names it
};
extern const cover_field cover_fields[COVER_TEXTS];
int cover_unprintable(char *const text[COVER_TEXTS], char ch[COVER_CHAR]);
void cover_to_latin1(char *const text[COVER_TEXTS]);

// The command line: --help and --version print their text and end the
// program with 0; any other argument prints the usage on standard error
// and ends it with 2.
void command_line(int argc, char **argv);
// Before the terminal is touched: standard input and output must be
// terminals and sendfax and tr must be on PATH; otherwise a message
// ("vorn: ...") on standard error and the end, status 255.
void startup_checks();
// Whether `name` is a program on PATH, as the shell would find it.
bool on_path(const char *name);

// The document's name as a shell would expand it: a leading ~/ or ~user/
// (or ~, ~user alone) replaced by the home directory (HOME, or the
// password database's when HOME is unset, for ~). The result goes into
// out; false when it would not fit (out then holds the name unchanged).
bool expand_tilde(const char *name, char *out, size_t size);
// What keeps `path` from being sent, checked without waiting on it: it
// does not exist or cannot be opened (errno's text), it is not a regular
// file, or it is empty. Null when it can be sent.
const char *document_fault(const char *path);
// fax_alias() with what it writes (its warnings, on standard output and
// error) kept off the form: the first line of it goes into said ("" when
// it wrote nothing).
const char *quiet_alias(const char *name, char *said, size_t size);

// Runs one command line as system() would (/bin/sh -c), in a process group
// of its own that has the terminal while it runs. Returns the wait status;
// -1 when no child could be started or an interrupt came first; 0 is
// success. An interrupt while it runs ends and reaps the whole group.
// file_limit, when not negative, is the largest file (in bytes) the
// command may write (RLIMIT_FSIZE).
int run_shell(const char *command, off_t file_limit = -1);
// Runs the sendfax command line as run_shell does, after a line saying
// that the fax goes to the fax server (fax_server()), with the command's
// output passed on to the terminal through a pseudo-terminal of the
// program's own, so that sendfax writes it as to a terminal, line by line,
// and its request id is seen the moment it is printed. The job is queued
// once sendfax ended with 0 or printed its request id; an interrupt after
// the request id lets sendfax finish for up to SENDFAX_FINISH_MS, and
// "fax queued (request id N)." then tells the user. Returns 0 when the job
// is queued, -1 otherwise.
int run_sendfax(const char *command);
enum { SENDFAX_FINISH_MS = 3000 };
// From here on SIGINT, SIGTERM, SIGHUP and SIGQUIT no longer end the
// program: they are held and end the command that runs (shell_interrupted()
// then tells). One that was ignored when the program started stays so.
void shell_signals_hold();
// The interrupt held since shell_signals_hold() or taken while a command
// ran, 0 when none. Before shell_signals_hold() nothing pending is taken:
// the interrupts the forms library holds off stay its own.
int shell_interrupted();

// The fax server sendfax will reach, as far as the user's side tells: the
// Host (and Port) of ~/.hylarc, or FAXSERVER where no configuration file
// names a host. "" when it is not known.
const char *fax_server();

#endif

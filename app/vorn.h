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
// Returns 0, or -1 with errno set (name untouched).
int make_tempfile(char *name, size_t size);
void remove_tempfile();
// The directory make_tempfile uses under the current environment.
const char *tempfile_dir();

// Runs one command line as system() would (/bin/sh -c), waiting with the
// terminal signals let through to the exit path. Returns the wait status,
// -1 when no child could be started; 0 is success.
int run_shell(const char *command);
// From here on the quit and hangup signals no longer end the program while
// it works with the temporary file: they reach the command that runs, and
// the program then cleans up as after a failed command.
void shell_signals_hold();

#endif

// vorn.h - the fax entry program's own routines.
#ifndef APP_VORN_H
#define APP_VORN_H

// White-space trimming, in place (C locale white space).
void truncate_leading(char *s);
void truncate_trailing(char *s);
void strip_trailing_blanks(char *s);
// Puts a backslash before every backquote, backslash, dollar sign and double
// quote; `size` is the buffer's size, which must hold the longer string.
int quote_quotes(char *s, unsigned long size);

// Phone number aliases: ~/.faxrc, then the site file.
const char *fax_alias(const char *name);

#endif

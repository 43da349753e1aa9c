// SPDX-License-Identifier: MIT
// getinfo - the fax program's entry form: one template for the whole screen,
// and the numbers of its input fields, checked here against the template so
// that no other file counts them by hand.
#include "app/vorn.h"

// The entry form: 14 pieces, 617 characters.
extern constexpr char getinfo[] =
    "@2;32;^*Transmit Telefax~* "
    "@+2;5;^*Phone Number~*  ^R%!*29s~R"
    "@+2;+0;^*File Name~*     ^R%!*50s~R"
    "@+2;+0;^*To:~*           ^R%*39s~R"
    "@+2;+0;^*Company:~*      ^R%*39s~R"
    "@+2;+0;^*Subject:~*      ^R%*39s~R"
    "@+2;+0;^*Time to Send:~* ^R%*5s~R         Notify after each attempt: ^R%*[No,yes]~R"
    "@+1;+0;^*Comments:~*    ^_%*55s~_"
    "@+1;+0;   (use)     ^_%*55s~_"
    "@+1;+0;  (tab for)  ^_%*55s~_"
    "@+1;+0; (next line) ^_%*55s~_"
    "@+2;+0;1. 'To', 'Company', 'Subject', and 'Comments' are optional; \n"
    "@+1;+0;   no cover sheet will be generated if all are left blank."
    "@+1;+0;2. Phone number can be an alias (/usr/local/lib/fax/alias.fax or \\~/.faxrc).";
static_assert(sizeof getinfo == 618, "the entry form is 617 characters");

namespace {

// The number of field specifiers before `at` (the template has no escaped
// '%' and no read-only field).
constexpr int fields_before(size_t at)
{
    int n = 0;
    for (size_t i = 0; i < at; i++)
        n += getinfo[i] == '%';
    return n;
}

constexpr bool starts_with(size_t at, const char *label)
{
    for (size_t i = 0; label[i] != '\0'; i++)
        if (at + i >= sizeof getinfo || getinfo[at + i] != label[i])
            return false;
    return true;
}

// The number of the field that follows `label`, which must stand in the
// template `skip` times before it (the four comment lines share no label).
constexpr int field_after(const char *label, int skip = 0)
{
    for (size_t at = 0; at < sizeof getinfo; at++)
        if (starts_with(at, label) && skip-- == 0)
            return fields_before(at);
    return -1;
}

static_assert(fields_before(sizeof getinfo) == ENTRY_FIELDS);
static_assert(field_after("Phone Number") == FIELD_PHONE);
static_assert(field_after("File Name") == FIELD_FILE);
static_assert(field_after("To:") == FIELD_TO);
static_assert(field_after("Company:") == FIELD_COMPANY);
static_assert(field_after("Subject:") == FIELD_SUBJECT);
static_assert(field_after("Time to Send:") == FIELD_WHEN);
static_assert(field_after("Notify after") == FIELD_NOTIFY);
static_assert(field_after("Comments:") == FIELD_COMMENT1);
static_assert(field_after("@+1;+0;", 0) == FIELD_COMMENT1);
static_assert(field_after("@+1;+0;", 1) == FIELD_COMMENT2);
static_assert(field_after("@+1;+0;", 2) == FIELD_COMMENT3);
static_assert(field_after("@+1;+0;", 3) == FIELD_COMMENT4);

}  // namespace

const cover_field cover_fields[COVER_TEXTS] = {
    {FIELD_TO, "To"},
    {FIELD_COMPANY, "Company"},
    {FIELD_SUBJECT, "Subject"},
    {FIELD_COMMENT1, "Comments"},
    {FIELD_COMMENT2, "Comments"},
    {FIELD_COMMENT3, "Comments"},
    {FIELD_COMMENT4, "Comments"},
};

// SPDX-License-Identifier: MIT
// getinfo - the fax program's entry form: one template for the whole screen.
#include "app/vorn.h"

// The entry form: 14 pieces, 617 characters.
const char getinfo[] =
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

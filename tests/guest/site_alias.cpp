// SPDX-License-Identifier: MIT
// site_alias.cpp - the site alias file of the tests' own build of vorn
// (BUILD/guest/vorn, which the rig runs for "vorn"): it replaces the
// program's weak alias_site_path(), so no test reads the machine's real
// site file. A test that wants a site file names one of its own in
// VORN_TEST_SITE_ALIAS; without it the path is one in the build tree that
// no test makes.
#include <cstdlib>

const char *alias_site_path()
{
    const char *own = getenv("VORN_TEST_SITE_ALIAS");
    return own && *own ? own : GUEST_NO_SITE_ALIAS;
}

// SPDX-License-Identifier: MIT
// locale.h - the single-byte locale the build makes for the tests: the
// environment that selects it, and a skip that says why when it is missing.
#ifndef TESTS_SUPPORT_LOCALE_H
#define TESTS_SUPPORT_LOCALE_H

#include <map>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "rig/rig.h"

namespace support {

// The ISO-8859-1 locale localedef made in the build's own LOCPATH, as
// environment variables; empty when it could not be made.
inline std::map<std::string, std::string> latin1_locale()
{
    const std::string dir = rig::bin_dir() + "/locale";
    struct stat st;
    if (stat((dir + "/en_US.ISO-8859-1/LC_CTYPE").c_str(), &st) != 0)
        return {};
    return {{"LOCPATH", dir}, {"LC_ALL", "en_US.ISO-8859-1"}};
}

}  // namespace support

// Declares `env`, the ISO-8859-1 locale's environment, or skips the calling
// test when the locale is missing.
#define NEED_LATIN1(env)                                                                      \
    const auto env = support::latin1_locale();                                                \
    if (env.empty())                                                                          \
        GTEST_SKIP() << "no ISO-8859-1 locale: localedef could not make en_US.ISO-8859-1 " \
                        "in the build's locale directory (it needs the locales package)"

#endif

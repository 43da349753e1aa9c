// SPDX-License-Identifier: MIT
// The licence: LICENSE holds the MIT terms, and every source file of the
// tree (tracked, or new and not ignored) names its licence at the top, so a
// file added without the line is caught before it lands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <string>
#include <vector>

#include "rig/rig.h"
#include "support/workdir.h"

namespace {

bool ends_with(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string base(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Source files by what they are: programs, build files, packaging files,
// terminal entries, manual pages, scripts (a "#!" line). Data (fuzz corpus, fixtures that
// are documents) and prose are not sources.
bool is_source(const std::string &path, const std::string &text)
{
    const std::string name = base(path);
    if (path.rfind("fuzz/corpus/", 0) == 0)
        return false;
    for (const char *ext : {".c", ".cpp", ".h", ".cmake", ".mk", ".ti", ".dict", ".sh", ".in", ".pc"})
        if (ends_with(name, ext))
            return true;
    if (name == "CMakeLists.txt" || name == "Makefile")
        return true;
    // The packaging files, but those whose formats have no comments.
    if (path.rfind("debian/", 0) == 0)
        return path != "debian/changelog" && path != "debian/copyright" && path != "debian/source/format";
    if (path.rfind("man/", 0) == 0 && name.size() > 2 && name[name.size() - 2] == '.' &&
        isdigit(static_cast<unsigned char>(name.back())))
        return true;
    return text.rfind("#!", 0) == 0;
}

// The line must be among the first lines: after a "#!" line or a manual
// page's preprocessor line, which have to come first.
bool has_spdx(const std::string &text)
{
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i < 3 && std::getline(in, line); ++i)
        if (line.find("SPDX-License-Identifier: MIT") != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(License, LicenseFileHoldsMitTerms)
{
    std::string text = support::read_file(rig::source_dir() + "/LICENSE");
    ASSERT_FALSE(text.empty()) << "no LICENSE at the top of the tree";
    EXPECT_EQ(text.rfind("MIT License\n", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("Copyright (c) 2026 The vorn developers\n"), std::string::npos);
    EXPECT_NE(text.find("Permission is hereby granted, free of charge"), std::string::npos);
    EXPECT_NE(text.find("THE SOFTWARE IS PROVIDED \"AS IS\""), std::string::npos);
}

TEST(License, EverySourceFileCarriesSpdxLine)
{
    const std::string src = rig::source_dir();
    std::string cmd = "git -C '" + src + "' ls-files -z --cached --others --exclude-standard 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string list;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        list.append(buf, n);
    int st = pclose(p);
    if (st != 0 || list.empty())
        GTEST_SKIP() << "the source tree " << src << " is not a git checkout (git lists its files)";

    std::vector<std::string> missing;
    size_t checked = 0;
    for (const std::string &path : support::split_nul(list)) {
        if (access((src + "/" + path).c_str(), R_OK) != 0)
            continue;   // listed but deleted in the work tree
        std::string text = support::read_file(src + "/" + path);
        if (!is_source(path, text))
            continue;
        ++checked;
        if (!has_spdx(text))
            missing.push_back(path);
    }
    EXPECT_GT(checked, 0u) << "no source file found under " << src;
    std::string names;
    for (const auto &m : missing)
        names += "  " + m + "\n";
    EXPECT_TRUE(missing.empty()) << "files without \"SPDX-License-Identifier: MIT\" in their first lines:\n"
                                 << names;
}

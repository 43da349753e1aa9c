// SPDX-License-Identifier: MIT
// workdir.h - the tests' one work-directory fixture and file helpers: a
// fresh directory of the test's own under /tmp, removed with everything in
// it when the object goes; whole files written and read back as bytes, and
// a record of NUL-terminated strings split.
#ifndef TESTS_SUPPORT_WORKDIR_H
#define TESTS_SUPPORT_WORKDIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace support {

namespace fs = std::filesystem;

inline void write_file(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Strings NUL-terminated one after another (a recorded argument list, a
// /proc cmdline); bytes after the last NUL are no string.
inline std::vector<std::string> split_nul(const std::string &s)
{
    std::vector<std::string> v;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] == '\0') {
            v.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return v;
}

class WorkDir {
public:
    // `tag` names the directory ("/tmp/<tag>.XXXXXX"), so one left behind
    // by a killed test says whose it was.
    explicit WorkDir(const std::string &tag = "vorntest")
    {
        std::string t = "/tmp/" + tag + ".XXXXXX";
        if (!mkdtemp(t.data()))
            throw std::runtime_error("mkdtemp " + t);
        path = t;
    }
    // The same, holding the given files, each with `text`.
    WorkDir(const std::string &tag, std::initializer_list<std::string> files,
            const std::string &text = "x\n")
        : WorkDir(tag)
    {
        for (const std::string &f : files)
            write_file(*this / f, text);
    }
    ~WorkDir()
    {
        // A test may have taken the permissions away to provoke an error.
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    WorkDir(const WorkDir &) = delete;
    WorkDir &operator=(const WorkDir &) = delete;

    std::string str() const { return path.string(); }
    std::string operator/(const std::string &name) const { return (path / name).string(); }

    fs::path path;
};

}  // namespace support

#endif

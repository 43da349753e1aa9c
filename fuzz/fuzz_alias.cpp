// SPDX-License-Identifier: MIT
// fuzz_alias - arbitrary alias-file contents through the alias lookup.
//
// Input: one mode byte, the name to look up (up to the first newline), then
// the file's contents (any bytes, NULs included). Mode bit 0 chooses the
// path: alias_scan() on an in-memory stream, or fax_alias() with the
// contents as the user's ~/.faxrc in the fixed directory and a small site
// file of our own. Bits 1-2 choose
// HOME for fax_alias(): the fixed directory, unset (the current directory
// is the fixed one), or a 4000-character value (too long for the path
// buffer: the user file counts as one that cannot be opened, and the site
// file is not tried).
//
// Besides crashes and leaks, each lookup is checked against a model of the
// file format: a line is read whole, its first 255 bytes kept; a key is the
// first run of non-white-space, the value the next run (a NUL ends the
// text); a key or value that runs to the end of a line cut short counts as
// absent.
#include "app/vorn.h"
#include "fuzz/harness.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

// The site file is the fixed directory's, so both files are ours.
const char site_aliases[] = "site-only 999\njane 111\n\nnoval\n";
const char *alias_site_path()
{
    static const std::string path = fuzz::fixed_dir() + "/site.fax";
    return path.c_str();
}

namespace {

bool ws(unsigned char c) { return isspace(c) != 0; }

// The expected value for `name` in `data`, or nullopt when no line matches.
std::optional<std::string> model(std::string_view data, const std::string &name)
{
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        size_t next = nl == std::string_view::npos ? data.size() : nl + 1;
        std::string_view line = data.substr(pos, next - pos);
        pos = next;
        bool whole = line.size() - (nl == std::string_view::npos ? 0 : 1) <= 255;
        std::string_view kept = line.substr(0, 255);
        std::string_view s = kept.substr(0, kept.find('\0'));
        auto cut = [&](size_t at) { return !whole && at == kept.size(); };
        size_t i = 0;
        while (i < s.size() && ws(s[i]))
            i++;
        size_t k = i;
        while (k < s.size() && !ws(s[k]))
            k++;
        if (cut(k) || s.substr(i, k - i) != name)
            continue;
        size_t v = k < s.size() ? k + 1 : k;
        while (v < s.size() && ws(s[v]))
            v++;
        size_t e = v;
        while (e < s.size() && !ws(s[e]))
            e++;
        if (cut(e))
            continue;
        return std::string(s.substr(v, e - v));
    }
    return std::nullopt;
}

void check(const char *got, const std::optional<std::string> &want)
{
    if (got) {
        size_t n = strnlen(got, 256);
        if (n > 253) {
            fprintf(stderr, "alias value of %zu characters\n", n);
            abort();
        }
        for (size_t i = 0; i < n; i++)
            if (ws(got[i])) {
                fprintf(stderr, "alias value holds white space\n");
                abort();
            }
    }
    if (!want ? got != nullptr : (!got || *want != got)) {
        fprintf(stderr, "alias lookup: got %s, expected %s\n",
                got ? got : "(none)", want ? want->c_str() : "(none)");
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setup();
    static bool site_written = false;
    if (!site_written) {
        site_written = true;
        FILE *f = fopen(alias_site_path(), "w");
        if (!f)
            abort();
        fputs(site_aliases, f);
        fclose(f);
    }
    if (size < 1)
        return 0;
    int mode = data[0];
    std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    size_t nl = rest.find('\n');
    if (nl == std::string_view::npos)
        return 0;
    std::string name(rest.substr(0, nl));
    name = name.substr(0, name.find('\0'));
    std::string_view file = rest.substr(nl + 1);
    std::optional<std::string> want = model(file, name);

    if ((mode & 1) == 0) {
        // alias_scan closes the stream itself.
        char *copy = static_cast<char *>(malloc(file.size() + 1));
        if (!file.empty())
            memcpy(copy, file.data(), file.size());
        FILE *f = file.empty() ? fopen("/dev/null", "r") : fmemopen(copy, file.size(), "r");
        if (!f)
            abort();
        check(alias_scan(f, name.c_str()), want);
        free(copy);
        return 0;
    }

    std::string path = fuzz::fixed_dir() + "/.faxrc";
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        abort();
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    static const std::string long_home(4000, 'h');
    switch ((mode >> 1) & 3) {
    case 1: unsetenv("HOME"); break;
    case 2: setenv("HOME", ("/" + long_home).c_str(), 1); break;
    default: setenv("HOME", fuzz::fixed_dir().c_str(), 1); break;
    }
    // Without HOME the user file is .faxrc of the current directory.
    int cwd = -1;
    if (((mode >> 1) & 3) == 1) {
        cwd = open(".", O_RDONLY | O_DIRECTORY);
        if (cwd < 0 || chdir(fuzz::fixed_dir().c_str()) != 0)
            abort();
    }
    const char *got = fax_alias(name.c_str());
    if (cwd >= 0) {
        if (fchdir(cwd) != 0)
            abort();
        close(cwd);
    }
    if (((mode >> 1) & 3) == 2)
        want.reset();
    else if (!want)
        want = model(site_aliases, name);
    check(got, want);
    setenv("HOME", fuzz::fixed_dir().c_str(), 1);
    return 0;
}

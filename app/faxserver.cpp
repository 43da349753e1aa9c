// SPDX-License-Identifier: MIT
// faxserver - which fax server sendfax will hand the fax to, for the line
// the program shows while sendfax runs. sendfax reads the system's
// configuration files, then the user's ~/.hylarc, a later Host or Port
// winning; FAXSERVER counts only where no file names a host. Only what
// the user's side says is shown: a host from a system file can be
// overridden by a sendfax wrapper's -h (as `make run` has it), so with one
// of those in force the server is "not known". The files are opened like
// the alias files (without waiting, regular files only) and read up to a
// bound.
#include "app/vorn.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

enum { CONFIG_READ_MAX = 1 << 16 };

struct setting {
    char host[128] = "", port[16] = "";
    bool host_set = false;   // a file named one (perhaps "")
};

// `value` without the blanks around it and the double quotes of a quoted
// one, into out (cut to its size).
static void take_value(const char *value, char *out, size_t size)
{
    while (*value == ' ' || *value == '\t')
        value++;
    size_t n = strcspn(value, "\r\n");
    while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t'))
        n--;
    if (n >= 2 && value[0] == '"' && value[n - 1] == '"') {
        value++;
        n -= 2;
    }
    if (n >= size)
        n = size - 1;
    memcpy(out, value, n);
    out[n] = '\0';
}

// The Host and Port lines of one configuration file ("Key: value", keys in
// any case, "#" starts a remark line), over what s holds.
static void read_config(const char *path, setting &s)
{
    struct stat st;
    int fd = open_regular(path, &st);
    FILE *f = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (f == nullptr) {
        if (fd >= 0)
            close(fd);
        return;
    }
    char line[256];
    size_t read = 0;
    while (read < CONFIG_READ_MAX && fgets(line, sizeof line, f) != nullptr) {
        read += strlen(line) + 1;
        const char *p = line;
        while (isspace(static_cast<unsigned char>(*p)))
            p++;
        if (strncasecmp(p, "Host:", 5) == 0) {
            take_value(p + 5, s.host, sizeof s.host);
            s.host_set = true;
        } else if (strncasecmp(p, "Port:", 5) == 0) {
            take_value(p + 5, s.port, sizeof s.port);
        }
    }
    fclose(f);
}

const char *fax_server()
{
    static char server[160];
    setting sys, user;
    read_config("/etc/hylafax/hyla.conf", sys);
    read_config("/etc/hylafax/sendfax.conf", sys);
    const char *home = getenv("HOME");
    if (home != nullptr) {
        char path[256];
        if (snprintf(path, sizeof path, "%s/.hylarc", home) < static_cast<int>(sizeof path))
            read_config(path, user);
    }
    server[0] = '\0';
    if (user.host_set && user.host[0] != '\0') {
        const char *port = user.port[0] != '\0' ? user.port : sys.port;
        snprintf(server, sizeof server, "%s%s%s", user.host, port[0] != '\0' ? ":" : "", port);
    } else if (user.host_set || !sys.host_set || sys.host[0] == '\0') {
        const char *env = getenv("FAXSERVER");
        if (env != nullptr)
            snprintf(server, sizeof server, "%s", env);
    }
    return server;
}

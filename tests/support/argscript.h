// SPDX-License-Identifier: MIT
// argscript.h - the arguments of one putform() call written as words, one
// word per argument: a kind letter, then its value. The form test drivers
// take the words from their command line, the fuzz harness from its input.
//
//   i<int>  d<double>                        values (for the '$' options)
//   I<int>  L<long>  U<unsigned>  f<float>  D<double>   pointers to a variable
//   c<size>:<text>  a char array of <size> bytes (1..4096) the call can see,
//                   holding <text> (cut to <size> bytes: then without a NUL)
//   C<text>         a char array of unknown size (4096 bytes)
//   s<text>         a constant string of unknown size
//   S<size>:<text>  a constant char array of <size> bytes, as for c
//   n<kind>         a null pointer of kind I, L, U, f, D or c
//
// Numbers are read as C source writes them (0x.. is hexadecimal). Every
// variable and string is a heap block of exactly its size, so the
// sanitizers catch a read or write past what the argument admits.
#ifndef TESTS_SUPPORT_ARGSCRIPT_H
#define TESTS_SUPPORT_ARGSCRIPT_H

#include "form/form_priv.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace support {

class ArgScript {
public:
    // What stands behind one argument: the heap block of a variable or a
    // string (null for a value or a null pointer).
    struct Var {
        char kind;
        void *p;
        size_t size;
        bool terminated;     // a char array that held a NUL at the start
    };

    explicit ArgScript(const std::vector<std::string_view> &words)
    {
        for (std::string_view w : words)
            add(w);
    }
    ~ArgScript()
    {
        for (const Var &v : vars_)
            free(v.p);
    }
    ArgScript(const ArgScript &) = delete;
    ArgScript &operator=(const ArgScript &) = delete;

    // Every word was understood; else the first that was not.
    bool ok() const { return bad_.empty(); }
    const std::string &bad_word() const { return bad_; }

    size_t size() const { return args_.size(); }
    const form_arg &arg(size_t i) const { return args_.at(i); }
    const std::vector<Var> &vars() const { return vars_; }

    // A cursor at the first argument, for one putform() call.
    form_args *cursor()
    {
        ap_ = form_args{args_.empty() ? nullptr : args_.data(), args_.size(), 0};
        return &ap_;
    }

    // Every char array that held a NUL still holds one inside its size.
    bool strings_terminated() const
    {
        for (const Var &v : vars_)
            if (v.terminated && !memchr(v.p, '\0', v.size))
                return false;
        return true;
    }

    // The variable behind argument i as the drivers record it: the kind
    // letter and the value ("I42", "D2.5"), a char array as [its bytes up
    // to the NUL] and their number; "" for anything else.
    std::string record(size_t i) const
    {
        const Var &v = vars_.at(i);
        char buf[64];
        switch (v.p ? v.kind : 0) {
        case 'I': snprintf(buf, sizeof buf, "I%d", *static_cast<int *>(v.p)); break;
        case 'L': snprintf(buf, sizeof buf, "L%ld", *static_cast<long *>(v.p)); break;
        case 'U': snprintf(buf, sizeof buf, "U%u", *static_cast<unsigned *>(v.p)); break;
        case 'f':
            snprintf(buf, sizeof buf, "f%.9g", static_cast<double>(*static_cast<float *>(v.p)));
            break;
        case 'D': snprintf(buf, sizeof buf, "D%.17g", *static_cast<double *>(v.p)); break;
        case 'c':
        case 'C': {
            const char *s = static_cast<const char *>(v.p);
            size_t n = strnlen(s, v.size);
            return "c[" + std::string(s, n) + "] " + std::to_string(n);
        }
        default: return "";
        }
        return buf;
    }

private:
    static long to_long(std::string_view s)
    {
        std::string t(s.substr(0, 40));
        return strtol(t.c_str(), nullptr, 0);
    }
    static double to_double(std::string_view s)
    {
        std::string t(s.substr(0, 40));
        return strtod(t.c_str(), nullptr);
    }
    // "<size>:<text>": the size, 1..4096, and the text after the colon.
    static size_t sized(std::string_view *val)
    {
        size_t colon = val->find(':');
        long want = to_long(val->substr(0, colon));
        *val = colon == std::string_view::npos ? std::string_view{} : val->substr(colon + 1);
        return want < 1 ? 1 : want > 4096 ? 4096 : static_cast<size_t>(want);
    }

    void *block(char kind, size_t n)
    {
        void *p = calloc(1, n);
        if (!p)
            abort();
        vars_.push_back({kind, p, n, false});
        return p;
    }
    // A char array of n bytes holding text, cut to n bytes.
    char *chars(char kind, size_t n, std::string_view text)
    {
        char *p = static_cast<char *>(block(kind, n));
        size_t k = text.size() < n ? text.size() : n;
        if (k)
            memcpy(p, text.data(), k);
        vars_.back().terminated = k < n;
        return p;
    }
    template <class T>
    T *variable(char kind, T value)
    {
        T *p = static_cast<T *>(block(kind, sizeof(T)));
        *p = value;
        return p;
    }
    void value(form_arg a)
    {
        vars_.push_back({0, nullptr, 0, false});
        args_.push_back(a);
    }

    void add(std::string_view w)
    {
        if (w.empty()) {
            bad_ = bad_.empty() ? "(empty)" : bad_;
            return;
        }
        const char kind = w[0];
        std::string_view val = w.substr(1);
        switch (kind) {
        case 'i': value(form_arg(static_cast<int>(to_long(val)))); return;
        case 'd': value(form_arg(to_double(val))); return;
        case 'I': args_.emplace_back(variable(kind, static_cast<int>(to_long(val)))); return;
        case 'L': args_.emplace_back(variable(kind, to_long(val))); return;
        case 'U': args_.emplace_back(variable(kind, static_cast<unsigned>(to_long(val)))); return;
        case 'f': {
            // A float cannot hold every double: the text is clamped to it.
            double d = to_double(val);
            float f = d > FLT_MAX ? FLT_MAX : d < -FLT_MAX ? -FLT_MAX
                                            : strtof(std::string(val.substr(0, 40)).c_str(), nullptr);
            args_.emplace_back(variable(kind, f));
            return;
        }
        case 'D': args_.emplace_back(variable(kind, to_double(val))); return;
        case 'c':
        case 'S': {
            size_t n = sized(&val);
            char *p = chars(kind, n, val);
            form_arg a = kind == 'c' ? form_arg(p) : form_arg(static_cast<const char *>(p));
            a.size = n;
            args_.push_back(a);
            return;
        }
        case 'C':
            args_.emplace_back(chars(kind, 4096, val.substr(0, 4095)));
            return;
        case 's': {
            char *p = chars(kind, val.size() + 1, val);
            args_.emplace_back(static_cast<const char *>(p));
            return;
        }
        case 'n':
            switch (val.empty() ? 0 : val[0]) {
            case 'I': value(form_arg(static_cast<int *>(nullptr))); return;
            case 'L': value(form_arg(static_cast<long *>(nullptr))); return;
            case 'U': value(form_arg(static_cast<unsigned *>(nullptr))); return;
            case 'f': value(form_arg(static_cast<float *>(nullptr))); return;
            case 'D': value(form_arg(static_cast<double *>(nullptr))); return;
            case 'c': value(form_arg(static_cast<char *>(nullptr))); return;
            }
            break;
        }
        if (bad_.empty())
            bad_ = std::string(w);
    }

    std::vector<form_arg> args_;
    std::vector<Var> vars_;      // one per argument
    form_args ap_{nullptr, 0, 0};
    std::string bad_;
};

}  // namespace support

#endif

// wsprintfA: %u %d %x %X %c %s and %%, each with an optional '-' or '0' flag and a width;
// 'l' is accepted and means the same 32-bit argument (LONG and DWORD are 32 bits here).
// Like the platform's, it trusts the caller's buffer; its output is at most 1024 bytes.
#include <cstdarg>
#include <cstring>

#include "platform/winapi.h"

namespace {
constexpr int MAX_OUTPUT = 1024;
}

int wsprintfA(LPSTR out, LPCSTR format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = 0;
    auto put = [&](char c) {
        if (n < MAX_OUTPUT - 1)
            out[n++] = c;
    };
    for (const char* p = format; *p; p++) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        p++;
        if (*p == '%') {
            put('%');
            continue;
        }
        bool left = false, zero = false;
        for (;; p++) {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                zero = true;
            else
                break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        if (*p == 'l')
            p++;
        char digits[16];
        const char* text = digits;
        int len = 0;
        bool negative = false;
        switch (*p) {
        case 'u':
        case 'd':
        case 'i':
        case 'x':
        case 'X': {
            unsigned int v;
            if (*p == 'd' || *p == 'i') {
                int s = va_arg(ap, int);
                negative = s < 0;
                v = negative ? 0u - static_cast<unsigned int>(s) : static_cast<unsigned int>(s);
            } else {
                v = va_arg(ap, unsigned int);
            }
            unsigned int base = (*p == 'x' || *p == 'X') ? 16 : 10;
            const char* set = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            char rev[16];
            int r = 0;
            do {
                rev[r++] = set[v % base];
                v /= base;
            } while (v);
            while (r)
                digits[len++] = rev[--r];
            break;
        }
        case 'c':
            digits[0] = static_cast<char>(va_arg(ap, int));
            len = 1;
            break;
        case 's':
            text = va_arg(ap, const char*);
            if (!text)
                text = "(null)";
            len = static_cast<int>(std::strlen(text));
            break;
        case '\0':
            p--;
            continue;
        default:
            put(*p);
            continue;
        }
        int body = len + (negative ? 1 : 0);
        int pad = width > body ? width - body : 0;
        if (!left && !zero)
            for (int i = 0; i < pad; i++)
                put(' ');
        if (negative)
            put('-');
        if (!left && zero)
            for (int i = 0; i < pad; i++)
                put('0');
        for (int i = 0; i < len; i++)
            put(text[i]);
        if (left)
            for (int i = 0; i < pad; i++)
                put(' ');
    }
    out[n] = '\0';
    va_end(ap);
    return n;
}

// wsprintfA: %u %d %i %x %X %c %s and %%, each with optional '-' and '0' flags, a width and a
// precision; 'l' is accepted and means the same 32-bit argument (LONG and DWORD are 32 bits
// here). Like the platform's, it trusts the caller's buffer; its output is at most 1024 bytes,
// so a width or precision beyond that is taken as 1024 (however many digits it is written with).
//
// Each conversion runs in three steps: ParseSpec reads flags, width, precision and type;
// one field maker per kind of argument forms the text (NumberField, CharField, StringField);
// Emit pads it to the width.
#include <cstdarg>
#include <cstring>

#include "platform/winapi.h"

namespace {

constexpr int MAX_OUTPUT = 1024;

// Writes into the caller's buffer, never more than MAX_OUTPUT - 1 bytes and the terminator.
class Output {
public:
    explicit Output(char* out) : out_(out) {}
    void Put(char c)
    {
        if (n_ < MAX_OUTPUT - 1)
            out_[n_++] = c;
    }
    void Repeat(char c, int count)
    {
        for (int i = 0; i < count; i++)
            Put(c);
    }
    void Append(const char* text, int len)
    {
        for (int i = 0; i < len; i++)
            Put(text[i]);
    }
    int Finish()
    {
        out_[n_] = '\0';
        return n_;
    }

private:
    char* out_;
    int n_ = 0;
};

struct Spec {
    bool left = false;   // '-': pad on the right
    bool zero = false;   // '0': pad numbers with zeros after the sign
    int width = 0;
    int precision = -1;  // -1: none; numbers: at least this many digits, %s: at most this many bytes
    char type = 0;
};

// A decimal count in the format, bounded to MAX_OUTPUT; every digit is consumed.
const char* ParseCount(const char* p, int* value)
{
    int v = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (v <= MAX_OUTPUT)
            v = v * 10 + (*p - '0');
    *value = v > MAX_OUTPUT ? MAX_OUTPUT : v;
    return p;
}

const char* ParseFlags(const char* p, Spec* spec)
{
    for (;; p++) {
        if (*p == '-')
            spec->left = true;
        else if (*p == '0')
            spec->zero = true;
        else
            return p;
    }
}

// p is just past the '%'; returns where the type character is (the terminator if none).
const char* ParseSpec(const char* p, Spec* spec)
{
    p = ParseFlags(p, spec);
    p = ParseCount(p, &spec->width);
    if (*p == '.')
        p = ParseCount(p + 1, &spec->precision);
    if (*p == 'l')
        p++;
    spec->type = *p;
    return p;
}

// The text of one conversion before padding: an optional sign, zeros the precision asks for,
// then the bytes.
struct Field {
    char digits[16];
    const char* text = digits;
    int len = 0;
    bool negative = false;
    int zeros = 0;
};

void NumberField(const Spec& spec, unsigned int v, bool negative, Field* f)
{
    unsigned int base = (spec.type == 'x' || spec.type == 'X') ? 16 : 10;
    const char* set = spec.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char rev[16];
    int r = 0;
    do {
        rev[r++] = set[v % base];
        v /= base;
    } while (v);
    while (r)
        f->digits[f->len++] = rev[--r];
    f->negative = negative;
    if (spec.precision > f->len)
        f->zeros = spec.precision - f->len;
}

void CharField(int c, Field* f)
{
    f->digits[0] = static_cast<char>(c);
    f->len = 1;
}

void StringField(const Spec& spec, const char* s, Field* f)
{
    f->text = s ? s : "(null)";
    size_t len = spec.precision >= 0 ? strnlen(f->text, static_cast<size_t>(spec.precision))
                                     : std::strlen(f->text);
    f->len = len > static_cast<size_t>(MAX_OUTPUT) ? MAX_OUTPUT : static_cast<int>(len);
}

// Pads the field to the width: spaces before it, zeros after the sign (the '0' flag, for a
// number without a precision), or spaces after it ('-').
void Emit(Output& out, const Spec& spec, const Field& f)
{
    int body = f.len + f.zeros + (f.negative ? 1 : 0);
    int pad = spec.width > body ? spec.width - body : 0;
    bool zeroPad = spec.zero && !spec.left && !(spec.precision >= 0 && spec.type != 's' && spec.type != 'c');
    if (!spec.left && !zeroPad)
        out.Repeat(' ', pad);
    if (f.negative)
        out.Put('-');
    if (zeroPad)
        out.Repeat('0', pad);
    out.Repeat('0', f.zeros);
    out.Append(f.text, f.len);
    if (spec.left)
        out.Repeat(' ', pad);
}

}  // namespace

int wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    va_list ap;
    va_start(ap, format);
    Output out(buffer);
    for (const char* p = format; *p; p++) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        if (p[1] == '%') {
            out.Put('%');
            p++;
            continue;
        }
        Spec spec;
        p = ParseSpec(p + 1, &spec);
        Field field;
        switch (spec.type) {
        case 'd':
        case 'i': {
            int s = va_arg(ap, int);
            NumberField(spec, s < 0 ? 0u - static_cast<unsigned int>(s) : static_cast<unsigned int>(s),
                        s < 0, &field);
            break;
        }
        case 'u':
        case 'x':
        case 'X': NumberField(spec, va_arg(ap, unsigned int), false, &field); break;
        case 'c': CharField(va_arg(ap, int), &field); break;
        case 's': StringField(spec, va_arg(ap, const char*), &field); break;
        case '\0': p--; continue;  // a '%' at the end of the format
        default: out.Put(*p); continue;  // an unknown type is written as it stands
        }
        Emit(out, spec, field);
    }
    va_end(ap);
    return out.Finish();
}

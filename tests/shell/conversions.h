// The printf conversions of a format, in order ("su" for "%s - %u"): two strings of one
// message must take the same arguments in every language.
#pragma once

#include <string>

inline std::string Conversions(const std::string& format)
{
    std::string out;
    for (size_t i = 0; i + 1 < format.size(); i++)
        if (format[i] == '%')
            out += format[++i];
    return out;
}

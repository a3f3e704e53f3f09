// The private profiles' reader on arbitrary file texts: the list of sections, each listed
// section's keys and each listed key's value, read into a buffer of room to spare and into
// buffers of exactly 1 and 3 bytes and of half the answer, so that a write past one is caught.
// A read answers the bytes it copied before the terminating zero, inside the buffer; a short
// buffer gets the start of what the roomy one got.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/profile.h"

namespace {

constexpr size_t kMostReads = 24;  // each read parses the whole text again

// A list (key null) or a value, read into a buffer of size bytes, with the answer checked.
std::string Read(std::string_view text, const char* section, const char* key, size_t size)
{
    std::unique_ptr<char[]> out(new char[size]);
    const DWORD n = vt::profile::ReadText(text, section, key, "<default>", out.get(),
                                          static_cast<DWORD>(size));
    const bool list = !section || !key;
    if (n >= size || out[n] != '\0')
        __builtin_trap();  // the answer runs past the buffer or is not terminated
    if (list && size >= 2 && n + 1 < size && out[n + 1] != '\0' && (n == 0 || out[n - 1] != '\0'))
        __builtin_trap();  // a list ends with two zero bytes
    if (!list && std::strlen(out.get()) != n)
        __builtin_trap();  // a value's answer is its length
    return std::string(out.get(), n);
}

std::string ReadAll(std::string_view text, const char* section, const char* key)
{
    const std::string whole = Read(text, section, key, text.size() + 16);
    for (size_t size : {size_t(1), size_t(3), whole.size() / 2 + 1}) {
        const std::string cut = Read(text, section, key, size);
        if (whole.compare(0, cut.size(), cut) != 0)
            __builtin_trap();  // a short buffer got other bytes
    }
    return whole;
}

std::vector<std::string> Names(const std::string& list)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find('\0', at);
        if (end == std::string::npos)
            end = list.size();
        names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t reads = 0;
    for (const std::string& section : Names(ReadAll(text, nullptr, nullptr))) {
        if (++reads > kMostReads)
            break;
        for (const std::string& key : Names(ReadAll(text, section.c_str(), nullptr))) {
            if (++reads > kMostReads)
                break;
            ReadAll(text, section.c_str(), key.c_str());
        }
    }
    return 0;
}

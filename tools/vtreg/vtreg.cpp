// vtreg: looks at and changes the registry hive of HKEY_CURRENT_USER (registry.db in the data
// folder, VT_HOME honoured), in the manner of the platform's reg command:
//
//   vtreg query  KEY [/v Name | /ve]
//   vtreg add    KEY [/v Name | /ve] [/t REG_SZ|REG_DWORD|REG_BINARY|REG_NONE] [/d Data] [/f]
//   vtreg delete KEY  /v Name | /ve | /va  [/f]
//
// KEY starts with HKCU or HKEY_CURRENT_USER. Texts are stored and shown as their bytes.
// Exit code 0 on success, 1 when the key or value is not there or the command is wrong;
// when the hive itself cannot be used, the cause's own status (HiveStatus) and message.
// vtreg never moves a damaged hive aside: it says so, and leaves it to the program.
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/hive.h"
#include "platform/host.h"
#include "platform/language.h"
#include "platform/winapi.h"

namespace {

// The full root name: SplitKey accepts it beside HKCU, and the keys shown to the user begin with
// it whichever form was typed.
constexpr const char* ROOT_NAME = "HKEY_CURRENT_USER";

// Prints an error and returns the exit status 1, so that callers can write "return Fail(...)".
// Only the surrounding "ERROR: " format is translated here; the message must come already
// translated.
int Fail(const char* message)
{
    std::fprintf(stderr, vt::Tr("ERROR: %s\n"), message);
    return 1;
}
// Shared by a missing key, a missing value and a hive that does not exist yet, which therefore
// look the same to a script: this message and status 1.
int NotFound() { return Fail(vt::Tr("The system was unable to find the specified registry key or value.")); }

// The exit status of each cause that keeps vtreg from the hive (see vtreg(1)).
int HiveStatus(VtHiveFault fault)
{
    // The statuses begin at 2, because 1 already means a missing key or value, a wrong command or
    // a cancelled question. They are an interface for scripts, so a new cause needs a new number.
    switch (fault) {
    case VtHiveFault::FolderUnusable: return 2;
    case VtHiveFault::Damaged: return 3;
    case VtHiveFault::NotAHive: return 4;
    case VtHiveFault::Locked: return 5;
    case VtHiveFault::AccessDenied: return 6;
    case VtHiveFault::DiskFull: return 7;
    default: return 8;
    }
}

// A failed call: a key or value that is not there, or the hive's trouble by its cause.
int Failed(LONG error, const char* otherwise = nullptr)
{
    // Checked before the hive's trouble is looked up: a missing key is an ordinary answer and must
    // not be reported as a fault of the hive.
    if (error == ERROR_FILE_NOT_FOUND)
        return NotFound();
    // From here the recorded trouble, not the error code, decides the message. The copy t must
    // outlive the two pointers below, which point into its strings.
    const VtHiveTrouble t = VtRegLastTrouble();
    const char* file = t.file.c_str();
    const char* what = t.what.c_str();
    switch (t.fault) {
    case VtHiveFault::FolderUnusable:
        std::fprintf(stderr, vt::Tr("ERROR: The settings folder %s cannot be used: %s.\n"), file, what);
        break;
    case VtHiveFault::Damaged:
        // The word in t.what tells the cases apart: "damaged" means the hive itself, and then
        // t.file is the hive. Otherwise the message names t.file and gives t.what as its state.
        if (t.what == "damaged")
            std::fprintf(stderr, vt::Tr("ERROR: The registry hive %s is damaged.\n"), file);
        else  // a file beside it
            std::fprintf(stderr, vt::Tr("ERROR: The registry hive is damaged: %s is %s.\n"), file, what);
        break;
    case VtHiveFault::NotAHive:
        std::fprintf(stderr, vt::Tr("ERROR: %s is not a registry hive: %s.\n"), file, what);
        break;
    case VtHiveFault::Locked:
        std::fprintf(stderr, vt::Tr("ERROR: The registry hive %s is locked by another program; "
                             "try again when it is done.\n"), file);
        break;
    case VtHiveFault::AccessDenied:
        if (t.what == "access denied")
            std::fprintf(stderr, vt::Tr("ERROR: Access is denied: %s is read-only.\n"), file);
        else
            std::fprintf(stderr, vt::Tr("ERROR: Access is denied: %s is read-only (%s).\n"), file, what);
        break;
    case VtHiveFault::DiskFull:
        std::fprintf(stderr, vt::Tr("ERROR: There is not enough space on the disk for %s.\n"), file);
        break;
    case VtHiveFault::Failed:
        std::fprintf(stderr, vt::Tr("ERROR: The registry hive %s cannot be used: %s.\n"), file, what);
        break;
    // The call failed although no trouble with the hive is recorded. The caller's own text is used
    // if it gave one. Returning here also keeps None from reaching HiveStatus, where it would come
    // out as 8.
    case VtHiveFault::None:
        return otherwise ? Fail(otherwise) : NotFound();
    }
    return HiveStatus(t.fault);
}
int BadSyntax()
{
    Fail(vt::Tr("Invalid syntax."));
    std::fputs(vt::Tr("Type \"vtreg /?\" for usage.\n"), stderr);
    return 1;
}

// Equality without regard to case, used for the root, commands, switches and type names, so that
// "QUERY" and "/VE" work like their small-letter forms.
bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The command line once parsed. The optionals keep "not given" apart from "given but empty": a
// value of "" is the key's default value, while no value at all means that none was named.
struct Args {
    std::string command;
    std::string subKey;  // below HKEY_CURRENT_USER, without the root
    std::string shownKey;
    std::optional<std::string> value;  // /v Name, or "" for /ve
    bool allValues = false;            // /va
    std::optional<std::string> type;
    std::optional<std::string> data;
    bool force = false;
};

// Splits off the root at the first backslash and refuses any root but the current user's.
// "hkcu\Software\Vitrel\" gives the subKey "Software\Vitrel" and the shownKey
// "HKEY_CURRENT_USER\Software\Vitrel".
bool SplitKey(const std::string& key, Args* args)
{
    size_t slash = key.find('\\');
    std::string root = key.substr(0, slash);
    if (!Same(root, "HKCU") && !Same(root, ROOT_NAME))
        return false;
    // A key without a backslash is the root alone and leaves subKey empty. The test is needed
    // because npos + 1 wraps to 0, which would copy the root's name into the subkey.
    std::string rest = slash == std::string::npos ? "" : key.substr(slash + 1);
    while (!rest.empty() && rest.back() == '\\')
        rest.pop_back();
    args->subKey = rest;
    args->shownKey = rest.empty() ? ROOT_NAME : std::string(ROOT_NAME) + "\\" + rest;
    return true;
}

// Switches start with '/' or '-' and are matched without regard to case.
bool Parse(int argc, char** argv, Args* args)
{
    // The command and the key are required and come first; switches may follow in any order.
    // Whether a switch suits the command is left to main.
    if (argc < 3)
        return false;
    args->command = argv[1];
    if (!SplitKey(argv[2], args))
        return false;
    for (int i = 3; i < argc; i++) {
        std::string a = argv[i];
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-'))
            return false;
        std::string sw = a.substr(1);
        // Takes the argument after a switch as its operand and moves i past it. It fails if there
        // is none or if the switch was already given. The operand is not examined, so "/d /f"
        // stores the text "/f" as data.
        auto next = [&](std::optional<std::string>* out) {
            if (i + 1 >= argc || out->has_value())
                return false;
            *out = argv[++i];
            return true;
        };
        if (Same(sw, "v")) {
            if (!next(&args->value))
                return false;
        } else if (Same(sw, "ve")) {
            // /v and /ve fill the same field, so giving both is refused in either order: here for
            // /ve last, and by next for /v last.
            if (args->value)
                return false;
            args->value = "";
        } else if (Same(sw, "va")) {
            args->allValues = true;
        } else if (Same(sw, "t")) {
            if (!next(&args->type))
                return false;
        } else if (Same(sw, "d")) {
            if (!next(&args->data))
                return false;
        } else if (Same(sw, "f")) {
            args->force = true;
        } else {
            return false;
        }
    }
    return true;
}

// The name of a value type, or null for one that is not listed, in which case PrintValue shows the
// number instead.
const char* TypeName(DWORD type)
{
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return nullptr;
    }
}

// Two capital digits for each byte, with no spaces, which ParseHex can read back. The loop
// variable is unsigned so that bytes from 0x80 up do not become negative and index outside the
// digits.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The data as query shows it: text up to its first NUL, a number as 0x in hexadecimal, and
// everything else as plain hexadecimal digits. Text stored without a NUL is shown whole, since
// find then gives npos.
std::string Shown(const VtRegValue& v)
{
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ)
        return v.data.substr(0, v.data.find('\0'));
    // Data shorter than four bytes is still a number: n starts at zero and memcpy fills only the
    // bytes that are there. Anything longer would overrun n, so it falls through to Hex.
    if (v.type == REG_DWORD && v.data.size() <= 4) {
        DWORD n = 0;
        std::memcpy(&n, v.data.data(), v.data.size());
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", n);
        return text;
    }
    return Hex(v.data);
}

void PrintValue(const VtRegValue& v)
{
    const char* type = TypeName(v.type);
    char unknown[16];
    // The buffer is declared outside this block because type goes on pointing into it until the
    // line is printed.
    if (!type) {
        std::snprintf(unknown, sizeof unknown, "0x%X", v.type);
        type = unknown;
    }
    std::cout << "    " << (v.name.empty() ? "(Default)" : v.name) << "    " << type << "    "
              << Shown(v) << "\n";
}

// Asks question, a format of the one name it is about; only an answer beginning with y is yes.
bool Confirm(const char* question, const std::string& name)
{
    // The question is passed untranslated, marked with VT_TR_NOOP by the callers, and is looked up
    // here. Mixing printf with cout keeps its order because the C++ streams are synchronised with
    // stdio by default.
    std::printf(vt::Tr(question), name.c_str());
    // TRANSLATORS: the answers stay Yes and No: only a first letter y is yes.
    std::cout << vt::Tr(" (Yes/No)? ") << std::flush;
    // At the end of the input getline leaves the answer empty, which counts as no. A script
    // without input therefore changes nothing unless it passes /f.
    std::string answer;
    std::getline(std::cin, answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// The hive is not there yet (an account that has never played): a command that only reads
// finds nothing, and makes nothing, neither the hive nor its folder.
bool NoHiveYet()
{
    struct stat st;
    // lstat does not follow links, so a link at that path counts as a hive even if its target is
    // missing. Only ENOENT means "not there yet"; other errors go on to the registry call, which
    // can report their cause.
    return lstat((vt::DataDirPath() + "/registry.db").c_str(), &st) != 0 && errno == ENOENT;
}

// Shows one value if /v or /ve names it, or else all the key's values followed by its direct
// subkeys. Nothing is printed until both lists have been read, so a failure leaves no partial
// listing.
int Query(const Args& args)
{
    // Must come before the first registry call, so that asking about a missing hive does not bring
    // one into being.
    if (NoHiveYet())
        return Failed(ERROR_FILE_NOT_FOUND);
    HKEY key = nullptr;
    if (LONG err = VtRegOpenKey(HKEY_CURRENT_USER, args.subKey.c_str(), &key))
        return Failed(err);
    std::vector<VtRegValue> values;
    std::vector<std::string> subkeys;
    LONG err = VtRegListValues(key, &values);
    if (err == ERROR_SUCCESS)
        err = VtRegListSubkeys(key, &subkeys);
    if (err)
        return Failed(err);
    // Value names are compared without regard to case. For /ve the name is "", which matches the
    // default value because that one's name is empty too.
    if (args.value) {
        for (const VtRegValue& v : values)
            if (strcasecmp(v.name.c_str(), args.value->c_str()) == 0) {
                std::cout << "\n" << args.shownKey << "\n";
                PrintValue(v);
                std::cout << "\n";
                return 0;
            }
        return NotFound();
    }
    std::cout << "\n" << args.shownKey << "\n";
    for (const VtRegValue& v : values)
        PrintValue(v);
    std::cout << "\n";
    for (const std::string& s : subkeys)
        std::cout << args.shownKey << "\\" << s << "\n";
    return 0;
}

// Reads a whole DWORD into out, or returns false and leaves out alone. A leading sign is refused
// because strtoull accepts "-1" and wraps it round.
bool ParseNumber(const std::string& text, DWORD* out)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(text.c_str(), &end, 0);
    // Refuses overflow, trailing characters and numbers beyond 32 bits: "4294967295" and
    // "0xFFFFFFFF" pass, while "4294967296" and "12x" do not.
    if (errno || *end || n > 0xFFFFFFFFull)
        return false;
    *out = static_cast<DWORD>(n);
    return true;
}

// Appends one byte to out for each pair of digits: "0aFF" gives the bytes 0A and FF. An empty text
// is valid and gives no bytes. On failure out may already hold the earlier pairs, so the caller
// must discard it.
bool ParseHex(const std::string& text, std::string* out)
{
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        long b = std::strtol(pair, &end, 16);
        // strtol would skip a leading space and accept a sign, so " 1" and "+1" need the test of
        // the first character. The pair "0x" fails through *end, as only the "0" is read.
        if (*end || !std::isxdigit(static_cast<unsigned char>(pair[0])))
            return false;
        *out += static_cast<char>(b);
    }
    return true;
}

// Type and data are checked and turned into bytes before the hive is touched, so a command with a
// bad type or bad data creates no key.
int Add(const Args& args)
{
    std::string typeName = args.type.value_or("REG_SZ");
    std::string data = args.data.value_or("");
    DWORD type;
    std::string bytes;
    if (Same(typeName, "REG_SZ") || Same(typeName, "REG_EXPAND_SZ")) {
        type = Same(typeName, "REG_SZ") ? REG_SZ : 2;
        // A stored text includes its terminating NUL, so "abc" takes four bytes and a missing /d
        // gives a single NUL.
        bytes = data + '\0';
    } else if (Same(typeName, "REG_DWORD")) {
        type = REG_DWORD;
        DWORD n = 0;
        // Without /d the number is 0, but an explicit empty /d "" is refused by ParseNumber. This
        // is why args.data is tested and not the text in data.
        if (args.data && !ParseNumber(data, &n))
            return BadSyntax();
        bytes.assign(reinterpret_cast<const char*>(&n), sizeof n);
    } else if (Same(typeName, "REG_BINARY") || Same(typeName, "REG_NONE")) {
        type = Same(typeName, "REG_BINARY") ? REG_BINARY : REG_NONE;
        if (!ParseHex(data, &bytes))
            return BadSyntax();
    } else {
        return Fail(vt::Tr("Invalid type for the value."));
    }
    HKEY key = nullptr;
    // Opens the key or creates it. A "not found" makes no sense as the answer to a creation, so it
    // is passed on as access denied; otherwise Failed would report a missing key before looking at
    // the hive's trouble.
    if (LONG err = RegCreateKeyExA(HKEY_CURRENT_USER, args.subKey.c_str(), 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                   nullptr))
        return Failed(err == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : err,
                      vt::Tr("Access is denied."));
    std::string name = args.value.value_or("");
    DWORD size = 0;
    // The query asks for the size alone, to learn whether the value exists. The order matters:
    // with /f nothing is looked up, and a new value raises no question.
    if (!args.force &&
        RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
        !Confirm(VT_TR_NOOP("Value %s exists, overwrite"), name.empty() ? "(Default)" : name)) {
        std::cout << vt::Tr("The operation was cancelled by the user.\n");
        return 1;
    }
    if (LONG err = RegSetValueExA(key, name.c_str(), 0, type,
                                  reinterpret_cast<const BYTE*>(bytes.data()),
                                  static_cast<DWORD>(bytes.size())))
        return Failed(err == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : err,
                      vt::Tr("Access is denied."));
    std::cout << vt::Tr("The operation completed successfully.\n");
    return 0;
}

// Deletes values and leaves the key itself in place, even when it ends up empty. A command that
// names only a key is refused before the hive is looked at.
int Delete(const Args& args)
{
    if (!args.value && !args.allValues)
        return Fail(vt::Tr("Only values can be deleted: name one with /v, /ve or /va."));
    if (NoHiveYet())
        return Failed(ERROR_FILE_NOT_FOUND);
    HKEY key = nullptr;
    if (LONG err = VtRegOpenKey(HKEY_CURRENT_USER, args.subKey.c_str(), &key))
        return Failed(err);
    std::vector<std::string> names;
    // The names are gathered before the question and before any deletion, so the loop below does
    // not walk a list that is changing. A key without values gives an empty list, and the command
    // still succeeds once confirmed.
    if (args.allValues) {
        std::vector<VtRegValue> values;
        if (LONG err = VtRegListValues(key, &values))
            return Failed(err);
        for (const VtRegValue& v : values)
            names.push_back(v.name);
    } else {
        DWORD size = 0;
        // Makes sure that the value exists before the user is asked about it; a missing one is
        // reported at once.
        if (LONG err = RegQueryValueExA(key, args.value->c_str(), nullptr, nullptr, nullptr, &size))
            return Failed(err);
        names.push_back(*args.value);
    }
    const bool confirmed =
        args.force ||
        (args.allValues ? Confirm(VT_TR_NOOP("Delete all values under the registry key %s"), args.shownKey)
                        : Confirm(VT_TR_NOOP("Delete the registry value %s"),
                                  args.value->empty() ? "(Default)" : *args.value));
    if (!confirmed) {
        std::cout << vt::Tr("The operation was cancelled by the user.\n");
        return 1;
    }
    // Stops at the first failure. Values already deleted stay deleted, so /va can end partly done.
    for (const std::string& n : names)
        if (LONG err = VtRegDeleteValue(key, n.c_str()))
            return Failed(err);
    std::cout << vt::Tr("The operation completed successfully.\n");
    return 0;
}

void Usage()
{
    std::cout << vt::Tr("VTREG QUERY  KEY [/v Name | /ve]\n"
                 "VTREG ADD    KEY [/v Name | /ve] [/t Type] [/d Data] [/f]\n"
                 "VTREG DELETE KEY  /v Name | /ve | /va  [/f]\n"
                 "\n"
                 "  KEY   HKCU\\SubKey or HKEY_CURRENT_USER\\SubKey\n"
                 "  Type  REG_SZ (the default), REG_EXPAND_SZ, REG_DWORD, REG_BINARY, REG_NONE\n"
                 "  Data  a text, a number (decimal or 0x hex) or hexadecimal bytes\n"
                 "  /f    no question before overwriting or deleting\n"
                 "\n"
                 "The hive is registry.db in $VT_HOME, else $XDG_CONFIG_HOME/vitrel,\n"
                 "else ~/.config/vitrel.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    vt::UiChoice();  // its messages in the player's language, as the games speak it
    // Help and the version count only as the sole argument, and are answered before Parse, which
    // would refuse them for having no key.
    if (argc == 2 && (std::strcmp(argv[1], "/?") == 0 || std::strcmp(argv[1], "-?") == 0 ||
                      std::strcmp(argv[1], "--help") == 0)) {
        Usage();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "vtreg (Vitrel) " VT_VERSION "\n";
        return 0;
    }
    // Has to precede the commands below, as they open the hive: a damaged one is then reported by
    // Failed and stays where it is.
    VtRegMoveAsideDamaged(false);
    Args args;
    if (!Parse(argc, argv, &args))
        return BadSyntax();
    if (Same(args.command, "query")) {
        // Switches that mean nothing to the chosen command are refused, not ignored, so a mistyped
        // command does not run as something else. Here even /f is an error, since a query asks no
        // question.
        if (args.type || args.data || args.force || args.allValues)
            return BadSyntax();
        return Query(args);
    }
    if (Same(args.command, "add")) {
        if (args.allValues)
            return BadSyntax();
        return Add(args);
    }
    if (Same(args.command, "delete")) {
        if (args.type || args.data)
            return BadSyntax();
        return Delete(args);
    }
    // Reached by an unknown command whose key and switches were well formed.
    return BadSyntax();
}

// Writes the English resources of the program it is linked with as catalogue entries on
// standard output: every menu label, dialog title and control text and every string, in the
// context of its resource and control (as the layer looks them up) and, for the translator,
// where the text shows and what limits it. tools/update-pot merges both programs' entries with the
// layer's own words into po/vitrel.pot.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/winapi.h"
#include "state/strings.h"

namespace {

#ifdef VT_BUILD16
// The 16-bit build's English texts are UTF-8 bytes.
std::string Utf8(const char* text) { return text ? text : ""; }
#else
// Gives UTF-8 from UTF-16, up to the terminating zero; a null text gives "". One code point is
// taken on each turn of the loop, and its size picks one to four bytes.
std::string Utf8(const char16_t* text)
{
    std::string out;
    for (size_t i = 0; text && text[i]; i++) {
        char32_t c = text[i];
        // A high surrogate followed by a low one makes one code point. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. Looking at text[i + 1] stays
        // within the text, since text[i] is not the terminator, and ++i steps over the low half so
        // that it is not encoded again.
        if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // The shift binds tighter than the |, so this is the lead byte's mark plus the top
            // bits: U+00E9 gives C3 A9.
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
#endif

// What a translator is told of a string of the string table, beyond what the text shows.
const std::map<UINT, const char*> kStringNotes = {
    {IDS_APP_TITLE, "The program's name: the window's title and every message box's caption."},
    {IDS_APP_TITLE_CHALLENGE, "The program's name in the challenge game."},
    {IDS_LEVEL_BEGINNER, "A level's name, in the window's title."},
    {IDS_LEVEL_INTERMEDIATE, "A level's name, in the window's title."},
    {IDS_LEVEL_EXPERT, "A level's name, in the window's title."},
    {IDS_IDLE_TITLE, "The window's title between games: the program's name, then the level's."},
    {IDS_PLAY_TITLE, "The window's title during a game: the level's name, then the score."},
    {IDS_HISCORE_NORMAL, "The high-score dialog's title in the normal game."},
    {IDS_HISCORE_CHALLENGE, "The high-score dialog's title in the challenge game."},
    {IDS_CHOOSE_PATTERN, "The file chooser's title."},
    {IDS_CHANGE_PATTERN, "The file chooser's title."},
    {IDS_CHANGE_MUSIC, "The file chooser's title."},
    {IDS_BITMAP_FILES, "A file type in the file chooser; the pattern in brackets stays."},
    {IDS_MIDI_FILES, "A file type in the file chooser; the pattern in brackets stays."},
    {IDS_UNIT_KB, "Follows a figure of memory in the About box: keep the leading space if your "
                  "language puts one between a figure and its unit."},
    {IDS_UNIT_PERCENT, "Follows the share of memory in use in the About box."},
    {IDS_FREE_KB, "Follows a figure of free memory in the About box."},
    {IDS_FREE_MB, "Follows a figure of free memory in the About box."},
    {IDS_FREE_GB, "Follows a figure of free memory in the About box."},
    {IDS_FREE_TB, "Follows a figure of free memory in the About box."},
    {IDS_MODE_UNKNOWN, "The system's mode in the About box."},
    {IDS_MODE_REAL, "The system's mode in the About box."},
    {IDS_MODE_ENHANCED, "The system's mode in the About box."},
    {IDS_RESOURCES_FREE, "The free system resources in the About box, as a percentage."},
    {IDS_NEW_ENTRY_MARK, "The mark before the score just made in the high-score list, and its "
                         "space; most languages keep the star."},
};

// One message to translate. The context and id together identify it; the notes are for the
// translator alone and play no part in telling entries apart.
struct Entry {
    std::vector<std::string> notes;
    std::string context, id;
    bool format = false;  // a printf format: msgfmt --check holds a translation to its conversions
};

// Makes a PO string literal: quotes, backslashes, tabs and newlines are escaped, and other bytes
// pass through, so UTF-8 sequences stay whole. A label of Open, a tab and Ctrl+O comes out as
// "Open\tCtrl+O" on one line.
std::string Quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// The printf conversions of a format, in order ("%s, %u"), or "" without any.
std::string Conversions(const std::string& text)
{
    std::string found;
    // Written as i + 1 < size so that an empty text cannot wrap the unsigned arithmetic. A percent
    // sign at the very end starts no conversion.
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '%')
            continue;
        // Both signs of "%%" are passed over, or the second would be taken for the start of a
        // conversion. "%d%% of %s" therefore gives "%d, %s".
        if (text[i + 1] == '%') {
            i++;
            continue;
        }
        // The conversion runs to its type letter, so flags, width and length modifiers are kept
        // with it: "%02d" and "%ld" are found whole.
        size_t end = text.find_first_of("sudixXc", i + 1);
        if (end == std::string::npos)
            break;
        if (!found.empty())
            found += ", ";
        found += text.substr(i, end - i + 1);
        i = end;
    }
    return found;
}

// A label as the player reads it, for use in the notes' menu paths: the shortcut after the tab and
// the access key marks are left out. "&Open\tCtrl+O" gives "Open".
std::string Plain(const std::string& label)
{
    std::string out;
    for (size_t i = 0; i < label.size() && label[i] != '\t'; i++) {
        // Steps to the character after the mark and copies it unconditionally, so a doubled "&&"
        // gives one "&". A mark at the end has nothing after it and is kept.
        if (label[i] == '&' && i + 1 < label.size())
            i++;
        out += label[i];
    }
    return out;
}

// Derives notes from the message text itself and appends them, so they print after the notes the
// caller gave. It also sets the format flag that Print turns into "c-format".
void AddLimits(Entry& e)
{
    if (std::string c = Conversions(e.id); !c.empty()) {
        e.notes.push_back("Keep the conversions " + c + " in this order; \"%%\" is a percent sign.");
        e.format = true;
    }
    const size_t amp = e.id.find('&');
    if (amp != std::string::npos && amp + 1 < e.id.size() && e.id[amp + 1] != '&')
        e.notes.push_back("The letter after \"&\" is the access key: a letter of your label, "
                          "unique among the keys of its menu or dialog.");
    if (e.id.find('\t') != std::string::npos)
        e.notes.push_back("After the tab: the shortcut key's name, shown right-aligned.");
}

// Collects the entries in the order they are added and prints them at the end. The vector keeps
// that order; the set serves only to recognise duplicates.
class Dump {
public:
    void Add(Entry e)
    {
        // Controls without text end here, so the callers need not test for them. An empty msgid
        // would also be out of place: PO files keep that for the header.
        if (e.id.empty())
            return;
        AddLimits(e);
        // Copied before the entry is moved into the vector. PO allows a context and msgid pair
        // once in a file, so a repeat is dropped and the first entry's notes stand. The same text
        // under another context is a separate message.
        auto key = std::make_pair(e.context, e.id);
        if (seen_.insert(key).second)
            entries_.push_back(std::move(e));
    }
    void Print() const
    {
        // The parts go out in the order PO tools expect: extracted comments, flags, context, then
        // text. Notes are written unescaped, each on a line of its own, so a note must not contain
        // a newline.
        for (const Entry& e : entries_) {
            for (const std::string& n : e.notes)
                std::printf("#. %s\n", n.c_str());
            if (e.format)
                std::printf("#, c-format\n");
            std::printf("msgctxt %s\nmsgid %s\nmsgstr \"\"\n\n", Quoted(e.context).c_str(),
                        Quoted(e.id).c_str());
        }
    }

private:
    std::vector<Entry> entries_;
    std::set<std::pair<std::string, std::string>> seen_;
};

// One level of a menu, its drop-downs after their title; path names where it shows.
void DumpMenu(Dump& d, const VtResource& r, const VtMenuEntry* entries, int count, int& i,
              const std::string& path)
{
    // The entries are a flat array, and i is one position shared by all levels through the
    // reference. A level normally ends at its MF_END entry; the count also stops it at the end of
    // the array.
    while (i < count) {
        const VtMenuEntry& e = entries[i++];
        const std::string text = Utf8(e.text);
        if (!(e.flags & MF_SEPARATOR))
            d.Add({{"Menu: " + (path.empty() ? std::string("the bar") : path)},
                   std::string(r.name) + "|" + std::to_string(e.id), text});
        if (e.flags & MF_POPUP) {
            const std::string inner = path.empty() ? Plain(text) : path + " > " + Plain(text);
            // The drop-down's entries directly follow its title. The inner call consumes them
            // through their own MF_END and leaves i at the next entry of this level. Under
            // "&Game", a drop-down "&Sound" gets the path "Game > Sound".
            DumpMenu(d, r, entries, count, i, inner);
        }
        // Tested after the drop-down has been read, because the last entry of a level can itself
        // be a title with entries behind it. Returning sooner would leave those to be read as part
        // of the outer level.
        if (e.flags & MF_END)
            return;
    }
}

// The title goes out under "name|title" and each control's text under "name|id". The title is also
// quoted in the controls' notes, to tell the translator which dialog they belong to.
void DumpDialog(Dump& d, const VtResource& r)
{
    const auto& tpl = *static_cast<const VtDialogTemplate*>(r.data);
    const std::string dialog = Utf8(tpl.title);
    d.Add({{"The title of a dialog box."}, std::string(r.name) + "|title", dialog});
    for (int i = 0; i < tpl.itemCount; i++) {
        const VtDialogItem& item = tpl.items[i];
        // The low five bits hold a static control's kind. The class has to be compared as well,
        // since buttons use the same bits for kinds of their own: 3 is SS_ICON there and
        // BS_AUTOCHECKBOX here.
        if ((item.style & 0x1F) == SS_ICON && std::strcmp(item.className, "STATIC") == 0)
            continue;  // an icon's resource name
        const bool button = std::strcmp(item.className, "BUTTON") == 0;
        std::string where = "In the dialog \"" + dialog + "\": a " + (button ? "button" : "label") +
                            " " + std::to_string(item.cx) + " by " + std::to_string(item.cy) +
                            " dialog units";
        // A character is 8 dialog units high, so a label of 8 to 12 units shows a single line,
        // while one of 16 has room for two.
        if (!button && item.cy > 12)
            where += "; the text wraps at word boundaries within its width";
        d.Add({{where + "."}, std::string(r.name) + "|" + std::to_string(item.id), Utf8(item.text)});
    }
}

}  // namespace

int main()
{
    Dump dump;
    for (int i = 0; i < vtResources.count; i++) {
        const VtResource& r = vtResources.entries[i];
        // Compares the primary language alone, so any English sublanguage is taken. Should two of
        // them hold the same text in the same place, Dump keeps one.
        if (PRIMARYLANGID(r.language) != LANG_ENGLISH)
            continue;
        switch (r.type) {
        case VT_RT_MENU: {
            int at = 0;
            DumpMenu(dump, r, static_cast<const VtMenuEntry*>(r.data), r.count, at, "");
            break;
        }
        case VT_RT_DIALOG: DumpDialog(dump, r); break;
        case VT_RT_STRING: {
            const auto* strings = static_cast<const VtStringEntry*>(r.data);
            for (int s = 0; s < r.count; s++) {
                // The context is the fixed word STRINGTABLE, not r.name as for menus and dialogs:
                // a string resource may have a null name, from which no std::string can be made.
                Entry e{{}, "STRINGTABLE|" + std::to_string(strings[s].id), Utf8(strings[s].text)};
                if (auto note = kStringNotes.find(strings[s].id); note != kStringNotes.end())
                    e.notes.push_back(note->second);
                else
                    e.notes.push_back("A message box's text.");
                e.notes.push_back("At most " + std::to_string(STRING_SIZE - 1) +
                                  " bytes in UTF-8.");
                dump.Add(std::move(e));
            }
            break;
        }
        default: break;
        }
    }
    dump.Print();
    // Output is buffered, so a full disk may show only at this flush. The exit status lets the
    // calling script notice it.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

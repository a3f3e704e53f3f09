// The program's resource table: menu structure, access-key groups, accelerators, dialog
// templates and the icon, checked in the build's own text form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/winapi.h"
#include "state/commands.h"

namespace {

// Looks up entries of the compiled resource table and compares their structure with fixed
// expectations, without creating a menu or dialog. Find locates an entry, Walk flattens a menu
// into items with their depth, and Units and GroupLetter turn label text into plain numbers and
// access keys that the tests can compare. The table is only read, so the tests share no changing
// state and can run in any order. VT_BUILD16 matters where the character encoding, a key letter or
// a title differs.
const VtResource* Find(VtResourceType type, const char* name)
{
    // The first match wins and the language is not looked at. The label checks below expect kana
    // groups, so they depend on the Japanese entry coming before an English one of the same type
    // and name.
    for (int i = 0; i < vtResources.count; i++)
        if (vtResources.entries[i].type == type && strcmp(vtResources.entries[i].name, name) == 0)
            return &vtResources.entries[i];
    return nullptr;
}

// Widens each character through its unsigned type. A signed 8-bit 0xB1 would otherwise become
// 0xFFFFFFB1 and miss every range test. A null label gives an empty list.
std::vector<unsigned> Units(const VtResChar* s)
{
    std::vector<unsigned> out;
    for (; s && *s; s++)
        out.push_back((unsigned)(std::make_unsigned_t<VtResChar>)*s);
    return out;
}

bool IsHalfWidthKana(unsigned c)
{
#ifdef VT_BUILD16
    // Half-width katakana take one byte each in Shift-JIS, in this range. The other build tests
    // their Unicode block.
    return c >= 0xA1 && c <= 0xDF;
#else
    return c >= 0xFF61 && c <= 0xFF9F;
#endif
}

// The Latin letter of the label's access-key group "(" 0x1E letter 0x1F kana ")", or 0
// when the label has no well-formed group.
unsigned GroupLetter(const VtResChar* label)
{
    auto u = Units(label);
    // A group is six units long, so i + 5 must still be a valid index. Adding on the left also
    // avoids the wrap-around that size() - 5 would give for short labels.
    for (size_t i = 0; i + 5 < u.size(); i++)
        if (u[i] == '(' && u[i + 1] == 0x1E && u[i + 3] == 0x1F && u[i + 5] == ')') {
            // A group with the right frame but a wrong letter or kana ends the search with 0, and
            // no later group is tried.
            if (u[i + 2] < 'A' || u[i + 2] > 'Z' || !IsHalfWidthKana(u[i + 4]))
                return 0;
            return u[i + 2];
        }
    return 0;
}

// One menu entry copied out of the resource, with its nesting level added. The text still points
// into the table.
struct Item {
    WORD flags;
    WORD id;
    const VtResChar* text;
    // Zero for the top level. A drop-down's own entry has the depth of the level it stands in, and
    // its items have one more.
    int depth;
};

// Walks a menu resource as the loader does: MF_POPUP opens a level, MF_END closes one.
std::vector<Item> Walk(const VtResource* r, bool* wellFormed)
{
    // The resource is read without a check, so r must not be null.
    auto* e = static_cast<const VtMenuEntry*>(r->data);
    std::vector<Item> out;
    std::vector<bool> open;  // per level: whether its last entry is still to come
    int depth = 0;
    *wellFormed = true;
    for (int i = 0; i < r->count; i++) {
        out.push_back({e[i].flags, e[i].id, e[i].text, depth});
        bool end = e[i].flags & MF_END;
        if (e[i].flags & MF_POPUP) {
            // A drop-down marked MF_END is the last of its level, but that level can close only
            // after the drop-down's items. The mark is therefore kept here until they are done.
            open.push_back(end);
            depth++;
            continue;
        }
        // One MF_END can close several levels. The last item of the last drop-down brings depth
        // from 1 to 0 and takes back that drop-down's own mark, which is true, so the menu ends
        // there. After an earlier drop-down the mark is false and the walk goes on.
        while (end && depth > 0) {
            depth--;
            end = open.back();
            open.pop_back();
        }
        // Entries left over after the end of the menu make it malformed, so the end must fall on
        // the last index.
        if (end && depth == 0) {  // the last entry of the menu itself
            *wellFormed = i == r->count - 1;
            return out;
        }
    }
    *wellFormed = false;  // the table ran out before its last entry
    return out;
}

TEST(Resources, MenusAreWellFormedAndEveryLabelHasItsGroup)
{
    for (const char* name : {"VT_MENU", "VT_POPUP"}) {
        const VtResource* r = Find(VT_RT_MENU, name);
        ASSERT_NE(r, nullptr) << name;
        bool ok;
        auto items = Walk(r, &ok);
        EXPECT_TRUE(ok) << name << " closes every drop-down it opens, and no more";
        for (const Item& it : items) {
            // Checked and greyed states are set while the program runs, so the resource has to
            // start neutral.
            EXPECT_EQ(it.flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED), 0) << "no state in the resources";
            if (it.flags & MF_SEPARATOR)
                continue;
            EXPECT_NE(GroupLetter(it.text), 0u) << name << " item " << it.id;
            // No ampersand markers: the group is the only access key.
            for (unsigned c : Units(it.text))
                EXPECT_NE(c, (unsigned)'&');
        }
    }
}

TEST(Resources, MenuBarCommandsAndLetters)
{
    bool ok;
    auto items = Walk(Find(VT_RT_MENU, "VT_MENU"), &ok);
    std::vector<std::pair<WORD, char>> got;
    for (const Item& it : items)
        if (!(it.flags & (MF_SEPARATOR | MF_POPUP)))
            got.push_back({it.id, (char)GroupLetter(it.text)});
#ifdef VT_BUILD16
    const char musicLetter = 'M';
#else
    // IDM_MUSIC is the one command here whose letter depends on the build.
    const char musicLetter = 'B';
#endif
    // The comparison covers order as well as content. Letters may repeat, such as H for IDM_HINT
    // and IDM_HISCORE, because uniqueness is not tested here.
    std::vector<std::pair<WORD, char>> want = {
        {IDM_START, 'N'},   {IDM_NORMAL, 'R'},    {IDM_CHALLENGE, 'C'}, {IDM_BEGINNER, 'B'},
        {IDM_INTERMEDIATE, 'I'}, {IDM_EXPERT, 'E'}, {IDM_HINT, 'H'},     {IDM_PATTERN, 'P'},
        {IDM_MUSICFILE, 'M'}, {IDM_EXPAND, 'Z'},  {IDM_TOPMOST, 'T'},   {IDM_MUSIC, musicLetter},
        {IDM_SOUND, 'S'},   {IDM_HISCORE, 'H'},   {IDM_EXIT, 'X'},      {IDM_HOWTO, 'P'},
        {IDM_TIPS, 'I'},    {IDM_ABOUT, 'A'}};
    EXPECT_EQ(got, want);
    // Two drop-downs at the top, the second one help.
    int top = 0;
    for (const Item& it : items)
        top += it.depth == 0;
    EXPECT_EQ(top, 2);
}

TEST(Resources, ShortcutTextsAndEllipses)
{
    bool ok;
    auto items = Walk(Find(VT_RT_MENU, "VT_MENU"), &ok);
    for (const Item& it : items) {
        auto u = Units(it.text);
        std::string tail;
        // Finds the ")" that closes a group and collects what follows it, so a label ending in the
        // group, a tab and "Ret" leaves "\tRet". The test i >= 5 keeps i - 5 from wrapping.
        for (size_t i = 0; i < u.size(); i++)
            if (u[i] == ')' && i >= 5 && u[i - 5] == '(')
                for (size_t j = i + 1; j < u.size(); j++)
                    tail += (char)u[j];
        // Left empty for other commands, which means that nothing at all may follow their group.
        std::string want;
        if (it.id == IDM_START && !(it.flags & MF_POPUP))
            want = "\tRet";
        else if (it.id == IDM_HOWTO)
            want = "...\tHelp";
        else if (it.id == IDM_PATTERN || it.id == IDM_MUSICFILE || it.id == IDM_HISCORE || it.id == IDM_TIPS ||
                 it.id == IDM_ABOUT)
            want = "...";
        // Separators have no label, and drop-down titles are not commands, so neither is compared.
        if (!(it.flags & (MF_SEPARATOR | MF_POPUP))) {
            EXPECT_EQ(tail, want) << "item " << it.id;
        }
    }
}

TEST(Resources, PopupHasTheGameItemsOnly)
{
    bool ok;
    auto items = Walk(Find(VT_RT_MENU, "VT_POPUP"), &ok);
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(items[0].flags & MF_POPUP);
    EXPECT_EQ(GroupLetter(items[0].text), (unsigned)'G');
    std::vector<int> ids;  // 0 for a separator
    // Starts at 1 because entry 0 is the drop-down that wraps the whole popup.
    for (size_t i = 1; i < items.size(); i++)
        ids.push_back((items[i].flags & MF_SEPARATOR) ? 0 : items[i].id);
    std::vector<int> want = {IDM_START, 0, IDM_NORMAL, IDM_CHALLENGE, 0, IDM_BEGINNER, IDM_INTERMEDIATE, IDM_EXPERT,
                             0, IDM_HINT, 0, IDM_PATTERN, IDM_MUSICFILE, 0, IDM_EXPAND, IDM_TOPMOST, 0, IDM_EXIT};
    EXPECT_EQ(ids, want);
}

TEST(Resources, Accelerators)
{
    const VtResource* r = Find(VT_RT_ACCEL, "VT_ACCEL");
    ASSERT_NE(r, nullptr);
    auto* e = static_cast<const VtAccelEntry*>(r->data);
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < r->count; i++) {
        // With the end mark removed, only FVIRTKEY may remain, so no shortcut needs Shift, Ctrl or
        // Alt.
        EXPECT_EQ(e[i].flags & ~FACCEL_END, FVIRTKEY);
        EXPECT_EQ((e[i].flags & FACCEL_END) != 0, i == r->count - 1) << "only the last entry ends the table";
        got.push_back({e[i].key, e[i].cmd});
    }
    // The keys are F1 and End for help, F2 and Enter for a new game, in table order.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{
                       {0x70, IDM_HOWTO}, {0x23, IDM_HOWTO}, {0x71, IDM_START}, {0x0D, IDM_START}}));
}

TEST(Resources, HiscoreTemplateControls)
{
    const VtResource* r = Find(VT_RT_DIALOG, "VT_HISCORE");
    ASSERT_NE(r, nullptr);
    auto* t = static_cast<const VtDialogTemplate*>(r->data);
    EXPECT_EQ(t->x, 10);
    EXPECT_EQ(t->y, 10);
    EXPECT_EQ(t->cx, 150);
    EXPECT_EQ(t->cy, 105);
    int places = 0;
    for (int i = 0; i < t->itemCount; i++) {
        const VtDialogItem& it = t->items[i];
        if (it.id >= 201 && it.id <= 215) {
            // The ids run through five places for one level before the next level starts. Id 208
            // gives 7 / 5 = 1 and 7 % 5 = 2, so level 1, place 2, at x = 65 and y = 35.
            int level = (it.id - 201) / 5, place = (it.id - 201) % 5;
            EXPECT_EQ(it.x, 25 + 40 * level);
            EXPECT_EQ(it.y, 15 + 10 * place);
            EXPECT_EQ(it.style & 3, (DWORD)SS_RIGHT);
            places++;
        }
        if (it.id == 217) {
            EXPECT_EQ(GroupLetter(it.text), (unsigned)'R');
        }
        if (it.id == IDOK) {
            EXPECT_TRUE(it.style & BS_DEFPUSHBUTTON);
        }
    }
    // Three levels of five places. The count catches missing controls, which the loop alone would
    // pass over.
    EXPECT_EQ(places, 15);
}

TEST(Resources, VersionTitleNamesTheBuild)
{
    const VtResource* r = Find(VT_RT_DIALOG, "VT_VERSION");
    ASSERT_NE(r, nullptr);
    auto* t = static_cast<const VtDialogTemplate*>(r->data);
    auto title = Units(t->title);
    std::string ascii;
    // Drops the non-ASCII characters, so the comparison does not depend on the build's encoding of
    // the rest of the title.
    for (unsigned c : title)
        if (c < 0x80)
            ascii += (char)c;
#ifdef VT_BUILD16
    EXPECT_EQ(ascii.rfind("Vitrel for Windows ", 0), 0u) << ascii;
#else
    EXPECT_EQ(ascii.rfind("Vitrel for Win32 ", 0), 0u) << ascii;
#endif
    // One slot for each of the ids 223 to 225, so all three must be present in whatever order the
    // template lists them.
    bool hasFigures[3] = {};
    for (int i = 0; i < t->itemCount; i++)
        if (t->items[i].id >= 223 && t->items[i].id <= 225)
            hasFigures[t->items[i].id - 223] = true;
    EXPECT_TRUE(hasFigures[0] && hasFigures[1] && hasFigures[2]);
}

TEST(Resources, IconRingsAroundTheCentre)
{
    const VtResource* r = Find(VT_RT_ICON, "VT_ICON");
    ASSERT_NE(r, nullptr);
    auto* icon = static_cast<const VtIconImage*>(r->data);
    ASSERT_EQ(icon->width, 32);
    ASSERT_EQ(icon->height, 32);
    auto colour = [&](int x, int y) {
        char c = icon->rows[y][x];
        // A pixel is one upper-case hexadecimal digit that indexes the palette: '7' gives 7 and
        // 'B' gives 11.
        int i = c <= '9' ? c - '0' : c - 'A' + 10;
        return icon->palette[i];
    };
    // Row lengths are asserted before any pixel is read, since colour indexes the rows without a
    // check.
    for (int y = 0; y < 32; y++)
        ASSERT_EQ(strlen(icon->rows[y]), 32u);
    const uint32_t ring[5] = {0xFF00FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0x0000FF};
    for (int ty = 0; ty < 5; ty++)
        for (int tx = 0; tx < 5; tx++) {
            // Steps across plus steps down from the middle tile, 0 to 4. Tile (0, 1) gives 2 + 1 =
            // 3 and so takes ring[3], while the corners take ring[4].
            int d = abs(tx - 2) + abs(ty - 2);
            EXPECT_EQ(colour(tx * 6 + 3, ty * 6 + 3), ring[d]) << "tile " << tx << "," << ty;
            // Tiles repeat every 6 pixels. The pixel at offset 3 lies inside the tile and the one
            // at offset 0 in the joint, and the largest coordinate read is 4 * 6 + 3 = 27, within
            // the 32.
            EXPECT_EQ(colour(tx * 6, ty * 6 + 3), 0u) << "black joint left of tile " << tx << "," << ty;
        }
}

}  // namespace

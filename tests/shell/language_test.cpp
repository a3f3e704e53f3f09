// The English resources beside the Japanese ones: the same commands and controls, every
// string in both languages and whole in the program's buffers, English access keys one per
// item and never twice in a menu, shortcut texts that name the real keys, and the titles.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/field.h"
#include "core/outside.h"
#include "platform/user/restable.h"
#include "state/appstate.h"
#include "state/commands.h"
#include "state/strings.h"
#include "tests/shell/conversions.h"
#include "tests/shell/fakewin.h"

namespace {

constexpr LANGID JA = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
constexpr LANGID EN = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

class InLanguage : public ::testing::Test {
protected:
    void TearDown() override { vt::SetUiLanguage(JA); }
};

const VtResource* Find(VtResourceType type, const char* name, LANGID language)
{
    vt::SetUiLanguage(language);
    const VtResource* r = vt::FindResource(type, name);
    EXPECT_TRUE(r && r->language == language) << name << " in " << language;
    return r;
}

// A label's characters, ASCII only where it matters here.
std::string Ascii(const VtResChar* s)
{
    std::string out;
    for (; s && *s; s++)
        out += (unsigned)*s < 0x80 ? (char)*s : '?';
    return out;
}

// Every string id of a language's tables, with its text as LoadStringA gives it.
std::map<UINT, std::string> Strings(LANGID language)
{
    std::map<UINT, std::string> out;
    vt::SetUiLanguage(language);
    for (int i = 0; i < vtResources.count; i++) {
        const VtResource& r = vtResources.entries[i];
        if (r.type != VT_RT_STRING || r.language != language)
            continue;
        auto* e = static_cast<const VtStringEntry*>(r.data);
        for (int k = 0; k < r.count; k++) {
            char text[STRING_SIZE * 4];
            LoadStringA(nullptr, e[k].id, text, sizeof text);
            out[e[k].id] = text;
        }
    }
    return out;
}

TEST_F(InLanguage, EveryStringInBothLanguagesWholeInItsBuffer)
{
    const auto japanese = Strings(JA), english = Strings(EN);
    ASSERT_FALSE(japanese.empty());
    for (const auto& [id, text] : japanese) {
        SCOPED_TRACE(id);
        ASSERT_EQ(english.count(id), 1u) << "no English string";
        const std::string& other = english.at(id);
        EXPECT_FALSE(other.empty());
        EXPECT_LT(text.size(), (size_t)STRING_SIZE);
        EXPECT_LT(other.size(), (size_t)STRING_SIZE);
        EXPECT_EQ(Conversions(other), Conversions(text)) << "the formats take the same arguments";
    }
    EXPECT_EQ(english.size(), japanese.size());
    // The program's name is a name: the same in both, and it fits appTitle.
    for (UINT id : {IDS_APP_TITLE, IDS_APP_TITLE_CHALLENGE}) {
        EXPECT_EQ(english.at(id), japanese.at(id));
        EXPECT_LT(english.at(id).size(), (size_t)APP_TITLE_SIZE);
    }
}

// The items of one menu level, in order: flags without MF_END, command, label.
struct Level {
    std::vector<const VtMenuEntry*> items;
};

// Splits a menu resource into its levels, as the loader reads it.
void Levels(const VtMenuEntry* e, int count, int& i, std::vector<Level>& out)
{
    size_t mine = out.size();
    out.emplace_back();
    while (i < count) {
        const VtMenuEntry* item = &e[i++];
        out[mine].items.push_back(item);
        if (item->flags & MF_POPUP)
            Levels(e, count, i, out);
        if (item->flags & MF_END)
            return;
    }
}

TEST_F(InLanguage, EnglishMenusHaveTheJapaneseCommandsAndOneKeyPerItem)
{
    // The names of the keys the accelerator table gives each command.
    const std::map<WORD, std::string> keyNames = {
        {VK_F1, "F1"}, {VK_F2, "F2"}, {VK_RETURN, "Enter"}, {VK_END, "End"}};
    std::map<WORD, std::set<std::string>> keysOf;
    const VtResource* accel = Find(VT_RT_ACCEL, "VT_ACCEL", JA);
    ASSERT_NE(accel, nullptr);
    for (int i = 0; i < accel->count; i++) {
        auto* a = static_cast<const VtAccelEntry*>(accel->data) + i;
        keysOf[a->cmd].insert(keyNames.at(a->key));
    }
    for (const char* name : {"VT_MENU", "VT_POPUP"}) {
        SCOPED_TRACE(name);
        const VtResource* ja = Find(VT_RT_MENU, name, JA);
        const VtResource* en = Find(VT_RT_MENU, name, EN);
        ASSERT_TRUE(ja && en);
        ASSERT_EQ(en->count, ja->count);
        auto* je = static_cast<const VtMenuEntry*>(ja->data);
        auto* ee = static_cast<const VtMenuEntry*>(en->data);
        for (int i = 0; i < en->count; i++)
            EXPECT_TRUE(ee[i].flags == je[i].flags && ee[i].id == je[i].id) << "entry " << i;

        std::vector<Level> levels;
        int i = 0;
        Levels(ee, en->count, i, levels);
        for (const Level& level : levels) {
            std::set<char> used;
            for (const VtMenuEntry* item : level.items) {
                if (item->flags & MF_SEPARATOR)
                    continue;
                const std::string label = Ascii(item->text);
                SCOPED_TRACE(label);
                const std::string head = label.substr(0, label.find('\t'));
                // One marking "&" ("&&" is a literal ampersand), before a letter or digit.
                std::vector<char> keys;
                for (size_t k = 0; k + 1 < head.size(); k++) {
                    if (head[k] != '&')
                        continue;
                    if (head[k + 1] != '&')
                        keys.push_back((char)std::tolower((unsigned char)head[k + 1]));
                    k++;
                }
                ASSERT_EQ(keys.size(), 1u);
                EXPECT_TRUE(std::isalnum((unsigned char)keys[0]));
                EXPECT_TRUE(used.insert(keys[0]).second) << "'" << keys[0] << "' twice";
                // The shortcut column names a key that runs the command.
                const size_t tab = label.find('\t');
                const auto keys_ = keysOf.find(item->id);
                if (tab == std::string::npos) {
                    EXPECT_TRUE(keys_ == keysOf.end() || (item->flags & MF_POPUP))
                        << "a command with keys shows one";
                } else {
                    ASSERT_NE(keys_, keysOf.end()) << "a shortcut without an accelerator";
                    EXPECT_EQ(keys_->second.count(label.substr(tab + 1)), 1u);
                }
            }
        }
    }
}

TEST_F(InLanguage, EnglishDialogsHaveTheJapaneseControls)
{
    for (const char* name : {"VT_HISCORE", "VT_PLAY", "VT_INFO", "VT_VERSION"}) {
        SCOPED_TRACE(name);
        const VtResource* ja = Find(VT_RT_DIALOG, name, JA);
        const VtResource* en = Find(VT_RT_DIALOG, name, EN);
        ASSERT_TRUE(ja && en);
        auto* jt = static_cast<const VtDialogTemplate*>(ja->data);
        auto* et = static_cast<const VtDialogTemplate*>(en->data);
        EXPECT_FALSE(jt->style & DS_SETFONT) << "Japanese keeps the system font";
        EXPECT_TRUE(et->style & DS_SETFONT);
        EXPECT_EQ(et->style & ~DS_SETFONT, jt->style);
        // The procedures address the same controls by id, with the same kinds.
        std::multiset<std::pair<WORD, std::string>> jids, eids;
        for (int k = 0; k < jt->itemCount; k++)
            if (jt->items[k].id != 0xFFFF)
                jids.insert({jt->items[k].id, jt->items[k].className});
        for (int k = 0; k < et->itemCount; k++)
            if (et->items[k].id != 0xFFFF)
                eids.insert({et->items[k].id, et->items[k].className});
        EXPECT_EQ(eids, jids);
    }
}

TEST_F(InLanguage, EnglishTitlesFromTheirFormatsWhole)
{
    vt::SetUiLanguage(EN);
    struct Row {
        const char* name;
        int level;
        const char* idle;
        const char* play;  // at 65535 points
    } rows[] = {
        {"Vitrel", 0, "Vitrel - Beginner", "Beginner - 65535"},
        {"Vitrel!", 1, "Vitrel! - Intermediate", "Intermediate - 65535"},
        {"Vitrel", 2, "Vitrel - Expert", "Expert - 65535"},
    };
    FieldState fs{};
    fs.score = (ScoreInt)65535;
    for (const Row& r : rows) {
        ResetApp();
        strcpy(app.appTitle, r.name);
        app.level = r.level;
        ShowIdleTitle();
        EXPECT_STREQ(app.titleText, r.idle);
        EXPECT_EQ(fake.title, r.idle);
        currentField = &fs;
        ShowPlayTitle();
        EXPECT_STREQ(app.titleText, r.play);
        EXPECT_EQ(fake.title, r.play);
        currentField = nullptr;
    }
}

}  // namespace

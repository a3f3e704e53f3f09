// The interface language: chosen from the environment, resources found in it with the
// Japanese ones behind, strings loaded in the program's code page, English access keys, and
// dialog units that follow a template's own font.
#include <QFontMetrics>
#include <QWidget>
#include <cstring>
#include <string>

#include "platform/layer.h"
#include "platform/user/dialog.h"
#include "platform/user/resource.h"
#include "tests/platform/ui_fixture.h"

namespace {

constexpr LANGID JA = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
constexpr LANGID EN = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

// The CP932 bytes of a UTF-8 text, as the program holds it.
std::string FromUtf8Cp932(const char* utf8) { return vt::ToCp932(QString::fromUtf8(utf8)); }

TEST(Language, ChosenAsGettextReadsTheEnvironment)
{
    // The catalogues this table's program has: French and Brazilian Portuguese.
    const vt::HasCatalogue has = [](const std::string& code) {
        return code == "fr" || code == "pt_BR";
    };
    struct Row {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* chosen;
        const char* locale;  // whose dates and sizes go with it
    } rows[] = {
        {nullptr, nullptr, nullptr, nullptr, "ja", ""},             // nothing set
        {nullptr, nullptr, nullptr, "C", "ja", ""},
        {nullptr, nullptr, nullptr, "C.UTF-8", "ja", ""},
        {nullptr, nullptr, nullptr, "POSIX", "ja", ""},
        {nullptr, nullptr, nullptr, "en_GB.UTF-8", "en", "en_GB"},
        {nullptr, nullptr, nullptr, "en", "en", "en"},
        {nullptr, nullptr, nullptr, "en@quot", "en", "en"},
        {nullptr, nullptr, nullptr, "ja_JP.eucJP", "ja", "ja_JP"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "en", ""},       // only a language we lack
        {nullptr, nullptr, nullptr, "nl_NL.UTF-8", "en", ""},
        {nullptr, nullptr, nullptr, "eng", "en", ""},               // not "en", and not ours
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", "fr", "fr_FR"},  // a catalogue's language
        {nullptr, nullptr, nullptr, "fr_CA.UTF-8", "fr", "fr_CA"},  // without its territory
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", "pt_BR", "pt_BR"},  // with it first
        {nullptr, nullptr, nullptr, "pt_PT.UTF-8", "en", ""},       // pt alone is not there
        {"en", nullptr, nullptr, "C.UTF-8", "en", "en"},            // LANGUAGE without a locale
        {"de:fr", nullptr, nullptr, "C", "fr", "fr"},               // the first language we have
        {"fr", nullptr, nullptr, "fr_BE.UTF-8", "fr", "fr_BE"},     // the locale's conventions
        {"fr:de:en_US:ja", nullptr, nullptr, "ja_JP.UTF-8", "fr", "fr"},
        {"de:en_US:ja", nullptr, nullptr, "ja_JP.UTF-8", "en", "en_US"},  // the first of ours wins
        {"de::ja", nullptr, nullptr, "en_US.UTF-8", "ja", "ja"},    // empty entries are passed over
        {"de", nullptr, nullptr, "en_US.UTF-8", "en", "en_US"},     // then the locale
        {"de", nullptr, nullptr, "C", "en", ""},                    // only languages we lack
        {"", nullptr, nullptr, "en_US.UTF-8", "en", "en_US"},       // an empty list counts as unset
        {"C", nullptr, nullptr, nullptr, "ja", ""},                 // C names no language
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "ja", "ja_JP"},  // LC_ALL overrides
        {nullptr, "", "en_US.UTF-8", "ja_JP.UTF-8", "en", "en_US"},  // an empty LC_ALL does not
        {nullptr, nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "ja", "ja_JP"},  // LC_MESSAGES overrides LANG
        {nullptr, "de_DE.UTF-8", nullptr, "en_US.UTF-8", "en", ""},  // the locale is German
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.language ? r.language : "-") + " / " + (r.lcAll ? r.lcAll : "-") +
                     " / " + (r.lcMessages ? r.lcMessages : "-") + " / " + (r.lang ? r.lang : "-"));
        const vt::LanguageChoice got = vt::ChooseLanguage(r.language, r.lcAll, r.lcMessages, r.lang, has);
        EXPECT_EQ(got.code, r.chosen);
        EXPECT_EQ(got.locale, r.locale);
    }
}

TEST(Language, EnglishLabelsMarkTheirKeysWithAmpersands)
{
    struct Row {
        const char* raw;
        const char* menu;
        const char* plain;
        char key;
    } rows[] = {
        {"&Game", "&Game", "Game", 'G'},
        {"E&xit", "E&xit", "Exit", 'x'},
        {"&How to Play...\tF1", "&How to Play...\tF1", "How to Play...\tF1", 'H'},
        {"Sound && Music", "Sound && Music", "Sound & Music", 0},
        {"Save && &Quit", "Save && &Quit", "Save & Quit", 'Q'},
        {"OK", "OK", "OK", 0},
        {"Trailing&", "Trailing&", "Trailing&", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.raw);
        const QString raw = QString::fromUtf8(r.raw);
        EXPECT_EQ(vt::MenuLabel(raw, vt::Mnemonics::Ampersand), QString::fromUtf8(r.menu));
        EXPECT_EQ(vt::PlainLabel(raw, vt::Mnemonics::Ampersand), QString::fromUtf8(r.plain));
        EXPECT_EQ(vt::AccessKey(raw, vt::Mnemonics::Ampersand), r.key ? QChar(r.key) : QChar());
    }
}


TEST_F(LanguageTest, ResourcesInTheChosenLanguageElseTheJapaneseOnes)
{
    const VtResource* french = &kLanguageTable.entries[1];
    vt::SetUiLanguage(EN);
    const VtResource* menu = vt::FindResource(VT_RT_MENU, "L_MENU");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->language, EN);
    EXPECT_EQ(vt::MnemonicsOf(*menu), vt::Mnemonics::Ampersand);
    // English strings of another country are English too; what they lack is Japanese, in the
    // English interface's code page, UTF-8.
    EXPECT_EQ(Load(L_LEVEL), "Beginner");
    EXPECT_EQ(Load(L_ONLY_JAPANESE), "ｶﾅ漢字A");
    EXPECT_EQ(Load(L_ONLY_FRENCH), "") << "a third language is never a fallback";
    ASSERT_NE(vt::FindResource(VT_RT_DIALOG, "L_NEUTRAL"), nullptr);  // neutral counts as ours

    vt::SetUiLanguage(JA);
    menu = vt::FindResource(VT_RT_MENU, "L_MENU");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->language, JA);
    EXPECT_NE(menu, french);
    EXPECT_EQ(vt::MnemonicsOf(*menu), vt::Mnemonics::Group);
    EXPECT_EQ(Load(L_LEVEL), FromUtf8Cp932("初級"));
    EXPECT_EQ(Load(L_FILTER), FromUtf8Cp932("ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP)"));
}

TEST_F(LanguageTest, LoadStringCutsWholeCharactersAndCountsWhatItCopied)
{
    // "ｶﾅ漢字A" is two one-byte kana, two double-byte kanji and a letter: 7 bytes.
    const std::string all = FromUtf8Cp932("ｶﾅ漢字A");
    ASSERT_EQ(all.size(), 7u);
    struct Row {
        int size;
        size_t kept;  // bytes before the terminator
    } rows[] = {{64, 7}, {8, 7}, {7, 6}, {6, 4}, {5, 4}, {4, 2}, {3, 2}, {2, 1}, {1, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.size);
        EXPECT_EQ(Load(L_ONLY_JAPANESE, r.size), all.substr(0, r.kept));
    }
    // Nothing to copy into, an unknown id, an empty string.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(LoadStringA(nullptr, L_LEVEL, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'x') << "a size of 0 writes nothing";
    EXPECT_EQ(LoadStringA(nullptr, L_LEVEL, buffer, -1), 0);
    EXPECT_EQ(LoadStringA(nullptr, L_LEVEL, nullptr, 4), 0);
    EXPECT_EQ(LoadStringA(nullptr, 999, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(Load(L_EMPTY), "");
}

// The pixel rectangles of the two controls of a template, and its dialog's font.
struct Shown {
    RECT score{}, reset{};
    QFont font;
};

Shown Open(const char* name)
{
    Shown shown;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        if (auto c = m.ControlById(T_SCORE))
            shown.score = c->rect;
        if (auto c = m.ControlById(T_RESET))
            shown.reset = c->rect;
        shown.font = vt::ClientWidget(m.Hwnd())->font();
        m.CloseBox();
    });
    DialogBoxParamA(nullptr, name, nullptr, nullptr, 0);
    return shown;
}

TEST_F(LanguageTest, DialogUnitsFollowTheTemplatesFont)
{
    vt::SetUiLanguage(EN);
    const Shown small = Open("L_SMALL"), large = Open("L_LARGE"), system = Open("L_UNFLAGGED");
    // The system font: 2 pixels a unit either way.
    EXPECT_EQ(system.score.left, 20);
    EXPECT_EQ(system.score.right - system.score.left, 80);
    EXPECT_EQ(system.reset.bottom - system.reset.top, 28);
    for (const Shown* s : {&small, &large}) {
        // A unit is a quarter of the average Latin letter across, an eighth of a line down.
        QFontMetrics fm(s->font);
        const double letter = fm.horizontalAdvance(QStringLiteral(
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
        EXPECT_NEAR((s->score.right - s->score.left) / 40.0, letter / 4, 0.25);
        EXPECT_NEAR((s->reset.bottom - s->reset.top) / 14.0, fm.height() / 8.0, 0.1);
        EXPECT_NEAR(s->score.left / 10.0, letter / 4, 0.25);
    }
    EXPECT_EQ(small.font.pixelSize(), 11);  // 8 points at 96 dots an inch
    EXPECT_EQ(large.font.pixelSize(), 21);
    EXPECT_GT(large.reset.right - large.reset.left, 3 * (small.reset.right - small.reset.left) / 2);
}

}  // namespace

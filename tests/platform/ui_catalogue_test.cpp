// A language of a catalogue: the English resources shown through a compiled test catalogue
// (accented, Cyrillic and Chinese texts), the English text wherever the catalogue lacks one
// (untranslated, fuzzy, another context), the program's narrow texts in UTF-8 and cut whole,
// and the layer's own words from the same catalogue.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/layer.h"
#include "platform/user/menu.h"
#include "platform/user/resource.h"
#include "tests/platform/ui_fixture.h"

namespace {

constexpr LANGID JA = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

constexpr const char* kLevel = "Débutant Начинающий 初学者";

// The catalogue of a language the program does not know by itself, compiled with msgfmt.
constexpr const char* kCatalogue = R"po(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Language: eo\n"

msgctxt "STRINGTABLE|1"
msgid "Beginner"
msgstr "Débutant Начинающий 初学者"

msgctxt "STRINGTABLE|2"
msgid "Bitmaps (*.BMP)"
msgstr ""

#, fuzzy
msgctxt "L_MENU|0"
msgid "&Game"
msgstr "&Ludo"

msgctxt "L_MENU|1"
msgid "&Start\tF2"
msgstr "&Ŝalti\tF2"

msgctxt "L_SMALL|title"
msgid "Small"
msgstr "Malgranda é"

msgctxt "L_SMALL|201"
msgid "Score:"
msgstr "Счёт:"

msgctxt "L_LARGE|217"
msgid "&Reset"
msgstr "&Nur en la granda"

msgid "Cancel"
msgstr "Nuligi 取消"

msgid "%s of %u"
msgstr "%u de %s"

msgid "%u%% of %s"
msgstr "%u%% el %s"
)po";

class CatalogueTest : public LanguageTest {
protected:
    static void SetUpTestSuite()
    {
        LanguageTest::SetUpTestSuite();
        dir_ = std::filesystem::temp_directory_path() / ("vt-catalogue-" + std::to_string(getpid()));
        const auto messages = dir_ / "eo" / "LC_MESSAGES";
        std::filesystem::create_directories(messages);
        const auto po = dir_ / "eo.po";
        std::ofstream(po) << kCatalogue;
        const std::string compile =
            "msgfmt --check -o '" + (messages / "vitrel.mo").string() + "' '" + po.string() + "'";
        ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    void SetUp() override
    {
        LanguageTest::SetUp();
        vt::SetLocaleDir(dir_.string());
        vt::SetUiLanguageCode("eo");
    }
    static std::filesystem::path dir_;
};

std::filesystem::path CatalogueTest::dir_;

TEST_F(CatalogueTest, ChosenOnlyWhereItsCatalogueIsInstalled)
{
    EXPECT_TRUE(vt::CatalogueInstalled("eo"));
    EXPECT_FALSE(vt::CatalogueInstalled("de"));
    EXPECT_FALSE(vt::CatalogueInstalled("../eo")) << "a code is never a path";
    const vt::LanguageChoice c =
        vt::ChooseLanguage(nullptr, nullptr, nullptr, "eo.UTF-8", vt::CatalogueInstalled);
    EXPECT_EQ(c.code, "eo");
    EXPECT_EQ(vt::UiCodePage(), vt::kCodePageUtf8);
    EXPECT_TRUE(vt::UiHasCatalogue());
}

TEST_F(CatalogueTest, StringsAreTheCataloguesInUtf8ElseEnglish)
{
    EXPECT_EQ(Load(L_LEVEL), kLevel);
    EXPECT_EQ(Load(L_FILTER), "Bitmaps (*.BMP)") << "untranslated: the English";
    EXPECT_EQ(Load(L_ONLY_JAPANESE), "ｶﾅ漢字A") << "only in Japanese: the Japanese, in UTF-8";
    EXPECT_EQ(Load(L_ONLY_FRENCH), "") << "a language of the table is not a catalogue";

    // Cut to a buffer, a string keeps whole characters: "é" and the Cyrillic letters are two
    // bytes, the Chinese ones three.
    const std::string all = kLevel;
    struct Row {
        int size;
        size_t kept;
    } rows[] = {{64, all.size()}, {3, 1}, {4, 3}, {5, 4}, {13, 12}, {14, 12}, {15, 14},
                {36, 34}, {37, 34}, {38, 37}, {41, 40}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.size);
        EXPECT_EQ(Load(L_LEVEL, r.size), all.substr(0, r.kept));
    }
}

TEST_F(CatalogueTest, MenusAndDialogsShowTheirResourcesTranslations)
{
    HMENU menu = LoadMenuA(nullptr, "L_MENU");
    ASSERT_NE(menu, nullptr);
    const VtMenu* m = menu;
    ASSERT_EQ(m->items.size(), 1u);
    EXPECT_EQ(m->items[0].text.toStdString(), "&Game") << "a fuzzy translation is not used";
    ASSERT_NE(m->items[0].sub, nullptr);
    EXPECT_EQ(m->items[0].sub->items[0].text.toStdString(), "&Ŝalti\tF2");
    DestroyMenu(menu);

    std::string caption, captionBytes, score, scoreBytes, reset;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        caption = m.Caption();
        captionBytes = m.CaptionCp932();
        if (auto c = m.ControlById(T_SCORE)) {
            score = c->text;
            scoreBytes = c->textCp932;
        }
        if (auto c = m.ControlById(T_RESET))
            reset = c->text;
        m.CloseBox();
    });
    DialogBoxParamA(nullptr, "L_SMALL", nullptr, nullptr, 0);
    EXPECT_EQ(caption, "Malgranda é");
    EXPECT_EQ(captionBytes, "Malgranda é") << "the program reads its texts in UTF-8";
    EXPECT_EQ(score, "Счёт:");
    EXPECT_EQ(scoreBytes, "Счёт:");
    EXPECT_EQ(reset, "Reset") << "another resource's translation is not this one's";
}

TEST_F(CatalogueTest, WindowTextsRoundTripInUtf8AndCutWhole)
{
    HWND w = CreateWindowExA(0, "T_FRAME", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(SetWindowTextA(w, kLevel));
    EXPECT_EQ(vt::ClientWidget(w)->window()->windowTitle().toStdString(), kLevel);
    char text[64];
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), (int)std::strlen(kLevel));
    EXPECT_STREQ(text, kLevel);
    // Eleven bytes of room: "Débutant " is ten, "Н" would be the eleventh and twelfth.
    EXPECT_EQ(GetWindowTextA(w, text, 12), 10);
    EXPECT_STREQ(text, "Débutant ");
    DestroyWindow(w);
}

TEST_F(CatalogueTest, TheLayersWordsComeFromTheCatalogue)
{
    EXPECT_EQ(vt::SystemText("キャンセル", "Cancel").toStdString(), "Nuligi 取消");
    EXPECT_EQ(vt::SystemText("エラー", "Error").toStdString(), "Error") << "untranslated";
    vt::SetUiLanguage(JA);
    EXPECT_EQ(vt::SystemText("キャンセル", "Cancel").toStdString(), "キャンセル");
    EXPECT_EQ(vt::UiCodePage(), vt::kCodePageJapanese);
    EXPECT_STREQ(vt::Tr("Cancel"), "Cancel") << "no catalogue with the Japanese interface";
}

TEST_F(CatalogueTest, ATranslationWithOtherConversionsIsNotUsed)
{
    // Compiled without a c-format flag, msgfmt lets the swapped conversions pass; printed,
    // they would read a number as a string.
    EXPECT_STREQ(vt::Tr("%s of %u"), "%s of %u");
    EXPECT_STREQ(vt::Tr("%u%% of %s"), "%u%% el %s");
}

}  // namespace

// The interface's fonts follow its language's script: the fonts that really draw a text of
// the script, in the interface's font and in the English templates' face.
#include <QStringList>
#include <QTextLayout>
#include <string>

#include "platform/language.h"
#include "platform/layer.h"
#include "tests/platform/ui_fixture.h"

namespace {

// The families of the fonts that draw text in font, in order, each once.
QStringList FamiliesDrawing(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        if (!families.contains(run.rawFont().familyName()))
            families << run.rawFont().familyName();
    return families;
}

class FontsTest : public UiTest {
protected:
    void TearDown() override
    {
        vt::SetUiLanguage(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
        unsetenv("LANGUAGE");  // a catalogue's language points gettext at it
        UiTest::TearDown();
    }
};

TEST_F(FontsTest, EachInterfaceDrawsItsScriptInItsOwnFont)
{
    const QString dejaVu = "DejaVu Sans";
    struct Row {
        const char* code;
        QString family;    // the interface's font
        const char* text;  // in the language's script; 直 and 骨 differ in each region's forms
    } rows[] = {
        {"ja", "IPAGothic", "ゲーム直骨"},
        {"en", dejaVu, "Game"},
        {"fr", dejaVu, "Débutant, à côté"},
        {"pt_BR", dejaVu, "Não, avançado"},
        {"ru", dejaVu, "Игра"},
        {"el", dejaVu, "Παιχνίδι"},
        {"zh", "Noto Sans CJK SC", "游戏直骨"},
        {"zh_CN", "Noto Sans CJK SC", "游戏直骨"},
        {"zh_SG", "Noto Sans CJK SC", "游戏直骨"},
        {"zh_TW", "Noto Sans CJK TC", "遊戲直骨"},
        {"zh_HK", "Noto Sans CJK TC", "遊戲直骨"},
        {"ko", "Noto Sans CJK KR", "게임直骨"},
        {"ko_KR", "Noto Sans CJK KR", "게임"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        vt::SetUiLanguageCode(r.code);
        const bool japanese = std::string(r.code) == "ja";
        const QFont font = vt::InterfaceFont(16, 13);
        EXPECT_EQ(font.pixelSize(), japanese ? 16 : 13);
        EXPECT_EQ(FamiliesDrawing(QString::fromUtf8(r.text), font), QStringList{r.family});
        // The menu-height probe's title is the interface's script alone.
        EXPECT_EQ(FamiliesDrawing(vt::InterfaceSample(), font), QStringList{r.family});
        // The English templates' face is the interface's font; Japanese templates name no
        // face, and there DejaVu Sans stays itself.
        const QFont face = vt::FontOfFace("DejaVu Sans", 13);
        EXPECT_EQ(face.pixelSize(), 13);
        EXPECT_EQ(face.family(), japanese ? dejaVu : r.family);
        if (!japanese) {
            EXPECT_EQ(FamiliesDrawing(QString::fromUtf8(r.text), face), QStringList{r.family});
        }
        EXPECT_EQ(vt::FontOfFace("IPAGothic", 12).family(), "IPAGothic");
    }
}

}  // namespace

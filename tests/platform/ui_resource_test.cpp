// Resource lookup, label forms and icons.
#include "platform/user/resource.h"
#include "tests/platform/ui_fixture.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

struct LabelCase {
    const char* raw;    // UTF-8, \x1e and \x1f as in the resources
    const char* menu;   // menus and buttons
    const char* plain;  // static texts
};

const LabelCase kLabels[] = {
    {"ゲーム(\x1eG\x1fｹ)", "ゲーム(&G)", "ゲーム(G)"},
    {"スタート(\x1eN\x1fｽ)\tRet", "スタート(&N)\tRet", "スタート(N)\tRet"},
    {"遊びかた(\x1eP\x1fｱ)...\tHelp", "遊びかた(&P)...\tHelp", "遊びかた(P)...\tHelp"},
    {"ﾘｾｯﾄ(\x1eR\x1fﾘ)", "ﾘｾｯﾄ(&R)", "ﾘｾｯﾄ(R)"},
    {"A&B", "A&&B", "A&B"},
    {"OK", "OK", "OK"},
    // Not a whole group: left as it is.
    {"(\x1eG)", "(\x1eG)", "(\x1eG)"},
    {"", "", ""},
};

TEST(UiLabel, AccessKeyGroupShowsAsMnemonic)
{
    for (const LabelCase& c : kLabels) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(vt::MenuLabel(U(c.raw)), U(c.menu));
        EXPECT_EQ(vt::PlainLabel(U(c.raw)), U(c.plain));
    }
    EXPECT_EQ(vt::AccessKey(U("ﾘｾｯﾄ(\x1eR\x1fﾘ)")), QChar(u'R'));
    EXPECT_TRUE(vt::AccessKey(U("OK")).isNull());
}

class ResourceTest : public UiTest {};

TEST_F(ResourceTest, FoundByTypeAndNameWithoutRegardToCase)
{
    EXPECT_NE(vt::FindResource(VT_RT_MENU, "T_MENU"), nullptr);
    EXPECT_NE(vt::FindResource(VT_RT_MENU, "t_Menu"), nullptr);
    EXPECT_EQ(vt::FindResource(VT_RT_DIALOG, "T_MENU"), nullptr);  // another type
    EXPECT_EQ(vt::FindResource(VT_RT_MENU, nullptr), nullptr);
    EXPECT_NE(vt::FindResource(VT_RT_DIALOG, MAKEINTRESOURCEA(300)), nullptr);
    EXPECT_EQ(vt::FindResource(VT_RT_DIALOG, MAKEINTRESOURCEA(30)), nullptr);
    // Resource texts in the build's encoding come out as the same characters.
    const VtResource* r = vt::FindResource(VT_RT_DIALOG, "T_DIALOG");
    ASSERT_NE(r, nullptr);
    auto* tpl = static_cast<const VtDialogTemplate*>(r->data);
    EXPECT_EQ(vt::ResText(tpl->title), U("ハイスコア"));
    EXPECT_EQ(vt::ResText(tpl->items[5].text), U("ﾘｾｯﾄ(\x1eR\x1fﾘ)"));
}

TEST_F(ResourceTest, IconsDecodeFromThePaletteRows)
{
    HICON icon = LoadIconA(nullptr, "T_ICON");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "T_ICON"), icon);  // one per resource
    ASSERT_EQ(icon->image.size(), QSize(32, 32));
    EXPECT_EQ(icon->image.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(icon->image.pixel(3, 5), 0xFFFF0000u);
    EXPECT_EQ(icon->image.pixel(15, 0), 0xFFC0C0C0u);
    EXPECT_EQ(icon->image.pixel(31, 31), 0xFFC0C0C0u);  // upper-case digits too
    EXPECT_EQ(LoadIconA(nullptr, "T_BROKEN"), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "NO_ICON"), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
}

}  // namespace

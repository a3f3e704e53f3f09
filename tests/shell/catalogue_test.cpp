// Every catalogue of po/LINGUAS, as the build compiled it: its strings whole in the program's
// buffers, the formats taking the English arguments, and the titles made of them whole.
// A language added to LINGUAS is checked with no edit here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/restable.h"
#include "state/appstate.h"
#include "state/strings.h"
#include "tests/shell/conversions.h"
#include "tests/support/linguas.h"

namespace {

constexpr LANGID JA = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
constexpr LANGID EN = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

std::vector<UINT> EnglishIds()
{
    std::vector<UINT> ids;
    for (int i = 0; i < vtResources.count; i++) {
        const VtResource& r = vtResources.entries[i];
        if (r.type != VT_RT_STRING || PRIMARYLANGID(r.language) != LANG_ENGLISH)
            continue;
        for (int k = 0; k < r.count; k++)
            ids.push_back(static_cast<const VtStringEntry*>(r.data)[k].id);
    }
    return ids;
}

std::string Load(UINT id)
{
    char text[STRING_SIZE * 4];
    LoadStringA(nullptr, id, text, sizeof text);
    return text;
}

class Catalogues : public ::testing::Test {
protected:
    void TearDown() override { vt::SetUiLanguage(JA); }
};

TEST_F(Catalogues, EveryStringWholeInItsBufferAndTheTitlesToo)
{
    vt::SetUiLanguage(EN);
    std::vector<std::string> english;
    for (UINT id : EnglishIds())
        english.push_back(Load(id));
    ASSERT_FALSE(english.empty());
    for (const std::string& code : vt::test::Linguas()) {
        SCOPED_TRACE(code);
        vt::test::SpeakCode(code);
        ASSERT_TRUE(vt::CatalogueInstalled(code)) << "the build compiles every catalogue";
        const std::vector<UINT> ids = EnglishIds();
        for (size_t i = 0; i < ids.size(); i++) {
            SCOPED_TRACE(ids[i]);
            const std::string text = Load(ids[i]);
            EXPECT_LT(text.size(), (size_t)STRING_SIZE) << text;
            EXPECT_EQ(Conversions(text), Conversions(english[i])) << text;
        }
        // The program's name in appTitle, and the longest titles it makes.
        for (UINT id : {IDS_APP_TITLE, IDS_APP_TITLE_CHALLENGE})
            EXPECT_LT(Load(id).size(), (size_t)APP_TITLE_SIZE);
        for (UINT level : {IDS_LEVEL_BEGINNER, IDS_LEVEL_INTERMEDIATE, IDS_LEVEL_EXPERT}) {
            char title[TITLE_TEXT_SIZE * 4];
            EXPECT_LT(std::snprintf(title, sizeof title, Load(IDS_IDLE_TITLE).c_str(),
                                    Load(IDS_APP_TITLE_CHALLENGE).c_str(), Load(level).c_str()),
                      TITLE_TEXT_SIZE);
            EXPECT_LT(std::snprintf(title, sizeof title, Load(IDS_PLAY_TITLE).c_str(),
                                    Load(level).c_str(), 4294967295u),
                      TITLE_TEXT_SIZE);
        }
    }
}

}  // namespace

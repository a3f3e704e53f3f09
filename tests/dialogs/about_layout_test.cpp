// The About box from the program's own template on the real layer: every figure shows whole
// in its field, in the dialog's font, for this machine's figures and for the widest a field
// can be given.
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>

#include <QFontMetrics>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "platform/testhook.h"
#include "platform/user/internal.h"
#include "tests/dialogs/owner_fixture.h"
#include "tests/support/qtapp.h"

namespace {

#ifdef VT_BUILD16
std::string ToCp932(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string out(utf8.size() * 2 + 1, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* o = out.data();
    size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, (size_t)-1) << utf8;
    out.resize(out.size() - outLeft);
    return out;
}
#endif

struct Shown {
    int id;
    std::string text;
    int textWidth;   // in the control's font, pixels
    int fieldWidth;  // the control's own width, pixels
};

Shown Measure(const vt::test::Modal& m, int id)
{
    Shown s{id, {}, 0, 0};
    auto control = m.ControlById(id);
    EXPECT_TRUE(control.has_value()) << id;
    if (!control)
        return s;
    s.text = control->text;
    QWidget* label = vt::ClientWidget(GetDlgItem(m.Hwnd(), id));
    QFontMetrics fm(label->font());
    s.textWidth = fm.horizontalAdvance(QString::fromStdString(s.text));
    s.fieldWidth = label->contentsRect().width();
    return s;
}

const WORD FIGURES[] = {223, 224, 225};

class AboutLayout : public DialogOverOwner {
protected:
    // Opens the About box; fn runs once the procedure has filled it in.
    void WithAbout(const std::function<void(const vt::test::Modal&)>& fn)
    {
        WithDialog("VT_VERSION", VERSIONWNDPROC, fn);
    }
};

TEST_F(AboutLayout, ThisMachinesFiguresShowWhole)
{
    std::vector<Shown> shown;
    WithAbout([&](const vt::test::Modal& m) {
        for (WORD id : FIGURES)
            shown.push_back(Measure(m, id));
    });
    ASSERT_EQ(shown.size(), 3u);
    for (const Shown& s : shown) {
        EXPECT_FALSE(s.text.empty()) << s.id;
        EXPECT_LE(s.textWidth, s.fieldWidth) << s.id << ": " << s.text;
    }
#ifdef VT_BUILD16
    EXPECT_NE(shown[1].text.find(" 使用可能"), std::string::npos) << shown[1].text;
#endif
}

#ifdef VT_BUILD16
// The widest texts the procedure gives the free-memory field: nine digits in any unit, with
// the wider of the separators a locale may use.
TEST_F(AboutLayout, WidestFreeMemoryShowsWhole)
{
    const char* widest[] = {"999,999,999 KB 使用可能", "999.999.999 MB 使用可能",
                            "999,999,999 GB 使用可能", "16,777,215 TB 使用可能",
                            "50,331,648 KB 使用可能"};
    std::vector<Shown> shown;
    WithAbout([&](const vt::test::Modal& m) {
        for (const char* text : widest) {
            EXPECT_TRUE(SetDlgItemTextA(m.Hwnd(), ID_ABOUT_FREE_SPACE, ToCp932(text).c_str()));
            shown.push_back(Measure(m, ID_ABOUT_FREE_SPACE));
        }
    });
    ASSERT_EQ(shown.size(), std::size(widest));
    for (size_t i = 0; i < shown.size(); i++) {
        EXPECT_EQ(shown[i].text, widest[i]);
        EXPECT_LE(shown[i].textWidth, shown[i].fieldWidth) << shown[i].text;
    }
}
#endif

}  // namespace

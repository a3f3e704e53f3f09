// Every text of the program's own dialog templates and menus shows whole where the layer puts
// it, in the layer's own fonts and in the resource's own language; and so do the widest texts
// the program puts there while it runs: the About box's figures and the high-score title.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/field.h"
#include "core/outside.h"
#include "dialogs/dialogs.h"
#include "platform/testhook.h"
#include "platform/user/internal.h"
#include "platform/user/menu.h"
#include "platform/user/resource.h"
#include "state/appstate.h"
#include "state/strings.h"
#include "store/hiscore.h"
#include "tests/dialogs/owner_fixture.h"
#include "tests/support/linguas.h"
#include "tests/support/qtapp.h"

namespace {

constexpr LANGID JA = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
constexpr LANGID EN = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

std::string LanguageName(LANGID language)
{
    return vt::IsJapaneseOrNeutral(language) ? "ja" : "en";
}

// One text measured where it shows: what it needs and what its place gives, in pixels.
struct Fit {
    std::string where;  // resource, language, control
    std::string text;   // as shown
    int needed;
    int available;
};

void ExpectAllFit(const std::vector<Fit>& fits)
{
    EXPECT_FALSE(fits.empty());
    for (const Fit& f : fits)
        EXPECT_LE(f.needed, f.available) << f.where << ": \"" << f.text << "\" needs " << f.needed
                                         << " px, has " << f.available << " px";
}

// A static one line high shows its text on that line: the line stands at the top with its
// baseline at the font's ascent, and what must fit below the top is its ink: the Japanese font
// at 16 pixels reports a height of 17, its ascent and descent rounded apart, while its ink
// takes 16 rows. A static with room for two lines or more is a paragraph, which the layer
// wraps at the line breaks the text allows: it fits when its wrapped lines fit the height and
// no piece between two breaks is wider than the static.
void MeasureStatic(const std::string& where, const QLabel* label, std::vector<Fit>& out)
{
    QFontMetrics fm(label->font());
    const QString text = label->text();
    const QRect room = label->contentsRect();
    if (room.height() >= 2 * fm.lineSpacing()) {
        const QRect wrapped =
            fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text);
        out.push_back({where + " height", text.toStdString(), wrapped.height(), room.height()});
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        for (qsizetype start = 0, end; (end = breaks.toNextBoundary()) > 0; start = end) {
            const QString piece = text.mid(start, end - start).trimmed();
            out.push_back({where + " word", piece.toStdString(), fm.horizontalAdvance(piece),
                           room.width()});
        }
        return;
    }
    const QRect ink = fm.tightBoundingRect(text);
    const int rows = fm.ascent() + ink.bottom() + 1 + std::max(0, -(fm.ascent() + ink.top()));
    out.push_back({where + " width", text.toStdString(), fm.horizontalAdvance(text), room.width()});
    out.push_back({where + " height", text.toStdString(), rows, room.height()});
}

// What a button's style keeps beside its text: a push button's frame and margin, a check
// box's indicator and the spacing after it.
int ButtonPadding(const QAbstractButton* b)
{
    const QStyle* s = b->style();
    if (qobject_cast<const QCheckBox*>(b))
        return s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
               s->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
    return s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
           2 * s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
}

void MeasureButton(const std::string& where, const QAbstractButton* b, std::vector<Fit>& out)
{
    QFontMetrics fm(b->font());
    const QString text = vt::WithoutMnemonic(b->text());
    out.push_back({where + " width", text.toStdString(),
                   fm.horizontalAdvance(text) + ButtonPadding(b), b->width()});
    out.push_back({where + " height", text.toStdString(), fm.height(), b->height()});
}

// A title bar holds the window's icon and its close box beside the title, each a square of
// the bar's height; the title is in the layer's interface font.
Fit TitleFit(const std::string& where, const QWidget* window, const QString& title)
{
    QFontMetrics fm(QApplication::font());
    const int box = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return {where + " title", title.toStdString(), fm.horizontalAdvance(title) + 2 * box,
            window->width()};
}

// Every text control of an open dialog, paired with its template item, and its title.
std::vector<Fit> MeasureDialog(const std::string& where, const vt::test::Modal& m,
                               const VtDialogTemplate& tpl)
{
    std::vector<Fit> out;
    VtWindow* dialog = vt::Win(m.Hwnd());
    if (!dialog || dialog->children.size() != (size_t)tpl.itemCount) {
        ADD_FAILURE() << where << ": the dialog's controls are not its template's items";
        return out;
    }
    out.push_back(TitleFit(where, dialog->widget, QString::fromStdString(m.Caption())));
    for (int i = 0; i < tpl.itemCount; i++) {
        const VtDialogItem& item = tpl.items[i];
        QWidget* w = vt::ClientWidget(dialog->children[i]);
        const std::string id =
            item.id == 0xFFFF ? "#" + std::to_string(i) : std::to_string(item.id);
        const std::string at = where + " " + item.className + " " + id;
        // An empty static is an icon, or a field the procedure fills in: the widest texts of
        // those are measured with the procedure below.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            MeasureButton(at, b, out);
        else if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty())
            MeasureStatic(at, l, out);
    }
    return out;
}

// Leaves every control with its template's text.
INT_PTR TemplateOnly(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

// A resource of the program's table in one interface language: its own, or for the English
// resources also each language of po/LINGUAS, whose catalogue translates them. Named in the
// test's name by its name and language.
struct Resource {
    const VtResource* r;
    std::string code;
    std::string Name() const { return std::string(r->name) + "_" + code; }
};
void PrintTo(const Resource& resource, std::ostream* os) { *os << resource.Name(); }

std::vector<Resource> ResourcesOf(VtResourceType type, const char* name = nullptr)
{
    std::vector<Resource> out;
    for (int i = 0; i < vtResources.count; i++) {
        const VtResource& r = vtResources.entries[i];
        if (r.type != type || (name && std::string(r.name) != name))
            continue;
        out.push_back({&r, LanguageName(r.language)});
        if (PRIMARYLANGID(r.language) == LANG_ENGLISH)
            for (const std::string& code : vt::test::Linguas())
                out.push_back({&r, code});
    }
    return out;
}

// A case's name holds letters, digits and "_" only ("sr@latin" is "sr_latin").
std::string CaseName(const testing::TestParamInfo<Resource>& info)
{
    std::string name = info.param.Name();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class Layout : public DialogOverOwner {
protected:
    void TearDown() override
    {
        Speak(JA);
        DialogOverOwner::TearDown();
    }

    // The interface in this language, with the fonts the program would start with in it.
    static void Speak(LANGID language) { Speak(LanguageName(language)); }
    static void Speak(const std::string& code)
    {
        vt::test::SpeakCode(code);
        vt::InitFonts();
    }
};

// ---- The templates, with their own texts -----------------------------------------------------

class TemplateLayout : public Layout, public ::testing::WithParamInterface<Resource> {};

TEST_P(TemplateLayout, EveryTextShowsWhole)
{
    const VtResource& r = *GetParam().r;
    const std::string& code = GetParam().code;
    Speak(code);
    ASSERT_EQ(vt::FindResource(VT_RT_DIALOG, r.name), &r);
    const auto& tpl = *static_cast<const VtDialogTemplate*>(r.data);
    std::vector<Fit> fits;
    WithDialog(r.name, TemplateOnly, [&](const vt::test::Modal& m) {
        EXPECT_EQ(m.Caption(), vt::ResText(r, tpl.title, "title").toStdString());
        fits = MeasureDialog(std::string(r.name) + " (" + code + ")", m, tpl);
    });
    ExpectAllFit(fits);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TemplateLayout, ::testing::ValuesIn(ResourcesOf(VT_RT_DIALOG)),
                         CaseName);

// ---- What the procedures write -------------------------------------------------------------

class RuntimeLayout : public Layout {};

std::string StringOf(UINT id)
{
    char text[STRING_SIZE];
    LoadStringA(nullptr, id, text, sizeof text);
    return text;
}

// A figure as VERSIONWNDPROC writes it: grouped with the system profile's separator, then its
// unit from the string table.
std::string Figure(uint64_t figure, UINT unit)
{
    char text[GROUPED_MAX];
    int n = snprintf(text, sizeof text, "%llu", (unsigned long long)figure);
    n = GroupThousands(text, n);
    return std::string(text, n) + StringOf(unit);
}

struct Field {
    int id;
    std::string text;  // CP932
};

// The widest text each field of the About box can be given, with either separator a locale
// uses.
std::vector<Field> WidestFigures()
{
    std::vector<Field> out;
    for (const char* separator : {",", "."}) {
        WritePrivateProfileStringA("intl", "sThousand", separator, "WIN.INI");
#ifdef VT_BUILD16
        // Nine digits in KB, MB or GB; in TB what 64 bits of bytes come to.
        uint64_t most = UINT64_MAX >> 10;
        for (UINT unit = IDS_FREE_KB; unit <= IDS_FREE_TB; unit++, most >>= 10)
            out.push_back({ID_ABOUT_FREE_SPACE, Figure(std::min(most, ABOUT_FIGURE_MAX), unit)});
#else
        // No machine reports more physical memory than a 52-bit physical address space
        // holds, the most that x86-64 and arm64 address.
        const uint64_t most = (uint64_t(1) << 52) >> 10;
        out.push_back({ID_ABOUT_TOTAL_MEMORY, Figure(most, IDS_UNIT_KB)});
        out.push_back({ID_ABOUT_FREE_MEMORY, Figure(most, IDS_UNIT_KB)});
#endif
    }
#ifdef VT_BUILD16
    for (UINT mode : {IDS_MODE_UNKNOWN, IDS_MODE_REAL, IDS_MODE_ENHANCED})
        out.push_back({ID_ABOUT_MODE, StringOf(mode)});
    char text[STRING_SIZE + 8];
    snprintf(text, sizeof text, StringOf(IDS_RESOURCES_FREE).c_str(), 100u);
    out.push_back({ID_ABOUT_RESOURCES, text});
#else
    out.push_back({ID_ABOUT_MEMORY_LOAD, Figure(100, IDS_UNIT_PERCENT)});
#endif
    return out;
}

// English and every language of po/LINGUAS: the interfaces that show the English templates.
std::vector<std::string> TranslatedCodes()
{
    std::vector<std::string> codes{"en"};
    for (const std::string& code : vt::test::Linguas())
        codes.push_back(code);
    return codes;
}

TEST_F(RuntimeLayout, AboutFiguresShowWholeAtTheirWidest)
{
    std::vector<Fit> fits;
    for (const std::string& code : TranslatedCodes()) {
        Speak(code);
        const std::vector<Field> widest = WidestFigures();
        WithDialog("VT_VERSION", VERSIONWNDPROC, [&](const vt::test::Modal& m) {
            for (const Field& f : widest) {
                EXPECT_TRUE(SetDlgItemTextA(m.Hwnd(), f.id, f.text.c_str()));
                auto* label = qobject_cast<QLabel*>(vt::ClientWidget(GetDlgItem(m.Hwnd(), f.id)));
                ASSERT_NE(label, nullptr) << f.id;
                EXPECT_EQ(label->text(), vt::FromAnsi(f.text.c_str()));
                MeasureStatic("VT_VERSION (" + code + ") STATIC " + std::to_string(f.id), label, fits);
            }
        });
    }
    ExpectAllFit(fits);
}

TEST_F(RuntimeLayout, HighScoreTitlesShowWhole)
{
    const NativeUint flags = app.appFlags;
    std::vector<Fit> fits;
    for (const std::string& code : TranslatedCodes()) {
        Speak(code);
        for (bool challenge : {false, true}) {
            app.appFlags = NativeUint(challenge ? flags | AF_CHALLENGE : flags & ~AF_CHALLENGE);
            WithDialog("VT_HISCORE", HISCOREWNDPROC, [&](const vt::test::Modal& m) {
                const std::string title =
                    StringOf(challenge ? IDS_HISCORE_CHALLENGE : IDS_HISCORE_NORMAL);
                EXPECT_EQ(m.Caption(), vt::FromAnsi(title.c_str()).toStdString());
                fits.push_back(TitleFit("VT_HISCORE (" + code + ")", vt::WindowWidget(m.Hwnd()),
                                        QString::fromStdString(m.Caption())));
            });
        }
    }
    app.appFlags = flags;
    ExpectAllFit(fits);
}

// ---- Menus -----------------------------------------------------------------------------------

// The narrowest frame: the client area of the smallest level's field.
int NarrowestFrame()
{
    int narrowest = INT32_MAX;
    for (const LevelInfo& level : levelTable)
        narrowest = std::min(narrowest, (level.cols + 2) * CELL_SIZE);
    return narrowest;
}

// A drop-down's title as its parent menu shows it.
std::string Title(HMENU parent, const VtMenu::Item& item)
{
    return vt::WithoutMnemonic(vt::MenuLabel(item.text, parent->ampersands ? vt::Mnemonics::Ampersand
                                                             : vt::Mnemonics::Group))
        .toStdString();
}

// Every item of a drop-down, and of the drop-downs below it, as it shows on the screen: its
// label and shortcut within the part of its row the screen shows.
void MeasureDropDown(const std::string& where, HMENU menu, std::vector<Fit>& out)
{
    QMenu* qm = vt::MenuWidget(menu);
    ASSERT_NE(qm, nullptr) << where;
    const QRect screen = qm->screen()->availableGeometry();
    qm->popup(screen.topLeft());
    QCoreApplication::processEvents();
    QFontMetrics fm(qm->font());
    const int gap = fm.horizontalAdvance(u' ');
    for (QAction* a : qm->actions()) {
        if (a->isSeparator())
            continue;
        const QString text = a->text();
        const qsizetype tab = text.indexOf(u'\t');
        const QString label = vt::WithoutMnemonic(tab < 0 ? text : text.left(tab));
        const QString shortcut = tab < 0 ? QString() : text.mid(tab + 1);
        int needed = fm.horizontalAdvance(label);
        if (!shortcut.isEmpty())
            needed += gap + fm.horizontalAdvance(shortcut);
        QRect row(qm->mapToGlobal(qm->actionGeometry(a).topLeft()), qm->actionGeometry(a).size());
        out.push_back({where + " item", (label + u' ' + shortcut).trimmed().toStdString(), needed,
                       row.intersected(screen).width()});
    }
    qm->hide();
    for (const VtMenu::Item& item : menu->items)
        if (item.sub)
            MeasureDropDown(where + " > " + Title(menu, item), item.sub, out);
}

class MenuLayout : public Layout, public ::testing::WithParamInterface<Resource> {
protected:
    void SetUp() override
    {
        Layout::SetUp();
        Speak(GetParam().code);
        ASSERT_EQ(vt::FindResource(VT_RT_MENU, GetParam().r->name), GetParam().r);
        menu = LoadMenuA(nullptr, GetParam().r->name);
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override
    {
        if (vt::IsMenu(menu))  // a frame's menu has gone with its frame
            DestroyMenu(menu);
        Layout::TearDown();
    }
    std::string Where() const
    {
        return std::string(GetParam().r->name) + " (" + GetParam().code + ")";
    }
    HMENU menu = nullptr;
};

TEST_P(MenuLayout, DropDownItemsShowWhole)
{
    std::vector<Fit> fits;
    for (const VtMenu::Item& item : menu->items)
        if (item.sub)
            MeasureDropDown(Where() + " " + Title(menu, item), item.sub, fits);
    ExpectAllFit(fits);
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuLayout, ::testing::ValuesIn(ResourcesOf(VT_RT_MENU)), CaseName);

class MenuBarLayout : public MenuLayout {
protected:
    void TearDown() override
    {
        DestroyWindow(frame);  // and its menu with it
        MenuLayout::TearDown();
    }
    HWND frame = nullptr;
};

// The frame's menu bar, as wide as the narrowest frame, holds its titles in one row.
TEST_P(MenuBarLayout, TitlesFitTheNarrowestFrameInOneRow)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "T_LAYOUT_FRAME";
    RegisterClassA(&wc);
    const DWORD style = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    frame = CreateWindowExA(0, "T_LAYOUT_FRAME", "Vitrel", style, 30, 40, 640, 400, nullptr, menu,
                            nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    const int width = NarrowestFrame();
    RECT c, w;
    GetClientRect(frame, &c);
    GetWindowRect(frame, &w);
    MoveWindow(frame, 30, 40, (w.right - w.left) + width - c.right, w.bottom - w.top, TRUE);
    ShowWindow(frame, SW_SHOWNORMAL);
    QCoreApplication::processEvents();
    GetClientRect(frame, &c);
    EXPECT_EQ(c.right, width);
    ASSERT_EQ(GetMenu(frame), menu);
    QMenuBar* bar = menu->bar;
    ASSERT_NE(bar, nullptr);

    QStringList titles;
    int top = -1;
    for (QAction* a : bar->actions()) {
        const QString title = vt::WithoutMnemonic(a->text());
        titles << title;
        const QRect r = bar->actionGeometry(a);
        if (top < 0)
            top = r.top();
        EXPECT_TRUE(!r.isEmpty() && r.top() == top && r.right() < bar->width())
            << Where() << ": \"" << title.toStdString() << "\" is not in the bar's one row";
    }
    ExpectAllFit({{Where() + " menu bar", titles.join(u' ').toStdString(), bar->sizeHint().width(),
                   bar->width()}});
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuBarLayout,
                         ::testing::ValuesIn(ResourcesOf(VT_RT_MENU, "VT_MENU")), CaseName);

}  // namespace

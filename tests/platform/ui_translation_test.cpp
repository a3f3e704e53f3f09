// Qt's own texts in the file chooser read in Japanese: the column headers of its file list
// come from Qt's translation, not from the layer.
#include <QAbstractItemModel>
#include <QFileDialog>
#include <QTreeView>

#include "platform/user/translations.h"
#include "tests/platform/ui_fixture.h"

namespace {

class TranslationTest : public UiTest {};

// The headers of the chooser's detailed file list, as shown.
std::vector<std::string> ColumnHeaders()
{
    std::vector<std::string> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d || !d->isVisible())
            continue;
        for (QTreeView* list : d->findChildren<QTreeView*>()) {
            QAbstractItemModel* model = list->model();
            if (!model)
                continue;
            for (int c = 0; c < model->columnCount(); c++)
                out.push_back(model->headerData(c, Qt::Horizontal).toString().toStdString());
            return out;
        }
    }
    return out;
}

TEST_F(TranslationTest, FileChooserColumnsReadInJapanese)
{
    HWND frame = Frame();
    char file[256] = "BLOCK.BMP";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = frame;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

    // Without the translation Qt's own words are English: the test sees the difference.
    std::vector<std::string> before, after;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        before = ColumnHeaders();
        m.Cancel();
    });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    ASSERT_FALSE(before.empty()) << "no file list in the chooser";
    EXPECT_EQ(before[0], "Name");

    ASSERT_TRUE(vt::InstallQtTranslations()) << "qtbase_ja missing from Qt's translations folder";
    EXPECT_TRUE(vt::InstallQtTranslations());  // once is enough; a second call changes nothing
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        after = ColumnHeaders();
        m.Cancel();
    });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], "名前");
    EXPECT_EQ(after[1], "サイズ");
}

}  // namespace

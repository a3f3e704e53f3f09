// Qt's own texts in the interface language: the column headers of the chooser's file list and
// the standard buttons come from Qt's translation, not from the layer.
#include <QAbstractItemModel>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPushButton>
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

// Qt's words as a translation gives them: a standard button and the file list's first column.
struct QtWords {
    std::string cancel, name;
    bool operator==(const QtWords&) const = default;
};

std::ostream& operator<<(std::ostream& out, const QtWords& w)
{
    return out << w.cancel << " / " << w.name;
}

QtWords Words()
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QFileSystemModel files;
    return {box.button(QDialogButtonBox::Cancel)->text().toStdString(),
            files.headerData(0, Qt::Horizontal).toString().toStdString()};
}

// A language Qt has no translation for: nothing is installed and Qt speaks English. First in
// this file: an installed translation stays for the rest of the run.
TEST_F(TranslationTest, ALanguageQtLacksInstallsNothing)
{
    vt::SetUiLanguageCode("eo");
    EXPECT_FALSE(vt::InstallQtTranslations());
    EXPECT_EQ(Words(), (QtWords{"Cancel", "Name"}));
    // The chooser opens all the same, its file list in English.
    char file[256] = "BLOCK.BMP";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    std::vector<std::string> headers;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        headers = ColumnHeaders();
        m.Cancel();
    });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(headers[0], "Name");
    vt::SetUiLanguage(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
}

// Each choice finds Qt's translation for its locale's language, with the territory or
// without; English, Qt's own, and languages Qt lacks find none.
TEST_F(TranslationTest, EachLanguageFindsQtsTranslation)
{
    struct Case {
        vt::LanguageChoice choice;
        const char* file;  // null: none
        QtWords words;
    };
    const Case cases[] = {
        {{"ja", ""}, "qtbase_ja.qm", {"キャンセル", "名前"}},
        {{"pt_BR", "pt_BR"}, "qtbase_pt_BR.qm", {"Cancelar", "Nome"}},
        {{"fr", "fr_CA"}, "qtbase_fr.qm", {"Annuler", "Nom"}},
        {{"zh_CN", "zh_CN"}, "qtbase_zh_CN.qm", {"取消", "名称"}},
        {{"ko", "ko_KR"}, "qtbase_ko.qm", {"취소", "이름"}},
        {{"en", "en_GB"}, nullptr, {"Cancel", "Name"}},
        {{"en", ""}, nullptr, {"Cancel", "Name"}},
        {{"eo", "eo"}, nullptr, {"Cancel", "Name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.code + " " + c.choice.locale);
        std::unique_ptr<QTranslator> translator = vt::QtTranslation(c.choice);
        if (!c.file) {
            EXPECT_EQ(translator, nullptr) << translator->filePath().toStdString();
            EXPECT_EQ(Words(), c.words);
            continue;
        }
        ASSERT_NE(translator, nullptr) << c.file << " missing from Qt's translations folder";
        EXPECT_EQ(QFileInfo(translator->filePath()).fileName().toStdString(), c.file);
        QCoreApplication::installTranslator(translator.get());
        EXPECT_EQ(Words(), c.words);
        QCoreApplication::removeTranslator(translator.get());
    }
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

// The chooser's dates and sizes follow the interface's locale, not the system's. The build
// file runs this test with LANG=de_DE.UTF-8 LANGUAGE=en_GB TZ=UTC: the system locale is German,
// the interface British English, and the files' times read the same on every machine.
#include <QAbstractItemModel>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QTreeView>
#include <fstream>
#include <sys/time.h>

#include "tests/platform/ui_fixture.h"

namespace {

class ChooserLocaleTest : public UiTest {};

constexpr time_t kModified = 1614870367;  // 2021-03-04 15:06:07 UTC

struct Row {
    std::string size, date;
    std::string qtSize;  // what Qt's own model writes in the size column
};

// The size and date columns of the named file in the open chooser's detail view, once the
// folder has been read.
Row RowOf(const QString& name)
{
    Row row;
    QFileDialog* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            dlg = d;
    auto* view = dlg ? dlg->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
    auto* files = dlg ? dlg->findChild<QFileSystemModel*>() : nullptr;
    if (!view || !files) {
        ADD_FAILURE() << "no detail view";
        return row;
    }
    QModelIndex at;
    for (int i = 0; i < 100 && !at.isValid(); i++) {
        UiTest::Pump(20);
        QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(view->rootIndex()); r++) {
            QModelIndex here = model->index(r, 0, view->rootIndex());
            if (here.data().toString() == name)
                at = here;
        }
    }
    if (!at.isValid()) {
        ADD_FAILURE() << name.toStdString() << " not listed";
        return row;
    }
    row.size = at.siblingAtColumn(1).data().toString().toStdString();
    row.date = at.siblingAtColumn(3).data().toString().toStdString();
    QModelIndex own = files->index(dlg->directory().filePath(name));
    row.qtSize = files->data(own.siblingAtColumn(1)).toString().toStdString();
    return row;
}

TEST_F(ChooserLocaleTest, DatesAndSizesFollowTheInterfaceNotTheSystem)
{
    // The environment the build file gives: the system locale and the interface apart (Qt's
    // system locale takes its name from LANGUAGE but its numbers from LANG).
    ASSERT_EQ(QLocale::system().toString(1.5), QStringLiteral("1,5"));
    ASSERT_EQ(vt::UiChoice().code, "en");
    ASSERT_EQ(vt::UiChoice().locale, "en_GB");

    const std::string folder = home + "/files";
    std::filesystem::create_directory(folder);
    const std::pair<const char*, size_t> made[] = {{"small.bmp", 2}, {"large.bmp", 55347}};
    for (auto [name, size] : made) {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << std::string(size, 'B');
        const timeval times[2] = {{kModified, 0}, {kModified, 0}};
        ASSERT_EQ(utimes(path.c_str(), times), 0);
    }

    struct Case {
        const char* interface;  // "" keeps the environment's choice, en_GB
        const char* smallSize;
        const char* largeSize;
        const char* date;
    };
    const Case cases[] = {
        {"", "2 bytes", "54.05 KiB", "04/03/2021 15:06"},
        {"en", "2 bytes", "54.05 KiB", "3/4/21 3:06 PM"},
        {"fr", "2 octets", "54,05 Kio", "04/03/2021 15:06"},
        // The Japanese interface: Japanese dates, and the sizes Qt has always written there.
        {"ja", nullptr, nullptr, "2021/03/04 15:06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.interface ? c.interface : "en_GB");
        if (std::string(c.interface) == "ja")
            vt::SetUiLanguage(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
        else if (*c.interface)
            vt::SetUiLanguageCode(c.interface);
        char file[256] = "";
        std::snprintf(file, sizeof file, "%s/small.bmp", folder.c_str());
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
        Row small, large;
        vt::test::OnNextModal([&](const vt::test::Modal& m) {
            small = RowOf(QStringLiteral("small.bmp"));
            large = RowOf(QStringLiteral("large.bmp"));
            m.Cancel();
        });
        EXPECT_FALSE(GetOpenFileNameA(&ofn));
        EXPECT_EQ(small.date, c.date);
        EXPECT_EQ(large.date, c.date);
        EXPECT_EQ(small.size, c.smallSize ? c.smallSize : small.qtSize);
        EXPECT_EQ(large.size, c.largeSize ? c.largeSize : large.qtSize);
    }
    vt::SetUiLanguage(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
}

}  // namespace

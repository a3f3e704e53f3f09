// The file chooser: filters, the title, the chosen path byte for byte, paths that do not
// fit, the flags' checks and the current directory.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QFileDialog>
#include <QFontMetrics>
#include <QTreeView>
#include <QRegularExpression>
#include <fstream>
#include <unistd.h>

#include "platform/comdlg/filter.h"
#include "tests/platform/ui_fixture.h"

namespace {

// Each test gets a folder with a Japanese name inside the fresh home, holding one file, and a
// zeroed buffer that Ofn hands to the chooser as both initial name and result. A successful choice
// can move the current directory, which belongs to the whole process, so SetUp notes it and
// TearDown goes back to it.
class FileChooserTest : public UiTest {
public:
    void SetUp() override
    {
        // The base comes first because it makes home, under which the folder is created.
        UiTest::SetUp();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        savedCwd = buf;
        folder = home + "/模様フォルダ";
        std::filesystem::create_directory(folder);
        tile = folder + "/タイル.BMP";
        std::ofstream(tile) << "BM";
        std::memset(file, 0, sizeof file);
    }
    void TearDown() override
    {
        // This has to precede the base's TearDown, which deletes home: the current directory may
        // lie inside it, and getcwd in the next SetUp fails when the directory is gone.
        ASSERT_EQ(chdir(savedCwd.c_str()), 0);
        UiTest::TearDown();
    }
    // Size is the room the chooser is told of, so a test can claim less than the buffer has; it
    // must not exceed the 256 bytes of file. Only the pointer is stored, so the initial name may
    // be written to file before or after this call, as long as it is there when the chooser opens.
    OPENFILENAMEA Ofn(HWND owner, DWORD size = 256)
    {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = kCpFilter;
        // The index counts from 1, so this selects the first pair of the filter.
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = size;
        ofn.lpstrTitle = kCpChooserTitle;
        ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE;
        return ofn;
    }
    std::string savedCwd, folder, tile;
    char file[256];
};

TEST(UiFilter, PairsBecomeCaseFreeQtFilters)
{
    // The size is passed along because the filter holds NULs between its strings, and a plain
    // string length would stop at the first.
    auto pairs = vt::ParseFilter(kCpFilter, kCpFilterSize);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].description, QString::fromUtf8("ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP)"));
    ASSERT_EQ(pairs[0].patterns, std::vector<std::string>{"*.bmp"});
    // Each letter turns into a bracket with both its cases, "*.bmp" into "*.[bB][mM][pP]". The
    // expression is built case sensitive so that a match on "A.BMP" is owed to the pattern and not
    // to the matcher.
    QString pattern = vt::CaseFreePattern("*.bmp");
    auto re = QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive);
    for (const char* name : {"a.bmp", "A.BMP", "Tile.Bmp"})
        EXPECT_TRUE(re.match(QString::fromUtf8(name)).hasMatch()) << name;
    // The pattern must cover the whole name, otherwise "a.bmpx" would pass on its first five
    // characters.
    for (const char* name : {"a.png", "a.bmpx"})
        EXPECT_FALSE(re.match(QString::fromUtf8(name)).hasMatch()) << name;
    // The description keeps its own "(*.BMP)" as plain text; the patterns that do the filtering go
    // into a second pair of parentheses at the end.
    EXPECT_EQ(vt::QtNameFilter(pairs[0]), QString::fromUtf8("ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP) (*.[bB][mM][pP])"));

    // Several pairs, ';' separated patterns, a list cut short without its closing string.
    const char list[] = "A\0*.a;*.b\0All\0*.*\0";
    // The literal's implicit NUL follows the written one, so sizeof takes in the empty string that
    // closes the list.
    pairs = vt::ParseFilter(list, sizeof list);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].patterns, (std::vector<std::string>{"*.a", "*.b"}));
    // On Windows "*.*" means every file, but as a Qt wildcard it would demand a dot in the name,
    // so it becomes "*".
    EXPECT_EQ(vt::QtNameFilter(pairs[1]), QString("All (*)"));
    // The array ends inside the second string with no NUL after it, so only the size can stop the
    // parser. Whether the half pair is dropped or kept is left open, hence at most one.
    const char cut[3] = {'A', 0, '*'};
    EXPECT_LE(vt::ParseFilter(cut, sizeof cut).size(), 1u);
    EXPECT_TRUE(vt::ParseFilter(nullptr).empty());
}

TEST(UiFilter, InitialNameSplitsAtEitherSeparator)
{
    auto n = vt::SplitInitialName("data\\sub\\BLOCK.BMP", 256);
    EXPECT_EQ(n.folder, "data/sub");
    EXPECT_EQ(n.file, "BLOCK.BMP");
    n = vt::SplitInitialName("BLOCK.BMP", 256);
    EXPECT_EQ(n.folder, "");
    EXPECT_EQ(n.file, "BLOCK.BMP");
    // The root stays "/", since an empty folder is the result for a name without any separator.
    n = vt::SplitInitialName("/BLOCK.BMP", 256);
    EXPECT_EQ(n.folder, "/");
    // There is no terminator here; the size of 4 alone marks the end of the name.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(vt::SplitInitialName(unterminated, 4).file, "abcd");
}

TEST_F(FileChooserTest, ChosenJapanesePathComesBackByteForByte)
{
    HWND frame = Frame();
    // The folder's separators are "/" and the last one is a backslash, so the chooser only opens
    // in the right place if the name is split at the last separator of either kind.
    std::snprintf(file, sizeof file, "%s", (folder + "\\タイル.BMP").c_str() + 0);
    std::string shownFolder;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        EXPECT_EQ(m.Kind(), vt::test::ModalKind::FileChooser);
        EXPECT_EQ(m.Caption(), "模様の選択");
        EXPECT_EQ(m.Filters(), std::vector<std::string>{"ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP) (*.[bB][mM][pP])"});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                shownFolder = d->directory().absolutePath().toStdString();
        EXPECT_FALSE(m.ChooseFile(folder + "/ない.bmp"));  // must exist: the dialog stays
        EXPECT_TRUE(m.IsOpen());
        EXPECT_TRUE(m.ChooseFile(tile));
    });
    OPENFILENAMEA ofn = Ofn(frame);
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(shownFolder, folder);  // opened where the initial name pointed
    // The result is written with "/" throughout, although the initial name had a backslash in it.
    EXPECT_EQ(std::string(file), tile);
    // Both offsets count bytes from the start of the path, not characters. In UTF-8 "タイル" takes 9
    // bytes, so the extension begins 10 bytes after the file name, just past the dot.
    EXPECT_EQ(std::string(file + ofn.nFileOffset), "タイル.BMP");
    EXPECT_EQ(std::string(file + ofn.nFileExtension), "BMP");
    // Without OFN_NOCHANGEDIR the current directory is now the file's folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), folder);
}

// The chooser opens wide enough for its size, type and date columns, which speak the
// interface language whatever the locale says.
TEST_F(FileChooserTest, ColumnsShowWholeInTheInterfaceLanguage)
{
    struct Shown {
        QStringList texts;  // size, type, date
        bool whole = true;
    };
    // Opens the chooser once in the given language, reads the file's row from the live widget and
    // cancels. The handler fills shown while GetOpenFileNameA is still running, so it is complete
    // when the call returns.
    auto open = [&](LANGID language) {
        vt::SetUiLanguage(language);
        std::strcpy(file, (folder + "/タイル.BMP").c_str());
        Shown shown;
        vt::test::OnNextModal([&](const vt::test::Modal& m) {
            QFileDialog* dlg = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                    dlg = d;
            auto* view = dlg ? dlg->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            if (!view) {
                // The chooser is modal, so it is cancelled on this path too, to let the call that
                // opened it return.
                ADD_FAILURE() << "no detail view";
                m.Cancel();
                return;
            }
            QModelIndex name;
            // Qt reads the folder in the background and the row turns up some time later. The loop
            // looks again every 20 ms and gives up after 100 rounds, about two seconds.
            for (int i = 0; i < 100 && !name.isValid(); i++) {
                Pump(20);
                QAbstractItemModel* model = view->model();
                for (int r = 0; r < model->rowCount(view->rootIndex()); r++) {
                    QModelIndex at = model->index(r, 0, view->rootIndex());
                    if (at.data().toString() == QString::fromUtf8("タイル.BMP"))
                        name = at;
                }
            }
            Pump(50);
            // Column 0 is the name. If the row was never found nothing is collected, and the
            // checks for three texts below fail.
            for (int column = 1; column <= 3 && name.isValid(); column++) {
                QModelIndex at = name.siblingAtColumn(column);
                QString text = at.data().toString();
                shown.texts << text;
                int need = QFontMetrics(view->font()).horizontalAdvance(text);
                // Six pixels of the cell do not count as room for text: a text 90 px wide needs a
                // cell of at least 96.
                if (need > view->visualRect(at).width() - 6) {
                    shown.whole = false;
                    ADD_FAILURE() << text.toStdString() << " needs " << need << " px, has "
                                  << view->visualRect(at).width();
                }
            }
            m.Cancel();
        });
        OPENFILENAMEA ofn = Ofn(nullptr);
        GetOpenFileNameA(&ofn);
        return shown;
    };
    const Shown ja = open(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    const Shown en = open(MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT));
    // The language outlives the test and UiTest does not reset it. It is put back before the
    // assertions, because a failed ASSERT leaves the test at once and later tests would run in
    // English.
    vt::SetUiLanguage(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    ASSERT_EQ(ja.texts.size(), 3);
    ASSERT_EQ(en.texts.size(), 3);
    EXPECT_TRUE(ja.whole && en.whole);
    // A Japanese type name and date, an English one.
    auto ascii = [](const QString& s) {
        for (QChar c : s)
            if (c.unicode() > 0x7F)
                return false;
        return true;
    };
    EXPECT_FALSE(ascii(ja.texts[1])) << ja.texts[1].toStdString();
    EXPECT_TRUE(ascii(en.texts[1])) << en.texts[1].toStdString();
    // The Japanese date starts like "2021/03/04 ", while the English one ends in AM or PM.
    EXPECT_TRUE(ja.texts[2].contains(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} "))))
        << ja.texts[2].toStdString();
    EXPECT_TRUE(en.texts[2].contains(QRegularExpression(QStringLiteral("[AP]M$"))))
        << en.texts[2].toStdString();
}

// What a label or button of the chooser shows, and the key it answers to: a button and a
// label with a buddy take "&" as the mnemonic; a label without one shows its text as it is.
struct Shown {
    std::string text;
    std::string mnemonic;  // "Alt+N", or empty
    bool operator==(const Shown&) const = default;
};

// Lets a failed comparison print the text and key of each entry instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << '"' << s.text << "\" " << (s.mnemonic.empty() ? "(no key)" : s.mnemonic);
}

Shown AsShown(const QString& text, bool mnemonic)
{
    // Without a mnemonic the text is kept untouched, so a stray "&" that the user would see also
    // shows up in the comparison.
    if (!mnemonic)
        return {text.toStdString(), ""};
    QString plain;
    for (int i = 0; i < text.size(); i++) {
        // An "&" is dropped and the character after it kept unexamined: "File &name:" gives "File
        // name:", and "&&" gives one "&". A single "&" at the very end stays.
        if (text[i] == u'&' && i + 1 < text.size())
            i++;
        plain += text[i];
    }
    return {plain.toStdString(), QKeySequence::mnemonic(text).toString().toStdString()};
}

TEST_F(FileChooserTest, LabelsShowNoAmpersandInAnyLanguage)
{
    struct Case {
        const char* code;
        std::vector<Shown> want;  // look in, file name, file type, open, cancel
    };
    const std::vector<Shown> english = {{"Look in:", ""}, {"File name:", "Alt+N"},
                                        {"Files of type:", ""}, {"Open", "Alt+O"}, {"Cancel", ""}};
    const Case cases[] = {
        {"ja", {{"ファイルの場所(I):", ""}, {"ファイル名(N):", "Alt+N"}, {"ファイルの種類(T):", ""},
                {"開く(O)", "Alt+O"}, {"キャンセル", ""}}},
        {"en", english},
        {"fr", english},  // a catalogue's language: its English until the catalogue has words
    };
    HWND frame = Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        vt::SetUiLanguageCode(c.code);
        std::vector<Shown> shown;
        vt::test::OnNextModal([&](const vt::test::Modal& m) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QFileDialog*>(w);
                if (!d || !d->isVisible())
                    continue;
                // The labels are found by the object names Qt's own dialog gives them. One that is
                // missing adds no entry, so the list comes out short and the comparison fails.
                for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
                    auto* label = d->findChild<QLabel*>(QString::fromLatin1(name));
                    if (label)
                        shown.push_back(AsShown(label->text(), label->buddy() != nullptr));
                }
                auto* box = d->findChild<QDialogButtonBox*>();
                // Going through the roles in this order puts the accept button before the reject
                // button, however the box arranges them.
                for (auto role : {QDialogButtonBox::AcceptRole, QDialogButtonBox::RejectRole})
                    for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>())
                        if (box->buttonRole(b) == role)
                            shown.push_back(AsShown(b->text(), true));
            }
            m.Cancel();
        });
        OPENFILENAMEA ofn = Ofn(frame);
        EXPECT_FALSE(GetOpenFileNameA(&ofn));
        EXPECT_EQ(shown, c.want);
    }
    vt::SetUiLanguage(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
}

TEST_F(FileChooserTest, PathThatDoesNotFitIsRefused)
{
    HWND frame = Frame();
    std::strcpy(file, "BLOCK.BMP");
    vt::test::OnNextModal([&](const vt::test::Modal& m) { m.ChooseFile(tile); });
    // Room for every byte of the path but not its terminator.
    OPENFILENAMEA ofn = Ofn(frame, (DWORD)tile.size());
    // The call fails although the user accepted a file. The buffer must then hold its old text,
    // with no part of the path, and the current directory must not move, even though these flags
    // would let a successful choice move it.
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_STREQ(file, "BLOCK.BMP");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), savedCwd);
    // With one byte more it fits exactly.
    vt::test::OnNextModal([&](const vt::test::Modal& m) { m.ChooseFile(tile); });
    ofn = Ofn(frame, (DWORD)tile.size() + 1);
    EXPECT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(file), tile);
}

TEST_F(FileChooserTest, CancelAndNoChangeDirLeaveThingsAsTheyWere)
{
    HWND frame = Frame();
    std::strcpy(file, "BLOCK.BMP");
    vt::test::OnNextModal([](const vt::test::Modal& m) { m.Cancel(); });
    OPENFILENAMEA ofn = Ofn(frame);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_STREQ(file, "BLOCK.BMP");

    // The same choice without the flag would make the file's folder current, as the byte for byte
    // test shows.
    vt::test::OnNextModal([&](const vt::test::Modal& m) { m.ChooseFile(tile); });
    ofn = Ofn(frame);
    ofn.Flags |= OFN_NOCHANGEDIR;
    EXPECT_TRUE(GetOpenFileNameA(&ofn));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), savedCwd);
    auto log = vt::test::ModalLog();
    // SetUp emptied the log, so it holds one entry for each of the two calls, in order: 0 for the
    // cancelled one and 1 for the accepted one.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].result, 0);
    EXPECT_EQ(log[1].result, 1);
}

}  // namespace

// GetOpenFileNameA on Qt's own file dialog (not the desktop's, so it runs anywhere).
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QTreeView>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/comdlg/filter.h"
#include "platform/host.h"
#include "platform/layer.h"

namespace vt {
namespace {

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What the flags demand of a chosen path.
bool Acceptable(const std::string& path, DWORD flags)
{
    if (path.empty() || IsFolder(path))
        return false;
    if ((flags & OFN_FILEMUSTEXIST) && !IsFile(path))
        return false;
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(FolderOf(path)))
        return false;
    return true;
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

struct ChooserState {
    QPointer<QFileDialog> dialog;
    DWORD flags = 0;
    bool done = false;
    bool accepted = false;
    std::string chosen;  // file-system bytes
};

struct ChooserSession : ModalSession {
    ChooserState* st;
    explicit ChooserSession(ChooserState* s) : ModalSession(test::ModalKind::FileChooser), st(s) {}
    bool ChooseFile(const std::string& path) override
    {
        std::string full = Absolute(path);
        if (!st->dialog || !Acceptable(full, st->flags))
            return false;  // the dialog would refuse it and stay open
        st->chosen = full;
        st->accepted = true;
        st->done = true;
        st->dialog->hide();
        return true;
    }
    bool Cancel() override
    {
        if (st->dialog)
            st->dialog->reject();
        st->done = true;
        return true;
    }
    void Abandon() override { Cancel(); }
    std::vector<std::string> Filters() const override
    {
        std::vector<std::string> out;
        if (!st->dialog)
            return out;
        for (const QString& f : st->dialog->nameFilters())
            out.push_back(f.toStdString());
        return out;
    }
};

// The chooser's dates and sizes in the interface's locale: Qt's model writes them in the
// system locale's, which the environment sets apart from the interface (LANG=fr_FR beside
// LANGUAGE=en). The Japanese chooser keeps the sizes it has always shown.
class InInterfaceLocale : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int kSizeColumn = 1;
        constexpr int kDateColumn = 3;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        if (index.column() == kDateColumn)
            return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        if (index.column() == kSizeColumn && !UiIsJapanese() && !files->isDir(file))
            return QLocale().formattedDataSize(files->size(file));
        return QIdentityProxyModel::data(index, role);
    }
};

// The detail view's columns take their contents' width once the folder is read, and the name
// the rest, so that no size, type or date is cut.
void FitColumns(QFileDialog* dlg)
{
    auto* view = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dlg->findChild<QFileSystemModel*>();
    if (!view || !files)
        return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); column++)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// Qt's chooser, in the interface language, opening files as the flags ask.
QFileDialog* MakeChooser(const OPENFILENAMEA* ofn, const QString& title)
{
    // Qt names the file types (and formats numbers) in the default locale's language.
    QLocale::setDefault(InterfaceLocale());
    auto* dlg = new QFileDialog(BoxParent(ofn->hwndOwner));
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setOption(QFileDialog::HideNameFilterDetails, true);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    dlg->setFileMode((ofn->Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dlg->setFont(InterfaceFont(12, 12));
    dlg->setWindowTitle(title);
    // The platform's chooser speaks the interface language. Of its labels only the file
    // name's has a buddy and so a mnemonic; the others show their text as it is, "&" and all.
    dlg->setLabelText(QFileDialog::LookIn, SystemText("ファイルの場所(I):", "Look in:"));
    dlg->setLabelText(QFileDialog::FileName, SystemText("ファイル名(&N):", "File &name:"));
    dlg->setLabelText(QFileDialog::FileType, SystemText("ファイルの種類(T):", "Files of type:"));
    dlg->setLabelText(QFileDialog::Accept, SystemText("開く(&O)", "&Open"));
    dlg->setLabelText(QFileDialog::Reject, SystemText("キャンセル", "Cancel"));
    dlg->setViewMode(QFileDialog::Detail);
    dlg->setProxyModel(new InInterfaceLocale(dlg));
    FitColumns(dlg);
    // Wide enough for a name beside whole sizes, types and dates.
    dlg->resize(std::max(dlg->sizeHint().width(), 720), std::max(dlg->sizeHint().height(), 420));
    return dlg;
}

// The program's filter pairs as the chooser's name filters, nFilterIndex (1-based) chosen.
QStringList SetFilters(QFileDialog* dlg, const OPENFILENAMEA* ofn)
{
    QStringList filters;
    for (const FilterPair& p : ParseFilter(ofn->lpstrFilter))
        filters << QtNameFilter(p);
    if (!filters.isEmpty()) {
        dlg->setNameFilters(filters);
        int index = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= (DWORD)filters.size()
                        ? (int)ofn->nFilterIndex - 1
                        : 0;
        dlg->selectNameFilter(filters[index]);
    }
    return filters;
}

// Where the chooser opens: the folder of the initial name if it is one, else
// lpstrInitialDir if it is one, else the current folder; the initial file selected.
void SetInitialName(QFileDialog* dlg, const OPENFILENAMEA* ofn)
{
    InitialName initial = SplitInitialName(ofn->lpstrFile, ofn->nMaxFile);
    std::string folder = initial.folder;
    if (!folder.empty() && !IsFolder(Absolute(folder)))
        folder.clear();
    if (folder.empty() && ofn->lpstrInitialDir) {
        std::string dir = vt::HostPath(ofn->lpstrInitialDir);
        if (IsFolder(Absolute(dir)))
            folder = dir;
    }
    dlg->setDirectory(QFile::decodeName(Absolute(folder.empty() ? "." : folder).c_str()));
    if (!initial.file.empty())
        dlg->selectFile(QFile::decodeName(initial.file.c_str()));
}

// Runs the chooser as a modal box of the owner until it is answered; st.accepted tells
// whether a path the flags and the buffer allow was chosen.
void RunChooser(ChooserState& st, const OPENFILENAMEA* ofn, const QString& title)
{
    QFileDialog* dlg = st.dialog;
    OwnerLock lock(ofn->hwndOwner);
    dlg->show();
    auto session = std::make_shared<ChooserSession>(&st);
    session->owner = ofn->hwndOwner;
    session->widget = dlg;
    session->caption = title.toStdString();
    session->captionCp932 = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    session->textCp932.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    session->text = QFile::decodeName(session->textCp932.c_str()).toStdString();
    session->type = ofn->Flags;
    BeginModal(session);
    if (!RunModalLoop(st.done))
        st.accepted = false;
    if (st.dialog)
        dlg->hide();
    bool ok = st.accepted && Acceptable(st.chosen, st.flags) &&
              st.chosen.size() + 1 <= ofn->nMaxFile;
    EndModal(*session, ok ? 1 : 0);
    st.accepted = ok;
}

}  // namespace
}  // namespace vt

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn)
{
    using namespace vt;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0)
        return FALSE;
    ChooserState st;
    st.flags = ofn->Flags;
    QString title = ofn->lpstrTitle ? FromAnsi(ofn->lpstrTitle) : SystemText("開く", "Open");
    QFileDialog* dlg = MakeChooser(ofn, title);
    st.dialog = dlg;
    QStringList filters = SetFilters(dlg, ofn);
    SetInitialName(dlg, ofn);

    QObject::connect(dlg, &QDialog::finished, dlg, [&st](int r) {
        if (st.done)
            return;
        st.accepted = r == QDialog::Accepted;
        if (st.accepted) {
            QStringList files = st.dialog->selectedFiles();
            st.chosen = files.isEmpty() ? std::string()
                                        : std::string(QFile::encodeName(files.first()).constData());
        }
        st.done = true;
    });
    QPointer<QFileDialog> guard(dlg);
    QMetaObject::Connection gone = QObject::connect(dlg, &QObject::destroyed, [&st] { st.done = true; });
    RunChooser(st, ofn, title);
    int filterIndex = guard ? filters.indexOf(dlg->selectedNameFilter()) : -1;
    if (guard) {
        QObject::disconnect(gone);
        delete dlg;
    }
    if (!st.accepted || !StoreChosenPath(st.chosen, ofn))
        return FALSE;
    if (filterIndex >= 0)
        ofn->nFilterIndex = (DWORD)filterIndex + 1;
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
        // As on the platform, relative names opened later resolve from the chosen folder.
        if (chdir(FolderOf(st.chosen).c_str()) != 0) {
            // The folder went away meanwhile: the current directory stays as it was.
        }
    }
    return TRUE;
}

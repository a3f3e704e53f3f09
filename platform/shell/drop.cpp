// Files dropped on a window: Qt's URL drops become WM_DROPFILES with a handle to the list.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/layer.h"

// Turns file drops on a window into WM_DROPFILES messages. DragAcceptFiles puts an event filter on
// the window's client widget; on a drop the filter copies the local paths into a heap list and
// posts its pointer as the handle. DragQueryFileA reads from that list until DragFinish frees it.
// Both look the handle up in one shared set of live lists, so a null, finished or unknown handle
// is refused without being dereferenced.
struct VtDrop {
    std::vector<std::string> files;  // file-system bytes
};

namespace vt {
namespace {

std::unordered_set<VtDrop*>& LiveDrops()
{
    static std::unordered_set<VtDrop*> drops;
    return drops;
}

// URLs that are not local files are skipped, so dropping a web link alone gives an empty list,
// which the filter treats as nothing to accept.
std::vector<std::string> LocalFiles(const QMimeData* mime)
{
    std::vector<std::string> out;
    if (!mime || !mime->hasUrls())
        return out;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            out.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return out;
}

class DropFilter : public QObject {
public:
    explicit DropFilter(HWND hwnd) : hwnd_(hwnd) {}

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Both drag events derive from QDropEvent, so one cast serves for the two.
            auto* d = static_cast<QDropEvent*>(e);
            if (InputEnabled(hwnd_) && !LocalFiles(d->mimeData()).empty())
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            std::vector<std::string> files = LocalFiles(d->mimeData());
            if (files.empty() || !InputEnabled(hwnd_) || !IsWindow(hwnd_)) {
                d->ignore();
                return true;
            }
            d->acceptProposedAction();
            auto* drop = new VtDrop{std::move(files)};
            LiveDrops().insert(drop);
            // Once posted, the list belongs to the receiver, who ends it with DragFinish; if
            // posting fails nobody will, so it is unregistered and freed here.
            if (!PostMessageA(hwnd_, WM_DROPFILES, (WPARAM)drop, 0)) {
                LiveDrops().erase(drop);
                delete drop;
            }
            return true;
        }
        default:
            return QObject::eventFilter(obj, e);
        }
    }

private:
    HWND hwnd_;
};

std::unordered_map<HWND, DropFilter*>& Filters()
{
    static std::unordered_map<HWND, DropFilter*> f;
    return f;
}

}  // namespace
}  // namespace vt

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    QWidget* client = vt::ClientWidget(hwnd);
    if (!client)
        return;
    auto& filters = vt::Filters();
    auto it = filters.find(hwnd);
    if (accept) {
        if (it != filters.end())
            return;
        auto* filter = new vt::DropFilter(hwnd);
        filter->setParent(client);  // goes with the widget
        client->installEventFilter(filter);
        client->setAcceptDrops(true);
        filters[hwnd] = filter;
        static bool listening = false;
        if (!listening) {
            listening = true;
            // Only the map entry goes: the filter is a child of the client widget and is deleted
            // with it.
            vt::AddDestroyListener([](HWND gone) { vt::Filters().erase(gone); });
        }
    } else if (it != filters.end()) {
        client->removeEventFilter(it->second);
        client->setAcceptDrops(false);
        delete it->second;
        filters.erase(it);
    }
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size)
{
    if (!drop || !vt::LiveDrops().count(drop))
        return 0;
    if (index == 0xFFFFFFFF)
        return (UINT)drop->files.size();
    if (index >= drop->files.size())
        return 0;
    const std::string& path = drop->files[index];
    if (!file)
        return (UINT)path.size();
    if (size == 0)
        return 0;
    // One byte is kept for the terminator: a 10-byte path with size 8 copies 7 bytes and puts the
    // zero at file[7].
    size_t n = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(file, path.data(), n);
    file[n] = '\0';
    return (UINT)n;
}

void DragFinish(HDROP drop)
{
    if (drop && vt::LiveDrops().erase(drop))
        delete drop;
}

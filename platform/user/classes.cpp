// Window classes: RegisterClassA and the lookup by name or atom, the one system cursor, and
// the procedure-instance thunks (a procedure is its own instance here).
#include <algorithm>
#include <memory>
#include <strings.h>
#include <vector>

#include "platform/user/core.h"

namespace vt {
namespace {

std::vector<std::unique_ptr<VtClass>>& Classes()
{
    static std::vector<std::unique_ptr<VtClass>> classes;
    return classes;
}

// Room a class may ask for after each window (cbWndExtra).
constexpr int kMaxWindowExtra = 4096;
// Atoms of registered classes start here.
constexpr WORD kFirstClassAtom = 0xC000;

}  // namespace

const VtClass* FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (auto& c : Classes()) {
        if (IS_INTRESOURCE(name) ? c->atom == static_cast<WORD>(reinterpret_cast<UINT_PTR>(name))
                                 : strcasecmp(c->name.c_str(), name) == 0)
            return c.get();
    }
    return nullptr;
}

}  // namespace vt

WORD RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) ||
        vt::FindClass(wc->lpszClassName) || wc->cbWndExtra < 0 ||
        wc->cbWndExtra > vt::kMaxWindowExtra)
        return 0;
    auto c = std::make_unique<VtClass>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    c->wc.lpszClassName = nullptr;  // the caller's text need not outlive the call
    c->wc.lpszMenuName = nullptr;
    c->atom = static_cast<WORD>(vt::kFirstClassAtom + vt::Classes().size());
    WORD atom = c->atom;
    vt::Classes().push_back(std::move(c));
    return atom;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // Only the system arrow exists; the handle stands for it.
    static VtCursor* arrow = reinterpret_cast<VtCursor*>(static_cast<UINT_PTR>(32512));
    return !instance && name == IDC_ARROW ? arrow : nullptr;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}

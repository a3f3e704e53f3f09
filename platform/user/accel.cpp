// Accelerator tables: a listed key, pressed anywhere in the program, becomes a command.
#include <QGuiApplication>
#include <memory>
#include <vector>

#include "platform/user/resource.h"

struct VtAccel {
    std::vector<VtAccelEntry> entries;
};

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name)
{
    const VtResource* r = vt::FindResource(VT_RT_ACCEL, name);
    if (!r || !r->data || r->count <= 0)
        return nullptr;
    // One table per resource, for the life of the program, as resources are.
    static std::vector<std::pair<const VtResource*, std::unique_ptr<VtAccel>>> loaded;
    for (auto& [res, table] : loaded)
        if (res == r)
            return table.get();
    const auto* entries = static_cast<const VtAccelEntry*>(r->data);
    VtAccel* accel = loaded.emplace_back(r, std::make_unique<VtAccel>()).second.get();
    for (int i = 0; i < r->count; i++) {
        accel->entries.push_back(entries[i]);
        if (entries[i].flags & FACCEL_END)
            break;
    }
    return accel;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL accel, LPMSG msg)
{
    if (!hwnd || !accel || !msg || msg->message != WM_KEYDOWN)
        return 0;
    // The table's entries are plain keys: Shift, Ctrl or Alt held make another key.
    Qt::KeyboardModifiers mods =
        QGuiApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods)
        return 0;
    for (const VtAccelEntry& e : accel->entries) {
        if ((e.flags & FVIRTKEY) && e.key == msg->wParam) {
            SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(e.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}

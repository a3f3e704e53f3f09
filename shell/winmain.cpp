#include "field/fieldwnd.h"
#include "shell/frame.h"
#include "shell/placement.h"
#include "state/appstate.h"

// Only the 16-bit build looks at hPrevInstance.
int WinMain(HINSTANCE hInstance, [[maybe_unused]] HINSTANCE hPrevInstance, LPSTR lpCmdLine,
            int nShowCmd)
{
#ifdef VT_BUILD16
    // Only one copy runs at a time.
    if (hPrevInstance)
        return 1;
#endif
    app.hInstance = hInstance;
    app.commandLine = lpCmdLine;

    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FRAMEWNDPROC;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, "VT_ICON");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(UINT_PTR)(COLOR_WINDOW + 1);
    wc.lpszClassName = "VT_FRAME";
    RegisterClassA(&wc);

    wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FIELDWNDPROC;
    wc.cbWndExtra = FIELD_EXTRA_BYTES;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "VT_FIELD";
    RegisterClassA(&wc);

    app.hMainMenu = LoadMenuA(hInstance, "VT_MENU");
    app.hPopupMenu = LoadMenuA(hInstance, "VT_POPUP");
    HACCEL accel = LoadAcceleratorsA(hInstance, "VT_ACCEL");

    // FitWindow replaces the position and size while the frame is being created.
    HWND frame = CreateWindowExA(0, "VT_FRAME", app.appTitle, FRAME_STYLE, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                 app.hMainMenu, hInstance, nullptr);
    ShowWindow(frame, nShowCmd);
    UpdateWindow(frame);

    // Accelerators work whichever of the program's windows has the key.
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        if (!TranslateAccelerator(frame, accel, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    DestroyMenu(app.hPopupMenu);
    return (int)msg.wParam;
}

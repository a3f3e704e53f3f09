// The platform layer's public header: every type, constant and function of the window
// system that the game calls. The game includes this header and nothing else of the layer.
//
// Both builds compile the layer; VT_BUILD16 selects the 16-bit behaviour (message parameter
// layouts, private profiles, local heap, single instance).
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

// ---------------------------------------------------------------------------------------
// Basic types

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef size_t SIZE_T;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD COLORREF;

#define TRUE 1
#define FALSE 0

// Handles are opaque pointers to objects the layer owns.
struct VtWindow;
struct VtDC;
struct VtGdiObject;
struct VtMenu;
struct VtModule;
struct VtIcon;
struct VtCursor;
struct VtAccel;
struct VtKey;
struct VtDrop;
typedef VtWindow* HWND;
typedef VtDC* HDC;
typedef VtGdiObject* HGDIOBJ;
typedef VtGdiObject* HBITMAP;
typedef VtGdiObject* HBRUSH;
typedef VtMenu* HMENU;
typedef VtModule* HINSTANCE;
typedef VtIcon* HICON;
typedef VtCursor* HCURSOR;
typedef VtAccel* HACCEL;
typedef VtKey* HKEY;
typedef VtDrop* HDROP;
typedef HKEY* PHKEY;
typedef int HFILE;
// A local-heap handle is a 16-bit value, so that it fits a window word.
typedef WORD HLOCAL;

#define LOWORD(l) ((WORD)(((UINT_PTR)(l)) & 0xFFFF))
#define HIWORD(l) ((WORD)((((UINT_PTR)(l)) >> 16) & 0xFFFF))
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | (((DWORD)((WORD)(b))) << 16)))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKEINTRESOURCEA(i) ((LPSTR)((UINT_PTR)((WORD)(i))))
#define IS_INTRESOURCE(p) ((((UINT_PTR)(p)) >> 16) == 0)

struct POINT {
    LONG x;
    LONG y;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef POINT* LPPOINT;

// ---------------------------------------------------------------------------------------
// USER: windows, messages, timers

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef INT_PTR (*FARPROC)();

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// What WM_CREATE's lParam points to, for the length of the message.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MENUSELECT 0x011F
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_DROPFILES 0x0233
#define WM_USER 0x0400
#define MM_MCINOTIFY 0x03B9

// WM_SIZE types
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_ACTIVATE states
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// Class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_TABSTOP 0x00010000L
#define WS_GROUP 0x00020000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_THICKFRAME 0x00040000L
#define WS_SYSMENU 0x00080000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_CAPTION 0x00C00000L
#define WS_VISIBLE 0x10000000L
#define WS_CHILD 0x40000000L
#define WS_POPUP 0x80000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L

#ifdef VT_BUILD16
#define CW_USEDEFAULT ((int)(short)0x8000)
#else
#define CW_USEDEFAULT ((int)0x80000000)
#endif

// ShowWindow commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9

// SetWindowPos
#define HWND_TOPMOST ((HWND)(INT_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(INT_PTR)-2)
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

// System metrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CYMENU 15

// Window longs: these negative indexes name the window's own fields; 0 and up address the
// extra bytes its class asked for.
#define GWLP_WNDPROC (-4)
#define GWL_STYLE (-16)
#define GWLP_USERDATA (-21)

// Cursors and icons
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// Colours for class brushes
#define COLOR_WINDOW 5

// Virtual keys
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_END 0x23
#define VK_F1 0x70
#define VK_F2 0x71

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

WORD RegisterClassA(const WNDCLASSA* wc);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exitCode);
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL IsIconic(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL UpdateWindow(HWND hwnd);
BOOL DestroyWindow(HWND hwnd);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
HWND GetParent(HWND hwnd);
int GetSystemMetrics(int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
WORD GetWindowWord(HWND hwnd, int index);
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

// 16-bit dialog procedure instances
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);

// ---------------------------------------------------------------------------------------
// USER: menus and accelerators

#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_END 0x0080
#define MF_SEPARATOR 0x0800
#define TPM_LEFTALIGN 0x0000
#define TPM_RIGHTBUTTON 0x0002

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU GetSubMenu(HMENU menu, int pos);
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags);
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    LPCRECT rect);
BOOL DestroyMenu(HMENU menu);
HMENU GetMenu(HWND hwnd);
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
int TranslateAcceleratorA(HWND hwnd, HACCEL accel, LPMSG msg);
#define TranslateAccelerator TranslateAcceleratorA

// ---------------------------------------------------------------------------------------
// USER: dialogs and message boxes

#define IDOK 1
#define IDCANCEL 2
#define IDRETRY 4

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONEXCLAMATION 0x00000030L

// Dialog template and control styles
#define DS_SETFONT 0x40L  // the template names its font (fontFace, fontPoints)
#define DS_MODALFRAME 0x80L
#define SS_LEFT 0x00000000L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
// The 16-bit form: the procedure is a callable instance from MakeProcInstance.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC proc);
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount);
HWND GetDlgItem(HWND dialog, int id);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// A string of the program's string table in the chosen language (else the Japanese one),
// in the Japanese code page: at most size - 1 bytes and a terminator, never half of a
// double-byte character. Returns the bytes copied without the terminator; 0 for an unknown
// id, a null buffer or a size below 1.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// wsprintfA: the formats %u, %lu, %d, %ld, %s and %% (with optional width and 0 flag).
int wsprintfA(LPSTR out, LPCSTR format, ...);
#define wsprintf wsprintfA

// ---------------------------------------------------------------------------------------
// GDI

#define SRCCOPY 0x00CC0020
#define CBM_INIT 0x04L
#define DIB_RGB_COLORS 0
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
// The data behind info and bits must cover what the header describes; the caller checks:
// info holds biSize bytes of header and then the colour table (biClrUsed entries, or 2^bits
// up to 8 bits) or the three masks; bits holds the padded rows, or for RLE data biSizeImage
// bytes (an RLE bitmap with biSizeImage 0 is refused). A DIB that cannot be decoded gives
// null.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
COLORREF GetPixel(HDC hdc, int x, int y);
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)((BYTE)(g))) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#define CLR_INVALID 0xFFFFFFFF

// ---------------------------------------------------------------------------------------
// KERNEL

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define HFILE_ERROR ((HFILE)-1)

HFILE _lopen(LPCSTR path, int mode);
UINT _lread(HFILE file, LPVOID buffer, UINT count);
HFILE _lclose(HFILE file);
DWORD GetTickCount();
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size);

// Memory figures are as wide as the machine's: more than 4 GB is reported truthfully.
struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
typedef MEMORYSTATUS* LPMEMORYSTATUS;
void GlobalMemoryStatus(LPMEMORYSTATUS status);

// 16-bit kernel: private profiles, the local heap, mode flags and free figures
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int def, LPCSTR file);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size,
                               LPCSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file);
#define GetPrivateProfileInt GetPrivateProfileIntA
#define GetPrivateProfileString GetPrivateProfileStringA
#define WritePrivateProfileString WritePrivateProfileStringA

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
HLOCAL LocalAlloc(UINT flags, UINT bytes);
void* LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
HLOCAL LocalFree(HLOCAL mem);

#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_ENHANCED 0x0020
#define GFSR_SYSTEMRESOURCES 0x0000
DWORD GetWinFlags();
// The true figure, also above 4 GB, like the memory status.
SIZE_T GetFreeSpace(UINT flags);
UINT GetFreeSystemResources(UINT which);

// ---------------------------------------------------------------------------------------
// Registry

#define HKEY_CURRENT_USER ((HKEY)(UINT_PTR)0x80000001)
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_MORE_DATA 234L
#define ERROR_BADDB 1009L
#define ERROR_REGISTRY_IO_FAILED 1016L
// Registry value types (the stored number of each).
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define KEY_ALL_ACCESS 0xF003F
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L
typedef DWORD REGSAM;
struct SECURITY_ATTRIBUTES;

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options,
                     REGSAM sam, SECURITY_ATTRIBUTES* security, PHKEY result,
                     LPDWORD disposition);
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
LONG RegCloseKey(HKEY key);

// ---------------------------------------------------------------------------------------
// Common dialogs

#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_NOTESTFILECREATE 0x00010000

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};
typedef OPENFILENAMEA* LPOPENFILENAMEA;
// The lStructSize the program fills in: the structure's size in the build's own layout
// (72 bytes in the 16-bit build, 76 in the 32-bit one).
#ifdef VT_BUILD16
#define OPENFILENAME_SIZE 72
#else
#define OPENFILENAME_SIZE 76
#endif
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);

// ---------------------------------------------------------------------------------------
// Shell drag and drop

void DragAcceptFiles(HWND hwnd, BOOL accept);
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size);
void DragFinish(HDROP drop);

// ---------------------------------------------------------------------------------------
// Multimedia

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_NOSTOP 0x0010
#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008
typedef DWORD MCIERROR;

BOOL sndPlaySoundA(LPCSTR sound, UINT flags);
#define sndPlaySound sndPlaySoundA
MCIERROR mciSendStringA(LPCSTR command, LPSTR answer, UINT answerSize, HWND callback);
#define mciSendString mciSendStringA

// ---------------------------------------------------------------------------------------
// Resources: each program carries one table of them (menus, accelerators, dialog
// templates, icons), found by type and name. The 32-bit build stores texts as UTF-16,
// the 16-bit build as bytes of the Japanese code page.

#ifdef VT_BUILD16
typedef char VtResChar;
#else
typedef char16_t VtResChar;
#endif

// A menu: entries in order; MF_POPUP opens a drop-down whose entries follow it, MF_END
// marks the last entry of its level.
struct VtMenuEntry {
    WORD flags;
    WORD id;
    const VtResChar* text;
};
#define FVIRTKEY 0x01
#define FACCEL_END 0x80
struct VtAccelEntry {
    BYTE flags;
    WORD key;
    WORD cmd;
};
struct VtDialogItem {
    const char* className;  // "STATIC" or "BUTTON"
    const VtResChar* text;  // for an icon static: the icon's resource name
    WORD id;                // 0xFFFF for none
    DWORD style;
    short x, y, cx, cy;     // dialog units
};
struct VtDialogTemplate {
    DWORD style;
    short x, y, cx, cy;
    const VtResChar* title;
    const VtDialogItem* items;
    int itemCount;
    // With DS_SETFONT: the dialog's font, whose size sets its dialog units; else the
    // system font.
    const char* fontFace = nullptr;
    short fontPoints = 0;
};
// One string of a string table.
struct VtStringEntry {
    WORD id;
    const VtResChar* text;
};
// A 16-colour icon: 32 rows of 32 hexadecimal digits indexing the palette (0xRRGGBB).
struct VtIconImage {
    int width;
    int height;
    const uint32_t* palette;
    const char* const* rows;
};
enum VtResourceType { VT_RT_MENU, VT_RT_ACCEL, VT_RT_DIALOG, VT_RT_ICON, VT_RT_STRING };
// Languages: a resource of the chosen language is found before the Japanese one; neutral
// (0) resources count as Japanese, the programs' own language.
typedef WORD LANGID;
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_JAPANESE 0x11
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(primary, sub) ((LANGID)((((WORD)(sub)) << 10) | (WORD)(primary)))
#define PRIMARYLANGID(lang) ((WORD)(lang) & 0x3FF)
struct VtResource {
    VtResourceType type;
    const char* name;  // a string table has none: its entries carry the ids
    const void* data;
    int count;  // entries of a menu, accelerator or string table
    LANGID language = LANG_NEUTRAL;
};
// The language of the user interface, chosen once at start from the environment.
LANGID GetUserDefaultUILanguage(void);
struct VtResourceTable {
    const VtResource* entries;
    int count;
};
// Defined by each program (resources/<build>/); tests may define their own.
extern const VtResourceTable vtResources __attribute__((weak));

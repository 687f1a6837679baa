#include <strings.h>

#include <deque>

#include "win32/common/win32_state.h"
#include "win32/common/window_record.h"

namespace {

// Win32 hands out class atoms from this range.
constexpr ATOM kFirstClassAtom = 0xC000;

struct ResourceToken {
    int id;
};
const ResourceToken kApplicationIcon = {32512};
const ResourceToken kArrowCursor = {32512};

// The stock brushes by their GetStockObject index, as grey levels.
constexpr int kStockBrushCount = 6;
constexpr int kNullBrush = 5;
const ResourceToken kStockBrushes[kStockBrushCount] = {{0}, {1}, {2}, {3}, {4}, {5}};
constexpr unsigned short kStockBrushGrey[kStockBrushCount] = {0xFFFF, 0xC0C0, 0x8080, 0x4040, 0, 0};

std::deque<WindowClassRecord>& classes() { return gWin32.classes; }

bool isAtom(LPCSTR nameOrAtom) { return reinterpret_cast<ULONG_PTR>(nameOrAtom) <= 0xFFFF; }

int resourceId(LPCSTR name) { return isAtom(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : -1; }

}  // namespace

const WindowClassRecord* findWindowClass(LPCSTR nameOrAtom) {
    if (!nameOrAtom) {
        return nullptr;
    }
    for (const WindowClassRecord& c : classes()) {
        if (isAtom(nameOrAtom) ? c.atom == reinterpret_cast<ULONG_PTR>(nameOrAtom)
                               : strcasecmp(c.name.c_str(), nameOrAtom) == 0) {
            return &c;
        }
    }
    return nullptr;
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx) {
    if (!lpwcx || lpwcx->cbSize != sizeof(WNDCLASSEXA) || !lpwcx->lpfnWndProc || !lpwcx->lpszClassName ||
        isAtom(lpwcx->lpszClassName) || !*lpwcx->lpszClassName || findWindowClass(lpwcx->lpszClassName)) {
        return 0;
    }
    WindowClassRecord record;
    record.atom = static_cast<ATOM>(kFirstClassAtom + classes().size());
    record.name = lpwcx->lpszClassName;
    record.style = lpwcx->style;
    record.procedure = lpwcx->lpfnWndProc;
    record.instance = lpwcx->hInstance;
    record.icon = lpwcx->hIcon;
    record.cursor = lpwcx->hCursor;
    record.background = lpwcx->hbrBackground;
    classes().push_back(record);
    return record.atom;
}

// The module handle only has to be non-null and the same on every call.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    static HINSTANCE__ self;
    return lpModuleName ? nullptr : &self;
}

// Only the system's own resources exist here; a module has none.
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (hInstance || resourceId(lpIconName) != kApplicationIcon.id) {
        return nullptr;
    }
    return reinterpret_cast<HICON>(const_cast<ResourceToken*>(&kApplicationIcon));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    if (hInstance || resourceId(lpCursorName) != kArrowCursor.id) {
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(const_cast<ResourceToken*>(&kArrowCursor));
}

HGDIOBJ WINAPI GetStockObject(int i) {
    if (i < 0 || i >= kStockBrushCount) {
        return nullptr;
    }
    return const_cast<ResourceToken*>(&kStockBrushes[i]);
}

bool isArrowCursor(HCURSOR cursor) { return cursor && reinterpret_cast<const ResourceToken*>(cursor) == &kArrowCursor; }

bool greyOfBrush(HBRUSH brush, unsigned short* grey) {
    const auto* token = reinterpret_cast<const ResourceToken*>(brush);
    if (!brush || token < kStockBrushes || token >= kStockBrushes + kStockBrushCount || token->id == kNullBrush) {
        return false;
    }
    *grey = kStockBrushGrey[token->id];
    return true;
}

#include "win32/common/key_messages.h"

#include "win32/common/message_queue.h"
#include "win32/common/win32_state.h"

namespace {

constexpr size_t kRecentCharacterLimit = 64;

LPARAM keyLParam(const KeyInfo& key, bool altHeld, bool wasDown, bool released) {
    DWORD bits = 1;  // repeat count
    bits |= DWORD(key.scanCode) << 16;
    bits |= DWORD(key.extended) << 24;
    bits |= DWORD(altHeld) << 29;
    bits |= DWORD(wasDown) << 30;
    bits |= DWORD(released) << 31;
    return static_cast<LPARAM>(bits);
}

bool isAlt(int virtualKey) { return sideNeutralKey(virtualKey) == VK_MENU; }

void rememberCharacter(const MSG& keyMessage, unsigned char character) {
    auto& recent = gWin32.recentCharacters;
    recent.push_back({keyMessage, character});
    if (recent.size() > kRecentCharacterLimit) {
        recent.pop_front();
    }
}

}  // namespace

int sideNeutralKey(int virtualKey) {
    switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return virtualKey;
    }
}

void queueKeyMessage(HWND window, const KeyTransition& t) {
    const int virtualKey = t.key.virtualKey;
    // The state is the one before this event, so Alt's own press is added.
    const bool altHeld = isAlt(virtualKey) ? t.pressed : t.altBefore;
    const bool system = t.altBefore || isAlt(virtualKey) || virtualKey == VK_F10;
    UINT message = t.pressed ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    MSG m = newMessage(window, message, static_cast<WPARAM>(sideNeutralKey(virtualKey)),
                       keyLParam(t.key, altHeld, t.pressed ? t.wasDown : true, !t.pressed));
    queueInputMessage(m);
    if (t.pressed && t.character >= 0) {
        rememberCharacter(m, static_cast<unsigned char>(t.character));
    }
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    if (!lpMsg) {
        return FALSE;
    }
    UINT message = lpMsg->message;
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) {
        return message == WM_KEYUP || message == WM_SYSKEYUP;
    }
    auto& recent = gWin32.recentCharacters;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        const MSG& k = it->keyMessage;
        if (k.hwnd == lpMsg->hwnd && k.message == message && k.wParam == lpMsg->wParam && k.lParam == lpMsg->lParam &&
            k.time == lpMsg->time) {
            postMessage(lpMsg->hwnd, message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, it->character, lpMsg->lParam);
            recent.erase(it);
            break;
        }
    }
    return TRUE;
}

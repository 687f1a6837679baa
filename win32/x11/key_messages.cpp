#include "win32/x11/key_messages.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include "win32/common/message_queue.h"
#include "win32/x11/key_table.h"
#include "win32/x11/x11_platform.h"

namespace {

constexpr size_t kRecentCharacterLimit = 64;

LPARAM keyLParam(const KeyInfo& key, bool altHeld, bool wasDown, bool released)
{
    DWORD bits = 1;  // repeat count
    bits |= DWORD(key.scanCode) << 16;
    bits |= DWORD(key.extended) << 24;
    bits |= DWORD(altHeld) << 29;
    bits |= DWORD(wasDown) << 30;
    bits |= DWORD(released) << 31;
    return static_cast<LPARAM>(bits);
}

bool isAlt(int virtualKey)
{
    return sideNeutralKey(virtualKey) == VK_MENU;
}

// Without detectable auto-repeat the server sends each repeat as a release
// and a press with the same time stamp; the release is dropped here.
bool isAutoRepeatRelease(Display* display, const XKeyEvent& release)
{
    if (gX11.keyMessages.detectableAutoRepeat || XEventsQueued(display, QueuedAfterReading) == 0) {
        return false;
    }
    XEvent next;
    XPeekEvent(display, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode &&
           next.xkey.time == release.time;
}

void rememberCharacter(const MSG& keyMessage, XKeyEvent& event)
{
    char text[8] = {};
    KeySym keysym = 0;
    int length = XLookupString(&event, text, sizeof text, &keysym, nullptr);
    if (length != 1) {
        return;
    }
    auto& recent = gX11.keyMessages.recentCharacters;
    recent.push_back({keyMessage, static_cast<unsigned char>(text[0])});
    if (recent.size() > kRecentCharacterLimit) {
        recent.pop_front();
    }
}

}  // namespace

void startKeyMessages(Display* display)
{
    Bool supported = False;
    gX11.keyMessages.detectableAutoRepeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;
}

void queueKeyMessage(WindowRecord& window, XKeyEvent& event)
{
    const bool pressed = event.type == KeyPress;
    if (!pressed && isAutoRepeatRelease(event.display, event)) {
        return;
    }
    const unsigned keycode = event.keycode % kKeycodeCount;
    auto& heldKeys = gX11.keyMessages.heldKeys;
    const bool wasDown = heldKeys.test(keycode);
    heldKeys.set(keycode, pressed);
    KeyInfo key = keyOfKeycode(keycode);
    if (!key.virtualKey) {
        return;
    }
    notePointerPosition(event.x_root, event.y_root);
    // The state is the one before this event, so Alt's own press is added.
    const bool altBefore = (event.state & Mod1Mask) != 0;
    const bool altHeld = isAlt(key.virtualKey) ? pressed : altBefore;
    const bool system = altBefore || isAlt(key.virtualKey) || key.virtualKey == VK_F10;
    UINT message = pressed ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN)
                           : (system ? WM_SYSKEYUP : WM_KEYUP);
    MSG m = newMessage(&window, message, static_cast<WPARAM>(sideNeutralKey(key.virtualKey)),
                       keyLParam(key, altHeld, pressed ? wasDown : true, !pressed));
    queueInputMessage(m);
    if (pressed) {
        rememberCharacter(m, event);
    }
}

void forgetHeldKeys()
{
    gX11.keyMessages.heldKeys.reset();
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg) {
        return FALSE;
    }
    UINT message = lpMsg->message;
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) {
        return message == WM_KEYUP || message == WM_SYSKEYUP;
    }
    auto& recent = gX11.keyMessages.recentCharacters;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        const MSG& k = it->keyMessage;
        if (k.hwnd == lpMsg->hwnd && k.message == message && k.wParam == lpMsg->wParam &&
            k.lParam == lpMsg->lParam && k.time == lpMsg->time) {
            postMessage(lpMsg->hwnd, message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                        it->character, lpMsg->lParam);
            recent.erase(it);
            break;
        }
    }
    return TRUE;
}

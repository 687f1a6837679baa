#include "win32/x11/key_table.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "win32/x11/x11_platform.h"

namespace {

struct KeysymKey {
    KeySym keysym;
    BYTE virtualKey;
};

// clang-format off
const KeysymKey kNamedKeys[] = {
    {XK_BackSpace, VK_BACK},      {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},    {XK_Return, VK_RETURN},
    {XK_Pause, VK_PAUSE},         {XK_Caps_Lock, VK_CAPITAL},
    {XK_Escape, VK_ESCAPE},       {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},         {XK_Next, VK_NEXT},
    {XK_End, VK_END},             {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},           {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},         {XK_Down, VK_DOWN},
    {XK_Print, VK_SNAPSHOT},      {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},       {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},        {XK_Menu, VK_APPS},
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},
    {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},    {XK_KP_Enter, VK_RETURN},
    {XK_Num_Lock, VK_NUMLOCK},    {XK_Scroll_Lock, VK_SCROLL},
    {XK_Shift_L, VK_LSHIFT},      {XK_Shift_R, VK_RSHIFT},
    {XK_Control_L, VK_LCONTROL},  {XK_Control_R, VK_RCONTROL},
    {XK_Alt_L, VK_LMENU},         {XK_Alt_R, VK_RMENU},
    {XK_Meta_L, VK_LMENU},        {XK_ISO_Level3_Shift, VK_RMENU},
    {XK_semicolon, VK_OEM_1},     {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},     {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},   {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},         {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},     {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
};
// clang-format on

// Set-1 scan codes of the keys whose Linux input code differs from it; the
// codes below 89 are the set-1 codes themselves.
struct ExtendedScan {
    unsigned inputCode;
    BYTE scanCode;
    bool extended;
};
// clang-format off
const ExtendedScan kExtendedScans[] = {
    {96, 0x1C, true},   // keypad Enter
    {97, 0x1D, true},   // right Ctrl
    {98, 0x35, true},   // keypad /
    {99, 0x37, true},   // Print Screen
    {100, 0x38, true},  // right Alt
    {102, 0x47, true},  {103, 0x48, true},  {104, 0x49, true},  // Home, Up, Page Up
    {105, 0x4B, true},  {106, 0x4D, true},                      // Left, Right
    {107, 0x4F, true},  {108, 0x50, true},  {109, 0x51, true},  // End, Down, Page Down
    {110, 0x52, true},  {111, 0x53, true},                      // Insert, Delete
    {119, 0x45, false},                                         // Pause
    {125, 0x5B, true},  {126, 0x5C, true},  {127, 0x5D, true},  // Windows keys, Menu
};
// clang-format on
constexpr unsigned kLastPlainInputCode = 88;
constexpr unsigned kNumLockInputCode = 69;

// NOTE: X keycodes are Linux input codes plus 8 under the evdev keymap,
// which Xorg and Xvfb use.
void setScanCode(unsigned keycode, KeyInfo& key) {
    if (keycode < 8) {
        return;
    }
    unsigned inputCode = keycode - 8;
    if (inputCode <= kLastPlainInputCode) {
        key.scanCode = static_cast<BYTE>(inputCode);
        key.extended = inputCode == kNumLockInputCode;
        return;
    }
    for (const ExtendedScan& e : kExtendedScans) {
        if (e.inputCode == inputCode) {
            key.scanCode = e.scanCode;
            key.extended = e.extended;
        }
    }
}

int keypadDigit(KeySym keysym) {
    return keysym >= XK_KP_0 && keysym <= XK_KP_9 ? VK_NUMPAD0 + int(keysym - XK_KP_0) : 0;
}

}  // namespace

int virtualKeyOfKeysym(KeySym keysym) {
    if (keysym >= XK_a && keysym <= XK_z) {
        return 'A' + int(keysym - XK_a);
    }
    if (keysym >= XK_A && keysym <= XK_Z) {
        return 'A' + int(keysym - XK_A);
    }
    if (keysym >= XK_0 && keysym <= XK_9) {
        return '0' + int(keysym - XK_0);
    }
    if (keysym >= XK_F1 && keysym <= XK_F12) {
        return VK_F1 + int(keysym - XK_F1);
    }
    if (int digit = keypadDigit(keysym)) {
        return digit;
    }
    for (const KeysymKey& k : kNamedKeys) {
        if (k.keysym == keysym) {
            return k.virtualKey;
        }
    }
    return 0;
}

void buildKeyTable(Display* display) {
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    for (int keycode = minKeycode; keycode <= maxKeycode && keycode < kKeycodeCount; ++keycode) {
        KeyInfo& key = gX11.keys[keycode];
        KeySym base = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
        // Keypad digits sit on the second level, behind KP_Insert and the like.
        KeySym shifted = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 1);
        int virtualKey = keypadDigit(shifted);
        if (!virtualKey && shifted == XK_KP_Decimal) {
            virtualKey = VK_DECIMAL;
        }
        if (!virtualKey) {
            virtualKey = virtualKeyOfKeysym(base);
        }
        key.virtualKey = static_cast<BYTE>(virtualKey);
        setScanCode(static_cast<unsigned>(keycode), key);
    }
}

KeyInfo keyOfKeycode(unsigned keycode) { return keycode < kKeycodeCount ? gX11.keys[keycode] : KeyInfo{}; }

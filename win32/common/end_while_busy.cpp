#include "win32/common/end_while_busy.h"

#include <algorithm>

#include "win32/common/win32_state.h"
#include "win32/common/window_system.h"

namespace {

bool endsTheProgram(const MSG& message) {
    switch (message.message) {
    case WM_CLOSE:
    case WM_DESTROY: return true;
    // NOTE: the program's window procedure ends it on Escape, and
    // DefWindowProcA turns Alt+F4 into the close command.
    case WM_KEYDOWN: return message.wParam == VK_ESCAPE;
    case WM_SYSKEYDOWN: return message.wParam == VK_F4;
    default: return false;
    }
}

bool anyEnds(const std::deque<MSG>& queue) { return std::any_of(queue.begin(), queue.end(), endsTheProgram); }

}  // namespace

bool endAskedWhileBusy() {
    if (gWin32.windows.empty() || std::this_thread::get_id() != gWin32.windowThread) return false;
    pumpWindowSystemEvents();
    const MessageQueue& queue = gWin32.queue;
    return queue.quitPosted || anyEnds(queue.sentFromOutside) || anyEnds(queue.posted) || anyEnds(queue.input);
}

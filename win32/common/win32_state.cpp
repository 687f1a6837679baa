#include "win32/common/win32_state.h"

Win32State gWin32;

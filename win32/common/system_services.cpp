#include <time.h>

#include <cerrno>
#include <cstdio>

#include "win32/win32.h"

DWORD WINAPI timeGetTime(void) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long ms = static_cast<unsigned long long>(now.tv_sec) * 1000ull + now.tv_nsec / 1000000;
    return static_cast<DWORD>(ms);
}

VOID WINAPI Sleep(DWORD dwMilliseconds) {
    timespec remaining = {static_cast<time_t>(dwMilliseconds / 1000),
                          static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

VOID WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    std::fprintf(stderr, "%s\n", lpOutputString ? lpOutputString : "");
    std::fflush(stderr);
}

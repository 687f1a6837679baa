// How much memory a process holds in RAM, for the tests that check that
// repeated work leaves nothing behind.
#pragma once

#include <sys/types.h>

namespace tovu::test {

// VmRSS of /proc/PID/status in kilobytes; -1 when it cannot be read.
long residentKilobytes(pid_t pid);

}  // namespace tovu::test

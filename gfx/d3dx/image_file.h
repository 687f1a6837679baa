// Writing an image file so that a reader never finds half of one under its
// name: the bytes go to a new file beside it, which takes the name only once
// it is complete. What a write fails with comes back as the HRESULT of the
// system error (HRESULT_FROM_WIN32), so that a caller can say why.
#pragma once

#include <cstdio>
#include <functional>

#include "gfx/d3d9.h"

// write puts the file's bytes into the stream and returns false when it
// could not; it may leave errno telling why. A path that names something
// other than a regular file (a device, a pipe: /dev/stdout) is written
// straight into, since nothing could be renamed over it.
HRESULT writeImageFile(const char* path, const std::function<bool(FILE*)>& write);

// The frames of a run to PNG files: each frame's render target goes into one
// of a few surfaces in system memory (GetRenderTargetData), and writer threads save
// them (D3DXSaveSurfaceToFileA) while the device draws the next frames. The
// device is created multithreaded, so that a surface may be read on a writer
// thread; each surface is only ever in one thread's hands.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gfx/d3d9.h"

struct FrameSlot {
    IDirect3DSurface9* surface = nullptr;
    long frame = 0;
    std::string path;
};

struct FrameFiles {
    std::mutex lock;
    // Each wakes one thread, the one that can act: a writer when a frame is
    // queued, the device's thread when a surface is free (a wake of all of
    // them woke seven writers a frame for one to work, each wake one that
    // the rasteriser's threads could have had).
    std::condition_variable frameQueued, slotFreed;
    std::vector<FrameSlot> slots;
    std::deque<int> freeSlots, queued;
    std::vector<std::thread> writers;
    bool closing = false;
    long filesWritten = 0;
    // The lowest frame that could not be written: every frame before it is.
    std::string failedPath;
    long failedFrame = 0;
    HRESULT failure = D3D_OK;
};

// Surfaces of the back buffer's size and format, and the writer threads.
// False when the device made no surface.
bool openFrameFiles(FrameFiles* files, IDirect3DDevice9* device, IDirect3DSurface9* backBuffer, int writerThreads);

// Hands frame number frame, in the render target source, to a writer, to be
// saved as path; waits for a free surface first. Frames come in order. False
// once any write has failed: the run stops, and the frames being written
// then are finished.
bool queueFrameFile(FrameFiles* files, IDirect3DDevice9* device, IDirect3DSurface9* source, long frame,
                    const std::string& path);

long frameFilesWritten(FrameFiles* files);

// Waits until every queued file is written, ends the threads and releases
// the surfaces. False when a file could not be written.
bool closeFrameFiles(FrameFiles* files);

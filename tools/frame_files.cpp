#include "tools/frame_files.h"

#include "gfx/d3dx9.h"

namespace {

// Of frames written at once, the lowest that failed is the one told.
void noteFailure(FrameFiles* files, long frame, const std::string& path, HRESULT failure) {
    if (!files->failedPath.empty() && files->failedFrame < frame) return;
    files->failedPath = path;
    files->failedFrame = frame;
    files->failure = failure;
}

void writeQueuedFiles(FrameFiles* files) {
    std::unique_lock<std::mutex> hold(files->lock);
    for (;;) {
        files->frameQueued.wait(hold, [&] { return !files->queued.empty() || files->closing; });
        if (files->queued.empty()) return;
        int slot = files->queued.front();
        files->queued.pop_front();
        // After a file that could not be written, no later frame is.
        if (!files->failedPath.empty()) {
            files->freeSlots.push_back(slot);
            files->slotFreed.notify_one();
            continue;
        }
        FrameSlot& frame = files->slots[slot];
        hold.unlock();
        HRESULT result = D3DXSaveSurfaceToFileA(frame.path.c_str(), D3DXIFF_PNG, frame.surface, NULL, NULL);
        hold.lock();
        if (FAILED(result)) noteFailure(files, frame.frame, frame.path, result);
        if (SUCCEEDED(result)) ++files->filesWritten;
        files->freeSlots.push_back(slot);
        files->slotFreed.notify_one();
    }
}

}  // namespace

bool openFrameFiles(FrameFiles* files, IDirect3DDevice9* device, IDirect3DSurface9* backBuffer, int writerThreads) {
    D3DSURFACE_DESC desc = {};
    if (!backBuffer || FAILED(backBuffer->GetDesc(&desc))) return false;
    // One surface more than writers: the device fills one while each writer
    // saves another.
    files->slots.resize(size_t(writerThreads) + 1);
    for (size_t i = 0; i < files->slots.size(); ++i) {
        if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                       &files->slots[i].surface, NULL)))
            return false;
        files->freeSlots.push_back(int(i));
    }
    for (int i = 0; i < writerThreads; ++i) files->writers.emplace_back(writeQueuedFiles, files);
    return true;
}

bool queueFrameFile(FrameFiles* files, IDirect3DDevice9* device, IDirect3DSurface9* source, long frameNumber,
                    const std::string& path) {
    std::unique_lock<std::mutex> hold(files->lock);
    files->slotFreed.wait(hold, [&] { return !files->freeSlots.empty() || !files->failedPath.empty(); });
    if (!files->failedPath.empty()) return false;
    int slot = files->freeSlots.front();
    files->freeSlots.pop_front();
    hold.unlock();
    FrameSlot& frame = files->slots[slot];
    HRESULT copied = device->GetRenderTargetData(source, frame.surface);
    frame.frame = frameNumber;
    frame.path = path;
    hold.lock();
    if (FAILED(copied)) {
        noteFailure(files, frameNumber, path, copied);
        files->freeSlots.push_back(slot);
        return false;
    }
    files->queued.push_back(slot);
    files->frameQueued.notify_one();
    return true;
}

long frameFilesWritten(FrameFiles* files) {
    std::lock_guard<std::mutex> hold(files->lock);
    return files->filesWritten;
}

bool closeFrameFiles(FrameFiles* files) {
    {
        std::lock_guard<std::mutex> hold(files->lock);
        files->closing = true;
        files->frameQueued.notify_all();
    }
    for (std::thread& writer : files->writers) writer.join();
    files->writers.clear();
    for (FrameSlot& frame : files->slots) {
        if (frame.surface) frame.surface->Release();
        frame.surface = NULL;
    }
    return files->failedPath.empty();
}

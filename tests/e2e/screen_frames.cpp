#include "tests/e2e/screen_frames.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <stdexcept>
#include <thread>

namespace tovu::test {
namespace {

constexpr int kShmPutImage = 3;  // X_ShmPutImage, MIT-SHM's minor opcode

struct Tally {
    int shmOpcode;
    int images = 0;
};

void noteRequest(XPointer tally, XRecordInterceptData* data) {
    auto* t = reinterpret_cast<Tally*>(tally);
    if (data->category == XRecordFromClient && data->data_len > 0) {
        const unsigned char* request = data->data;
        bool shmPut = request[0] == t->shmOpcode && request[1] == kShmPutImage;
        if (request[0] == X_PutImage || shmPut) ++t->images;
    }
    XRecordFreeData(data);
}

}  // namespace

ScreenFrameCounter::ScreenFrameCounter() {
    control_ = XOpenDisplay(nullptr);
    data_ = XOpenDisplay(nullptr);
    int major = 0, minor = 0;
    if (!control_ || !data_ || !XRecordQueryVersion(control_, &major, &minor))
        throw std::runtime_error("no display with the RECORD extension");
    int event = 0, error = 0;
    if (!XQueryExtension(control_, "MIT-SHM", &shmOpcode_, &event, &error)) shmOpcode_ = -1;
    XRecordRange* range = XRecordAllocRange();
    range->core_requests.first = X_PutImage;
    range->core_requests.last = X_PutImage;
    if (shmOpcode_ > 0) {
        range->ext_requests.ext_major.first = range->ext_requests.ext_major.last = shmOpcode_;
        range->ext_requests.ext_minor.first = range->ext_requests.ext_minor.last = kShmPutImage;
    }
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(control_, False);
    if (!context_) throw std::runtime_error("RECORD made no context");
}

ScreenFrameCounter::~ScreenFrameCounter() {
    if (context_) XRecordFreeContext(control_, context_);
    if (data_) XCloseDisplay(data_);
    if (control_) XCloseDisplay(control_);
}

int ScreenFrameCounter::countFor(std::chrono::milliseconds duration) {
    Tally tally{shmOpcode_};
    if (!XRecordEnableContextAsync(data_, context_, noteRequest, reinterpret_cast<XPointer>(&tally))) return -1;
    auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        XRecordProcessReplies(data_);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    // What was recorded before the disabling took effect.
    XRecordProcessReplies(data_);
    return tally.images;
}

}  // namespace tovu::test

// What the program and its compile helper say to each other over one
// stream socket: frames of a type, a length and a body. The helper asks for
// includes while it compiles and ends with the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/hlsl/compile_pipeline.h"

enum class WorkerFrame : uint32_t {
    compile = 1,       // program -> helper: an HlslSource
    include = 2,       // helper -> program: kind, requested, includer name
    includeReply = 3,  // program -> helper: found, name, text, why not found
    result = 4,        // helper -> program: an HlslCompileResult
};

// A frame larger than this is a broken peer, not a message.
constexpr uint32_t kMaxFrameBytes = 64u << 20;

// The helper's address space is held to this, well below a small desktop's
// memory: a file of doubling macros grows the compiler by half a gigabyte a
// second, and without a limit the swapping or the kernel's out-of-memory
// killer would take the desktop's other programs first.
constexpr unsigned kWorkerMemoryLimitMb = 1024;
// How the helper ends when an allocation fails under that limit.
constexpr int kWorkerOutOfMemoryExit = 3;
// How the sanitizer build's helper ends when its sanitizer stops it on a
// fault: there a crash of the compiler is an exit, not a signal.
constexpr int kWorkerSanitizerFaultExit = 4;

class FrameWriter {
public:
    void u32(uint32_t value);
    void text(const std::string& value);
    void words(const std::vector<uint32_t>& value);
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads fail softly: a short or garbled body makes ok() false.
class FrameReader {
public:
    explicit FrameReader(const std::string& bytes) : bytes_(bytes) {}
    uint32_t u32();
    std::string text();
    std::vector<uint32_t> words();
    bool ok() const { return ok_; }

private:
    const std::string& bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

std::string encodeSource(const HlslSource& source);
bool decodeSource(const std::string& body, HlslSource* out);
std::string encodeResult(const HlslCompileResult& result);
bool decodeResult(const std::string& body, HlslCompileResult* out);

// A frame is a header of two u32 (type, body length) and the body.
constexpr size_t kFrameHeaderBytes = 8;
std::string frameBytes(WorkerFrame type, const std::string& body);
// False when the header cannot begin a frame of this protocol (an unknown
// type, a length past kMaxFrameBytes): the peer is not speaking it.
bool readFrameHeader(const char (&header)[kFrameHeaderBytes], WorkerFrame* type, uint32_t* bodyBytes);

// Whole frames on a blocking descriptor; false when the peer is gone. The
// helper's side: the program's side has deadlines (compile_worker_channel).
bool writeFrame(int fd, WorkerFrame type, const std::string& body);
bool readFrame(int fd, WorkerFrame* type, std::string* body);

// The helper's side: serves compile frames from fd in to fd out until the
// program closes its end.
void serveCompiles(int in, int out);

#include "gfx/hlsl/compile_worker_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

void FrameWriter::u32(uint32_t value) { bytes_.append(reinterpret_cast<const char*>(&value), 4); }

void FrameWriter::text(const std::string& value) {
    u32(uint32_t(value.size()));
    bytes_ += value;
}

void FrameWriter::words(const std::vector<uint32_t>& value) {
    u32(uint32_t(value.size()));
    bytes_.append(reinterpret_cast<const char*>(value.data()), value.size() * 4);
}

uint32_t FrameReader::u32() {
    uint32_t value = 0;
    if (!ok_ || bytes_.size() - at_ < 4) return ok_ = false, 0;
    std::memcpy(&value, bytes_.data() + at_, 4);
    at_ += 4;
    return value;
}

std::string FrameReader::text() {
    uint32_t size = u32();
    if (!ok_ || bytes_.size() - at_ < size) return ok_ = false, "";
    std::string value = bytes_.substr(at_, size);
    at_ += size;
    return value;
}

std::vector<uint32_t> FrameReader::words() {
    uint32_t count = u32();
    if (!ok_ || (bytes_.size() - at_) / 4 < count) return ok_ = false, std::vector<uint32_t>{};
    std::vector<uint32_t> value(count);
    if (count) std::memcpy(value.data(), bytes_.data() + at_, size_t(count) * 4);
    at_ += size_t(count) * 4;
    return value;
}

// The compile's options, one bit each in one word.
constexpr uint32_t kRowMajorMatrices = 1;
constexpr uint32_t kBackwardsCompatible = 2;

std::string encodeSource(const HlslSource& source) {
    FrameWriter writer;
    writer.u32(uint32_t(source.profile));
    writer.text(source.fileName);
    writer.text(source.text);
    writer.text(source.entryPoint);
    writer.u32((source.rowMajorMatrices ? kRowMajorMatrices : 0) |
               (source.backwardsCompatible ? kBackwardsCompatible : 0));
    writer.u32(uint32_t(source.macros.size()));
    for (const auto& macro : source.macros) {
        writer.text(macro.first);
        writer.text(macro.second);
    }
    return writer.bytes();
}

bool decodeSource(const std::string& body, HlslSource* out) {
    FrameReader reader(body);
    out->profile = ShaderProfile(reader.u32());
    out->fileName = reader.text();
    out->text = reader.text();
    out->entryPoint = reader.text();
    uint32_t options = reader.u32();
    out->rowMajorMatrices = (options & kRowMajorMatrices) != 0;
    out->backwardsCompatible = (options & kBackwardsCompatible) != 0;
    uint32_t macros = reader.u32();
    out->macros.clear();
    for (uint32_t i = 0; reader.ok() && i < macros; ++i) {
        std::string name = reader.text();
        out->macros.emplace_back(name, reader.text());
    }
    return reader.ok();
}

namespace {

// Times in microseconds: the reload benchmark's figures.
uint32_t microseconds(double ms) { return ms > 0 ? uint32_t(ms * 1000 + 0.5) : 0; }

}  // namespace

std::string encodeResult(const HlslCompileResult& result) {
    FrameWriter writer;
    writer.u32(result.ok ? 1 : 0);
    writer.words(result.container);
    writer.text(result.messages);
    writer.u32(microseconds(result.compileMs));
    for (double ms : result.stageTimes.ms) writer.u32(microseconds(ms));
    return writer.bytes();
}

bool decodeResult(const std::string& body, HlslCompileResult* out) {
    FrameReader reader(body);
    out->ok = reader.u32() == 1;
    out->container = reader.words();
    out->messages = reader.text();
    out->compileMs = reader.u32() / 1000.0;
    for (double& ms : out->stageTimes.ms) ms = reader.u32() / 1000.0;
    return reader.ok();
}

namespace {

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // NOTE: MSG_NOSIGNAL: a helper that died must not take the program
        // down with SIGPIPE.
        ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

bool readAll(int fd, char* data, size_t size) {
    while (size > 0) {
        ssize_t got = read(fd, data, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

}  // namespace

std::string frameBytes(WorkerFrame type, const std::string& body) {
    uint32_t header[2] = {uint32_t(type), uint32_t(body.size())};
    std::string frame(reinterpret_cast<const char*>(header), sizeof header);
    return frame + body;
}

bool readFrameHeader(const char (&header)[kFrameHeaderBytes], WorkerFrame* type, uint32_t* bodyBytes) {
    uint32_t words[2];
    std::memcpy(words, header, sizeof words);
    if (words[0] < uint32_t(WorkerFrame::compile) || words[0] > uint32_t(WorkerFrame::result)) return false;
    if (words[1] > kMaxFrameBytes) return false;
    *type = WorkerFrame(words[0]);
    *bodyBytes = words[1];
    return true;
}

bool writeFrame(int fd, WorkerFrame type, const std::string& body) {
    std::string frame = frameBytes(type, body);
    return writeAll(fd, frame.data(), frame.size());
}

bool readFrame(int fd, WorkerFrame* type, std::string* body) {
    char header[kFrameHeaderBytes];
    uint32_t size = 0;
    if (!readAll(fd, header, sizeof header) || !readFrameHeader(header, type, &size)) return false;
    body->resize(size);
    return readAll(fd, body->empty() ? nullptr : &(*body)[0], size);
}

void serveCompiles(int in, int out) {
    WorkerFrame type;
    std::string body;
    while (readFrame(in, &type, &body)) {
        HlslSource source;
        if (type != WorkerFrame::compile || !decodeSource(body, &source)) return;
        IncludeSource includes = [in, out](IncludeKind kind, const std::string& requested,
                                           const std::string& includerName, IncludeFile* file) {
            FrameWriter request;
            request.u32(uint32_t(kind));
            request.text(requested);
            request.text(includerName);
            WorkerFrame replyType;
            std::string reply;
            if (!writeFrame(out, WorkerFrame::include, request.bytes()) || !readFrame(in, &replyType, &reply) ||
                replyType != WorkerFrame::includeReply)
                _exit(0);  // the program is gone
            FrameReader reader(reply);
            bool found = reader.u32() == 1;
            file->name = reader.text();
            file->text = reader.text();
            file->error = reader.text();
            return found && reader.ok();
        };
        HlslCompileResult result = compileHlsl(source, includes);
        if (!writeFrame(out, WorkerFrame::result, encodeResult(result))) return;
    }
}

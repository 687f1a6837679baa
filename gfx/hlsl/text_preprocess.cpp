#include "gfx/hlsl/text_preprocess.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <algorithm>
#include <memory>
#include <set>

#include "gfx/d3dx/hlsl_includes.h"
#include "gfx/hlsl/glslang_setup.h"

namespace {

// The preprocessed text of a compile is held to this: a text of 16 MB is
// over a million lines, and the parse of one of about that size takes more
// memory than the compile is given (1 GB). Macros that double at each level
// would make gigabytes, and the preprocessor takes seconds for each hundred
// megabytes: they fail at once, at the place that passed the limit.
constexpr size_t kMaxPreprocessedBytes = 16u << 20;

// A self-including file must end in a message, not in glslang's recursion.
// One that includes itself twice doubles its text at every level, so all the
// includes of one compile together are held to the size of the largest
// source accepted as well.
constexpr size_t kMaxIncludeDepth = 32;

// NOTE: glslang does not implement #pragma once (it warns and includes
// again); the headers of the era rely on it. It must be known when the file
// is included, before the preprocessor reads it, so it is looked for in the
// raw text: a line that holds nothing else.
bool blankPragmaOnce(std::string* text) {
    size_t lineStart = 0;
    while (lineStart < text->size()) {
        size_t lineEnd = text->find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text->size();
        std::string compact;
        for (size_t at = lineStart; at < lineEnd; ++at) {
            char c = (*text)[at];
            if (c != ' ' && c != '\t' && c != '\r') compact += c;
        }
        if (compact == "#pragmaonce") {
            text->replace(lineStart, lineEnd - lineStart, std::string(lineEnd - lineStart, ' '));
            return true;
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

class Includer : public glslang::TShader::Includer {
public:
    explicit Includer(const PreprocessInput& input) : input_(input) {}

    // The main file holds #pragma once: including it again includes nothing.
    void includedOnce(const std::string& name) { onceIncluded_.insert(name); }

    IncludeResult* includeLocal(const char* headerName, const char* includerName, size_t depth) override {
        return include(IncludeKind::local, headerName, includerName, depth);
    }
    IncludeResult* includeSystem(const char* headerName, const char* includerName, size_t depth) override {
        return include(IncludeKind::system, headerName, includerName, depth);
    }
    void releaseInclude(IncludeResult* result) override {
        if (!result) return;
        delete static_cast<std::string*>(result->userData);
        delete result;
    }

private:
    IncludeResult* include(IncludeKind kind, const char* headerName, const char* includerName, size_t depth) {
        if (!input_.includes) return nullptr;
        // glslang asks again as a system include when a local one fails: it
        // gets the same answer, or the message would be lost.
        Refusal retried = std::move(lastRefusal_);
        lastRefusal_ = Refusal();
        if (kind == IncludeKind::system && !retried.why.empty() && retried.header == headerName &&
            retried.depth == depth)
            return refusal(retried.why, headerName, depth);
        // After a refusal the compile has failed: whatever is still included
        // is left empty, so the expansion ends at once and the author reads
        // one message instead of one for every copy.
        if (refused_) return included(headerName, new std::string());
        if (depth > kMaxIncludeDepth)
            return refusal("Include refused at a nesting depth over " + std::to_string(kMaxIncludeDepth) +
                               " (does a file include itself?)",
                           headerName, depth);
        IncludeFile file;
        if (!input_.includes(kind, headerName, includerName ? includerName : "", &file))
            return file.error.empty() ? nullptr : refusal("Include refused: " + file.error, headerName, depth);
        includedBytes_ += file.text.size();
        if (includedBytes_ > kMaxSourceBytes)
            return refusal("Include refused after " + std::to_string(kMaxSourceBytes >> 20) +
                               " MB of included text (does a file include itself?)",
                           headerName, depth);
        auto* text = new std::string();
        if (!onceIncluded_.count(file.name)) {
            *text = readableByGlslang(input_.includedText ? input_.includedText(file) : file.text);
            if (blankPragmaOnce(text)) onceIncluded_.insert(file.name);
        }
        return included(file.name, text);
    }

    static IncludeResult* included(const std::string& name, std::string* text) {
        return new IncludeResult(name, text->data(), text->size(), text);
    }

    // glslang reports the text of a result without a name, followed by
    // "for header name: NAME".
    IncludeResult* refusal(const std::string& why, const char* headerName, size_t depth) {
        refused_ = true;
        lastRefusal_ = Refusal{why, headerName, depth};
        return included("", new std::string(why));
    }

    struct Refusal {
        std::string why;  // empty: none
        std::string header;
        size_t depth = 0;
    };

    const PreprocessInput& input_;
    std::set<std::string> onceIncluded_;
    size_t includedBytes_ = 0;
    bool refused_ = false;
    Refusal lastRefusal_;
};

std::string macroPreamble(const PreprocessInput& input) {
    std::string preamble;
    for (const auto& macro : input.macros) preamble += "#define " + macro.first + " " + macro.second + "\n";
    return preamble;
}

// A file without a directive, a predefined macro or a host's macro is what
// the preprocessor would make of it, comments aside, which the stages after
// it read as whitespace; glslang's preprocessing, which sets up a shader of
// its own, costs each compile of the example about 0.3 ms.
bool hasNothingToPreprocess(const PreprocessInput& input) {
    return input.macros.empty() && input.text.find('#') == std::string::npos &&
           input.text.find("__LINE__") == std::string::npos && input.text.find("__FILE__") == std::string::npos;
}

}  // namespace

std::string readableByGlslang(std::string text) {
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

Preprocessed preprocessHlsl(const PreprocessInput& input) {
    Preprocessed result;
    if (hasNothingToPreprocess(input)) {
        result.ok = result.complete = true;
        result.text = readableByGlslang(input.text);
        return result;
    }
    initialiseGlslangOnce();
    std::string text = readableByGlslang(input.text);
    // The main file's #pragma once means nothing to its own compile, and
    // glslang would warn that it is not implemented.
    const bool once = blankPragmaOnce(&text);
    const std::string preamble = macroPreamble(input);
    glslang::TShader shader(EShLangFragment);
    const char* strings[] = {text.c_str()};
    const int lengths[] = {int(text.size())};
    const char* names[] = {input.fileName.c_str()};
    shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
    shader.setPreamble(preamble.c_str());
    setUpHlslShader(shader, "");
    Includer includer(input);
    if (once) includer.includedOnce(input.fileName);
    std::vector<glslang::TShader::PreprocessedColumn> columns;
    result.ok = shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, kHlslReadMessages, &result.text,
                                  includer, kMaxPreprocessedBytes, &columns);
    result.log = shader.getInfoLog();
    result.complete = result.text.size() <= kMaxPreprocessedBytes;
    if (!result.complete) result.text.clear();
    result.columns.reserve(columns.size());
    for (const auto& column : columns)
        result.columns.push_back(ColumnShift{column.line, column.column, column.sourceColumn, column.expanded});
    return result;
}

#include "gfx/hlsl/compile_file_names.h"

#include <algorithm>

std::string CompileFileNames::ownName(const std::string& authorsName) {
    auto known = std::find(authorsNames_.begin(), authorsNames_.end(), authorsName);
    if (known != authorsNames_.end()) return ownNames_[size_t(known - authorsNames_.begin())];
    authorsNames_.push_back(authorsName);
    // NOTE: letters and digits only: no ':' or '(' that the log's reader
    // takes for a place, no quote that would end a #line directive's string.
    ownNames_.push_back("file" + std::to_string(ownNames_.size() + 1));
    return ownNames_.back();
}

std::string CompileFileNames::authorsName(const std::string& name) const {
    auto own = std::find(ownNames_.begin(), ownNames_.end(), name);
    return own == ownNames_.end() ? name : authorsNames_[size_t(own - ownNames_.begin())];
}

HlslSource CompileFileNames::renamed(const HlslSource& source) {
    HlslSource renamed = source;
    renamed.fileName = ownName(source.fileName);
    return renamed;
}

IncludeSource CompileFileNames::renamed(const IncludeSource& includes) {
    if (!includes) return nullptr;
    return [this, includes](IncludeKind kind, const std::string& requested, const std::string& includerName,
                            IncludeFile* out) {
        bool found = includes(kind, requested, authorsName(includerName), out);
        if (found || !out->name.empty()) out->name = ownName(out->name);
        return found;
    };
}

void CompileFileNames::restoreNames(CompileMessages* messages) const {
    for (CompileMessage& message : messages->items) message.file = authorsName(message.file);
}

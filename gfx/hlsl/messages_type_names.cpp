#include "gfx/hlsl/messages_type_names.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <vector>

namespace {

std::string hlslScalar(const std::string& glslang) {
    if (glslang == "float16_t") return "half";
    if (glslang == "int" || glslang == "uint" || glslang == "bool" || glslang == "float" || glslang == "double" ||
        glslang == "string")
        return glslang;
    return "";
}

// Member names of glslang's "structure{ temp float a, temp float3 b}".
std::vector<std::string> structureMembers(const std::string& inside) {
    std::vector<std::string> names;
    std::string part;
    std::istringstream parts(inside);
    while (std::getline(parts, part, ',')) {
        std::string member = trimmed(part);
        size_t space = member.find_last_of(' ');
        names.push_back(space == std::string::npos ? member : member.substr(space + 1));
    }
    return names;
}

// The struct of the sources whose members are these, by name.
std::string structName(const std::vector<std::string>& members, const SourceTexts& sources) {
    static const std::regex declaration(R"(\bstruct\s+(\w+)\s*\{([^}]*)\})");
    static const std::regex member(R"((\w+)\s*(\[[^\]]*\]\s*)*(:\s*\w+\s*)?;)");
    for (const auto& file : sources) {
        for (std::sregex_iterator it(file.second.begin(), file.second.end(), declaration), end; it != end; ++it) {
            std::vector<std::string> names;
            std::string body = (*it)[2];
            for (std::sregex_iterator m(body.begin(), body.end(), member); m != std::sregex_iterator(); ++m)
                names.push_back((*m)[1]);
            if (names == members) return (*it)[1];
        }
    }
    return "struct";
}

}  // namespace

std::string hlslType(const std::string& glslangType, const SourceTexts& sources) {
    static const std::regex vector(R"((\d)-component vector of (\w+)$)");
    static const std::regex matrix(R"((\d)X(\d) matrix of (\w+)$)");
    static const std::regex array(R"(^(\d+)-element array of (.*)$)");
    static const std::regex structure(R"(structure\{(.*)\}$)");
    static const std::regex qualifiers(
        R"(^((temp|const|in|out|inout|uniform|global|smooth|flat|noperspective|centroid|volatile|coherent|readonly|writeonly|highp|mediump|lowp|layout\([^)]*\))\s+)+)");
    std::string type = std::regex_replace(trimmed(glslangType), qualifiers, "");
    std::smatch match;
    if (std::regex_search(type, match, array)) {
        std::string element = hlslType(match[2], sources);
        return element.empty() ? "" : element + "[" + std::string(match[1]) + "]";
    }
    if (std::regex_search(type, match, structure)) return structName(structureMembers(match[1]), sources);
    if (std::regex_search(type, match, matrix)) {
        std::string scalar = hlslScalar(match[3]);
        return scalar.empty() ? "" : scalar + std::string(match[1]) + "x" + std::string(match[2]);
    }
    if (std::regex_search(type, match, vector)) {
        std::string scalar = hlslScalar(match[2]);
        return scalar.empty() ? "" : scalar + std::string(match[1]);
    }
    if (!hlslScalar(type).empty()) return hlslScalar(type);
    if (type.compare(0, 7, "sampler") == 0) return type;
    return "";
}

std::string withHlslTypeNames(const std::string& text, const SourceTexts& sources) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find('\'', at);
        size_t close = open == std::string::npos ? std::string::npos : text.find('\'', open + 1);
        if (close == std::string::npos) break;
        std::string type = hlslType(text.substr(open + 1, close - open - 1), sources);
        bool glslangType = !type.empty() && text.compare(open + 1, 1, " ") == 0;
        out += text.substr(at, open - at + 1) + (glslangType ? type : text.substr(open + 1, close - open - 1)) + "'";
        at = close + 1;
    }
    return out + text.substr(std::min(at, text.size()));
}

#include "gfx/shader_code/glsl_inputs.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

using spirv_cross::CompilerGLSL;
using spirv_cross::SPIRType;

std::string glslTypeName(const SPIRType& type) {
    std::string prefix;
    if (type.basetype == SPIRType::Int) prefix = "i";
    else if (type.basetype == SPIRType::UInt) prefix = "u";
    else if (type.basetype == SPIRType::Boolean) prefix = "b";
    if (type.vecsize == 1) {
        static const char* scalars[] = {"float", "int", "uint", "bool"};
        return scalars[prefix.empty() ? 0 : prefix == "i" ? 1 : prefix == "u" ? 2 : 3];
    }
    return prefix + "vec" + std::to_string(type.vecsize);
}

std::string floatTypeName(uint32_t components) {
    return components == 1 ? "float" : "vec" + std::to_string(components);
}

std::string swizzleFor(uint32_t components) {
    static const char* swizzles[] = {"", ".x", ".xy", ".xyz", ""};
    return swizzles[components < 4 ? components : 4];
}

std::string interpolationOf(const CompilerGLSL& compiler, spirv_cross::ID input) {
    std::string qualifiers;
    if (compiler.has_decoration(input, spv::DecorationFlat)) qualifiers += "flat ";
    if (compiler.has_decoration(input, spv::DecorationNoPerspective)) qualifiers += "noperspective ";
    if (compiler.has_decoration(input, spv::DecorationCentroid)) qualifiers += "centroid ";
    if (compiler.has_decoration(input, spv::DecorationSample)) qualifiers += "sample ";
    return qualifiers;
}

// glslang gives each element of an array input a variable of its own, named
// "name[k]" and carrying the array's semantic: element k is k semantics on.
std::string semanticOf(const CompilerGLSL& compiler, const spirv_cross::Resource& input) {
    std::string semantic = compiler.get_decoration_string(input.id, spv::DecorationHlslSemanticGOOGLE);
    semantic = canonicalSemantic(semantic.empty() ? input.name : semantic);
    size_t open = input.name.rfind('[');
    if (open == std::string::npos || input.name.back() != ']') return semantic;
    size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
    if (digits == semantic.size()) return semantic;
    int element = std::atoi(input.name.c_str() + open + 1);
    return semantic.substr(0, digits) + std::to_string(std::atoi(semantic.c_str() + digits) + element);
}

// The next semantic of the same kind: TEXCOORD4 after TEXCOORD3.
std::string semanticPlus(const std::string& semantic, int steps) {
    size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
    if (digits == semantic.size()) return semantic + std::to_string(steps);
    return semantic.substr(0, digits) + std::to_string(std::atoi(semantic.c_str() + digits) + steps);
}

// VPOS is Direct3D's pixel position in whole numbers. Interpolating it from
// the vertices would miss by rounding; gl_FragCoord already counts rows in
// Direct3D's order here, so the input is floor(gl_FragCoord).
std::string pixelPosition(uint32_t components) {
    switch (components) {
    case 1: return "floor(gl_FragCoord.x)";
    case 2: return "floor(gl_FragCoord.xy)";
    case 3: return "vec3(floor(gl_FragCoord.xy), 0.0)";
    default: return "vec4(floor(gl_FragCoord.xy), 0.0, 0.0)";
    }
}

// A texture shader's inputs are exact, not interpolated: a texel centre is
// (i + 0.5) / size to the last bit.
std::string fillValue(const std::string& semantic, uint32_t components) {
    std::string value = "vec4(0.0)";
    if (semantic == "POSITION0" || semantic == "POSITION")
        value =
            "vec4((gl_FragCoord.xy - tovu_origin) * tovu_texel_size.xy, (float(tovu_slice) + 0.5) * "
            "tovu_texel_size.z, 0.0)";
    else if (semantic == "PSIZE0" || semantic == "PSIZE") value = "vec4(tovu_texel_size, 0.0)";
    return value + swizzleFor(components);
}

class InputPlanner {
public:
    InputPlanner(CompilerGLSL& compiler, ShaderProfile profile, GlslShader* out, FragmentInputs* inputs)
        : compiler_(compiler), profile_(profile), out_(out), inputs_(inputs) {}

    bool plan(const spirv_cross::Resource& input, std::string* message) {
        const SPIRType& type = compiler_.get_type(input.type_id);
        std::string semantic = semanticOf(compiler_, input);
        bool array = type.array.size() == 1 && type.columns == 1;
        if ((!type.array.empty() && !array) || type.basetype == SPIRType::Struct) {
            *message = "input '" + input.name + "' (" + semantic +
                       ") must be a scalar, vector, matrix or an array of scalars or vectors";
            return false;
        }
        std::string qualifiers = interpolationOf(compiler_, input.id);
        compiler_.unset_decoration(input.id, spv::DecorationLocation);
        if (profile_ == ShaderProfile::tx_1_0) {
            return compute(input, "tovu_in_" + semantic, glslTypeName(type), fillValue(semantic, type.vecsize), message,
                           semantic);
        }
        if (semantic == "VPOS") {
            std::string value = pixelPosition(type.vecsize);
            if (type.basetype != SPIRType::Float) value = glslTypeName(type) + "(" + value + ")";
            return compute(input, "tovu_in_VPOS", glslTypeName(type), value, message, semantic);
        }
        if (array) return planArray(input, type, semantic, qualifiers, message);
        if (type.columns > 1) return planMatrix(input, type, semantic, qualifiers, message);
        if (type.basetype != SPIRType::Float) {
            // Direct3D 9 feeds every input from a float register,
            // interpolated; an integer or bool input is that value converted
            // (GLSL cannot even pass a bool between stages). The flat
            // decoration came with the integer type, not from Direct3D 9.
            size_t flat = qualifiers.find("flat ");
            if (flat != std::string::npos) qualifiers.erase(flat, 5);
            std::string varying = "in_" + semantic;
            if (!addVarying(varying, semantic, floatTypeName(type.vecsize), qualifiers, message)) return false;
            return compute(input, "tovu_in_" + semantic, glslTypeName(type), glslTypeName(type) + "(" + varying + ")",
                           message, "");
        }
        compiler_.set_name(input.id, "in_" + semantic);
        return addVarying("in_" + semantic, semantic, glslTypeName(type), qualifiers, message);
    }

private:
    // An HLSL floatRxC input: glslang makes it R columns of C components,
    // and Direct3D 9 reads a column_major matrix one column per register,
    // from the semantic on (tests on Windows of the later compilers record
    // the same for their matrix outputs, a register per column).
    bool planMatrix(const spirv_cross::Resource& input, const SPIRType& type, const std::string& semantic,
                    const std::string& qualifiers, std::string* message) {
        uint32_t rows = type.columns, columns = type.vecsize;
        std::string registers;
        for (uint32_t column = 0; column < columns; ++column) {
            std::string registerSemantic = semanticPlus(semantic, int(column));
            std::string varying = "in_" + registerSemantic;
            if (!addVarying(varying, registerSemantic, floatTypeName(rows), qualifiers, message)) return false;
            registers += (column ? ", " : "") + varying;
        }
        std::string value =
            "transpose(mat" + std::to_string(columns) + "x" + std::to_string(rows) + "(" + registers + "))";
        return compute(input, "tovu_in_" + semantic, "mat" + std::to_string(rows) + "x" + std::to_string(columns),
                       value, message, "");
    }

    // An array input: a register per element, from the semantic on.
    bool planArray(const spirv_cross::Resource& input, const SPIRType& type, const std::string& semantic,
                   const std::string& qualifiers, std::string* message) {
        std::string elementType = floatTypeName(type.vecsize);
        std::string elements;
        for (uint32_t element = 0; element < type.array[0]; ++element) {
            std::string elementSemantic = semanticPlus(semantic, int(element));
            std::string varying = "in_" + elementSemantic;
            if (!addVarying(varying, elementSemantic, elementType, qualifiers, message)) return false;
            std::string value = type.basetype == SPIRType::Float ? varying : glslTypeName(type) + "(" + varying + ")";
            elements += (element ? ", " : "") + value;
        }
        std::string size = "[" + std::to_string(type.array[0]) + "]";
        return compute(input, "tovu_in_" + semantic, glslTypeName(type),
                       glslTypeName(type) + size + "(" + elements + ")", message, "", size);
    }

    bool addVarying(const std::string& name, const std::string& semantic, const std::string& type,
                    const std::string& qualifiers, std::string* message) {
        if (!claim(semantic, message)) return false;
        out_->inputs.push_back(GlslInput{name, semantic, type, qualifiers});
        return true;
    }

    bool compute(const spirv_cross::Resource& input, const std::string& name, const std::string& type,
                 const std::string& value, std::string* message, const std::string& semantic,
                 const std::string& array = "") {
        if (!semantic.empty() && !claim(semantic, message)) return false;
        compiler_.set_name(input.id, name);
        inputs_->computed.push_back(ComputedInput{name, type, array, value});
        return true;
    }

    bool claim(const std::string& semantic, std::string* message) {
        if (seen_.insert(semantic).second) return true;
        *message = "input semantic '" + semantic + "' is used twice";
        return false;
    }

    CompilerGLSL& compiler_;
    ShaderProfile profile_;
    GlslShader* out_;
    FragmentInputs* inputs_;
    std::set<std::string> seen_;
};

// Removes the line that declares name as an input; false when there is none.
bool removeInputDeclaration(std::string* source, const std::string& name, size_t* where) {
    for (size_t at = source->find(" " + name + ";\n"); at != std::string::npos;
         at = source->find(" " + name + ";\n", at + 1)) {
        size_t lineStart = source->rfind('\n', at) + 1;
        std::string head = " " + source->substr(lineStart, at - lineStart) + " ";
        if (head.find(" in ") == std::string::npos) continue;
        size_t lineEnd = at + name.size() + 3;
        source->erase(lineStart, lineEnd - lineStart);
        *where = std::min(*where, lineStart);
        return true;
    }
    return false;
}

}  // namespace

std::string canonicalSemantic(std::string semantic) {
    for (char& c : semantic) c = char(std::toupper(static_cast<unsigned char>(c)));
    static const struct {
        const char* from;
        const char* to;
    } renamed[] = {{"SV_TARGET", "COLOR"}, {"SV_DEPTH", "DEPTH"}, {"SV_POSITION", "VPOS"}, {"SV_ISFRONTFACE", "VFACE"}};
    for (const auto& name : renamed) {
        size_t length = std::strlen(name.from);
        if (semantic.compare(0, length, name.from) == 0 &&
            (semantic.size() == length || std::isdigit(static_cast<unsigned char>(semantic[length]))))
            semantic = name.to + semantic.substr(length);
    }
    bool hasIndex = !semantic.empty() && std::isdigit(static_cast<unsigned char>(semantic.back()));
    if (!hasIndex && (semantic == "COLOR" || semantic == "TEXCOORD" || semantic == "DEPTH")) semantic += '0';
    return semantic;
}

bool semanticIndex(const std::string& semantic, const char* base, int* index) {
    size_t length = std::strlen(base);
    if (semantic.compare(0, length, base) != 0 || semantic.size() == length) return false;
    *index = 0;
    for (size_t i = length; i < semantic.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(semantic[i]))) return false;
        *index = *index * 10 + (semantic[i] - '0');
    }
    return true;
}

bool isPixelInputSemantic(const std::string& written) {
    std::string semantic = canonicalSemantic(written);
    if (semantic == "VPOS" || semantic == "VFACE" || semantic == "POSITIONT") return true;
    size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
    if (digits < semantic.size() && std::atoi(semantic.c_str() + digits) > 15) return false;
    static const char* usages[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
                                   "BINORMAL", "TESSFACTOR",  "COLOR",        "FOG",    "DEPTH", "SAMPLE"};
    for (const char* usage : usages)
        if (semantic.compare(0, digits, usage) == 0 && std::strlen(usage) == digits) return true;
    return false;
}

bool planFragmentInputs(CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources, ShaderProfile profile,
                        GlslShader* out, FragmentInputs* inputs, std::string* message, std::string* subject) {
    InputPlanner planner(compiler, profile, out, inputs);
    for (const auto& input : resources.stage_inputs) {
        if (planner.plan(input, message)) continue;
        if (subject) {
            *subject = compiler.get_decoration_string(input.id, spv::DecorationHlslSemanticGOOGLE);
            for (char& c : *subject) c = char(std::toupper(static_cast<unsigned char>(c)));
        }
        return false;
    }
    // What the volume fill's vertex stage and draw give every fragment.
    if (profile == ShaderProfile::tx_1_0) {
        compiler.add_header_line("flat in int tovu_slice;");
        compiler.add_header_line("flat in vec2 tovu_origin;");
        compiler.add_header_line("uniform vec3 tovu_texel_size;");
    }
    return true;
}

bool writeFragmentInputs(const FragmentInputs& inputs, ShaderProfile, GlslShader* out, std::string* message) {
    size_t where = std::string::npos;
    std::string declarations;
    for (const GlslInput& input : out->inputs) {
        removeInputDeclaration(&out->source, input.name, &where);
        declarations += glslInputDeclaration(input) + "\n";
    }
    std::string assignments;
    for (const ComputedInput& input : inputs.computed) {
        if (!removeInputDeclaration(&out->source, input.name + input.array, &where)) {
            *message = "translation to GLSL lost the input '" + input.name + "'";
            return false;
        }
        declarations += input.type + " " + input.name + input.array + ";\n";
        assignments += "    " + input.name + " = " + input.value + ";\n";
    }
    if (declarations.empty()) return true;
    size_t main = out->source.find("void main()\n{\n");
    if (where == std::string::npos || main == std::string::npos || main < where) {
        *message = "translation to GLSL lost its inputs or its main function";
        return false;
    }
    out->source.insert(main + std::strlen("void main()\n{\n"), assignments);
    out->source.insert(where, declarations);
    return true;
}

#include "gfx/hlsl/compile_pipeline.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <glslang/SPIRV/SpvTools.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "gfx/common/reload_stages.h"
#include "gfx/d3dx/hlsl_includes.h"
#include "gfx/hlsl/compile_file_names.h"
#include "gfx/hlsl/declared_globals.h"
#include "gfx/hlsl/glslang_setup.h"
#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/messages_glslang_log.h"
#include "gfx/hlsl/spirv_bool_matrices.h"
#include "gfx/hlsl/spirv_constant_reads_by_register.h"
#include "gfx/hlsl/spirv_float_rules.h"
#include "gfx/hlsl/spirv_integers_as_floats.h"
#include "gfx/hlsl/spirv_loop_bounds.h"
#include "gfx/hlsl/spirv_one_dimensional_samplers.h"
#include "gfx/hlsl/spirv_positive_divisors.h"
#include "gfx/hlsl/spirv_register_allocation.h"
#include "gfx/hlsl/spirv_uniform_array_loads.h"
#include "gfx/hlsl/text_error_recovery.h"
#include "gfx/hlsl/text_missing_semicolons.h"
#include "gfx/hlsl/text_places.h"
#include "gfx/hlsl/text_prepass.h"
#include "gfx/hlsl/text_preprocess.h"
#include "gfx/hlsl/text_tree_places.h"
#include "gfx/hlsl/text_warning_pragmas.h"
#include "gfx/hlsl/tree_checks.h"
#include "gfx/hlsl/tree_constant_uses.h"
#include "gfx/hlsl/tree_endless_loops.h"
#include "gfx/hlsl/tree_indexed_constant_arrays.h"
#include "gfx/hlsl/tree_input_semantics.h"
#include "gfx/hlsl/tree_nesting_depth.h"
#include "gfx/hlsl/tree_unrolled_loops.h"
#include "gfx/hlsl/tree_writable_globals.h"
#include "gfx/shader_code/glsl_translation.h"
#include "gfx/shader_code/spirv_module.h"

namespace {

// NOTE: messages count columns in the text as the author's editor shows it,
// which shows no byte-order mark; it goes before anything reads the text.
std::string withoutByteOrderMark(const std::string& text) {
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
}

// What the parses of one compile share: the author's texts, where messages
// are placed; the includes served so far, so that an include handler is
// asked once for each as in one parse; the mends of the faults found so far.
struct CompileFiles {
    SourceTexts texts;
    std::map<std::tuple<IncludeKind, std::string, std::string>, std::pair<bool, IncludeFile>> served;
    SourceEdits edits;
    CompileMessages early;                    // what is found before glslang parses
    const CompileFileNames* names = nullptr;  // for a file named in a message's text
};

void addAuthorsText(const std::string& name, const std::string& text, CompileFiles* files) {
    files->texts.emplace(name, withoutByteOrderMark(text));
}

// The host's includes, each asked once in a compile however often it parses.
IncludeSource servedOnce(const IncludeSource& includes, CompileFiles* files) {
    if (!includes) return nullptr;
    return [&includes, files](IncludeKind kind, const std::string& requested, const std::string& includer,
                              IncludeFile* out) {
        auto key = std::make_tuple(kind, requested, includer);
        auto found = files->served.find(key);
        if (found == files->served.end()) {
            IncludeFile file;
            bool ok = includes(kind, requested, includer, &file);
            found = files->served.emplace(key, std::make_pair(ok, file)).first;
        }
        *out = found->second.second;
        return found->second.first;
    };
}

DeclaredGlobal declaredGlobal(const glslang::TString& name, const glslang::TSourceLoc& loc,
                              const std::string& fallbackFile) {
    DeclaredGlobal global;
    global.name = name.c_str();
    global.file = loc.name ? loc.name->c_str() : fallbackFile;
    global.line = loc.line > 0 ? loc.line : 1;
    global.column = loc.column > 0 ? loc.column : 1;
    return global;
}

// The globals in declaration order, includes where they are included, with
// the registers their declarations name: glslang keeps a register(cN) as the
// member's offset and a register(sN) as the sampler's binding until its IO
// mapping gives every other one a place of its own choosing.
DeclaredGlobals declaredGlobals(glslang::TIntermediate& intermediate, const PrepassContext& prepassed,
                                const std::string& fallbackFile) {
    DeclaredGlobals globals;
    glslang::TIntermAggregate* root =
        intermediate.getTreeRoot() ? intermediate.getTreeRoot()->getAsAggregate() : nullptr;
    if (!root || root->getSequence().empty()) return globals;
    glslang::TIntermAggregate* linkerObjects = root->getSequence().back()->getAsAggregate();
    if (!linkerObjects || linkerObjects->getOp() != glslang::EOpLinkerObjects) return globals;
    for (TIntermNode* node : linkerObjects->getSequence()) {
        glslang::TIntermSymbol* symbol = node->getAsSymbolNode();
        if (!symbol) continue;
        const glslang::TType& type = symbol->getType();
        if (type.getBasicType() == glslang::EbtSampler) {
            DeclaredGlobal global = declaredGlobal(symbol->getName(), symbol->getLoc(), fallbackFile);
            auto position = prepassed.globals.find(global.name);
            if (symbol->getLoc().line <= 0 && position != prepassed.globals.end()) {
                global.file = position->second.file;
                global.line = position->second.line;
                global.column = position->second.column;
            }
            if (type.getQualifier().hasBinding()) global.explicitRegister = int(type.getQualifier().layoutBinding);
            globals.samplers.push_back(global);
        } else if (type.getBasicType() == glslang::EbtBlock && type.getTypeName() == "$Global") {
            for (const glslang::TTypeLoc& member : *type.getStruct()) {
                DeclaredGlobal global = declaredGlobal(member.type->getFieldName(), member.loc, fallbackFile);
                // NOTE: a member's place is in its type, which the tree's places do not hold.
                global.column = prepassed.parsedPlaces.column(global.file, global.line, global.column);
                const glslang::TQualifier& qualifier = member.type->getQualifier();
                if (qualifier.hasOffset()) global.explicitRegister = qualifier.layoutOffset / 16;
                global.isBool = member.type->getBasicType() == glslang::EbtBool;
                auto registers = prepassed.globals.find(global.name);
                if (registers != prepassed.globals.end()) {
                    global.explicitIntRegister = registers->second.intRegister;
                    global.explicitBoolRegister = registers->second.boolRegister;
                }
                globals.constants.push_back(global);
            }
        }
    }
    // Samplers that are parameters of the entry: glslang keeps no record of
    // the registers they name.
    for (const auto& prepassedGlobal : prepassed.globals) {
        const PrepassDeclaration& declaration = prepassedGlobal.second;
        bool known = false;
        for (const DeclaredGlobal& sampler : globals.samplers) known = known || sampler.name == prepassedGlobal.first;
        for (const DeclaredGlobal& constant : globals.constants)
            known = known || constant.name == prepassedGlobal.first;
        if (known || declaration.samplerRegister < 0) continue;
        DeclaredGlobal parameter;
        parameter.name = prepassedGlobal.first;
        parameter.explicitRegister = declaration.samplerRegister;
        parameter.file = declaration.file.empty() ? fallbackFile : declaration.file;
        parameter.line = declaration.line;
        parameter.column = declaration.column;
        globals.samplers.push_back(parameter);
    }
    return globals;
}

const char* profileName(ShaderProfile profile) {
    switch (profile) {
    case ShaderProfile::ps_2_0: return "ps_2_0";
    case ShaderProfile::ps_3_0: return "ps_3_0";
    case ShaderProfile::tx_1_0: return "tx_1_0";
    }
    return "ps_3_0";
}

EShMessages messagesFor(const HlslSource& source) {
    return EShMessages(kHlslReadMessages | EShMsgEnhanced |
                       (source.backwardsCompatible ? EShMsgHlslWritableGlobals : EShMsgDefault));
}

// What the passes over the SPIR-V know of the compile.
struct SpirvPassInput {
    glslang::TIntermediate& intermediate;
    const HlslSource& source;
    const DeclaredGlobals& globals;
};

// One pass over the module's words; false with the reason in *why, or with
// messages of its own where it says what is wrong in the source.
struct SpirvPass {
    ReloadStage stage;
    const char* failure;  // what failed, said before why; null for a pass that says its own
    bool (*run)(std::vector<uint32_t>* spirv, const SpirvPassInput& input, std::string* why, CompileMessages* messages);
};

// A pass that rewrites the module it reads.
bool rewriteModule(std::vector<uint32_t>* spirv, void (*rewrite)(SpirvModule*), std::string* why) {
    SpirvModule module;
    if (!module.read(spirv->data(), spirv->size())) {
        *why = "the byte code cannot be read";
        return false;
    }
    rewrite(&module);
    *spirv = module.words();
    return true;
}

// Every pass over glslang's SPIR-V, in the order they run: those that
// change control flow before its optimizer (which decides from the loops'
// exits what each value after a loop is), those on values after it, then
// the registers. glslang would run the same optimizer itself at the end of
// GlslangToSpv.
const SpirvPass kSpirvPasses[] = {
    // NOTE: a module with an integer instruction the pass does not know
    // keeps 32-bit integers, as it computed before the pass existed.
    {ReloadStage::spirvPasses, nullptr,
     [](std::vector<uint32_t>* spirv, const SpirvPassInput&, std::string* why, CompileMessages*) {
         computeIntegersAsFloats(spirv, why);
         return true;
     }},
    {ReloadStage::spirvPasses, "the float rules failed",
     [](std::vector<uint32_t>* spirv, const SpirvPassInput& input, std::string* why, CompileMessages*) {
         return applyFloatRules(spirv, input.source.profile == ShaderProfile::ps_2_0, why);
     }},
    {ReloadStage::spirvPasses, "bounding the loops failed",
     [](std::vector<uint32_t>* spirv, const SpirvPassInput&, std::string* why, CompileMessages*) {
         return boundLoops(spirv, why);
     }},
    {ReloadStage::spirvPasses, "storing the bool matrices failed",
     [](std::vector<uint32_t>* spirv, const SpirvPassInput&, std::string* why, CompileMessages*) {
         return rewriteModule(spirv, storeBoolMatricesAsArrays, why);
     }},
    {ReloadStage::glslang, nullptr,
     [](std::vector<uint32_t>* spirv, const SpirvPassInput& input, std::string*, CompileMessages*) {
         glslang::SpvOptions options;
         options.disableOptimizer = false;
         options.validate = false;
         spv::SpvBuildLogger logger;
         glslang::SpirvToolsTransform(input.intermediate, *spirv, &logger, &options);
         return !spirv->empty();
     }},
    {ReloadStage::spirvPasses, "dividing by positive divisors failed",
     [](std::vector<uint32_t>* spirv, const SpirvPassInput&, std::string* why, CompileMessages*) {
         return rewriteModule(spirv, dropZeroPicksOfPositiveDivisors, why);
     }},
    {ReloadStage::spirvPasses, "reading arrays of constants by element failed",
     [](std::vector<uint32_t>* spirv, const SpirvPassInput&, std::string* why, CompileMessages*) {
         return loadUniformArraysByElement(spirv, why);
     }},
    {ReloadStage::spirvPasses, nullptr,
     [](std::vector<uint32_t>* spirv, const SpirvPassInput& input, std::string*, CompileMessages* messages) {
         return allocateRegisters(spirv, input.globals, registerLimits(input.source.profile), messages);
     }},
    {ReloadStage::spirvPasses, "reading the one-dimensional samplers failed",
     [](std::vector<uint32_t>* spirv, const SpirvPassInput&, std::string* why, CompileMessages*) {
         return rewriteModule(spirv, readOneDimensionalSamplersAsRows, why);
     }},
    {ReloadStage::spirvPasses, "reading the constants by register failed",
     [](std::vector<uint32_t>* spirv, const SpirvPassInput&, std::string* why, CompileMessages*) {
         return rewriteModule(spirv, readConstantsByRegister, why);
     }},
};

// glslang's SPIR-V of the tree, then every pass over it.
bool spirvOf(glslang::TIntermediate& intermediate, const HlslSource& source, const DeclaredGlobals& globals,
             std::vector<uint32_t>* spirv, CompileMessages* messages) {
    const std::string& fileName = source.fileName;
    glslang::SpvOptions options;
    options.disableOptimizer = true;
    options.validate = false;
    spv::SpvBuildLogger logger;
    {
        ReloadStageTimer timer(ReloadStage::glslang);
        glslang::GlslangToSpv(intermediate, *spirv, &logger, &options);
    }
    std::string spirvLog = logger.getAllMessages();
    if (spirv->empty()) {
        messages->error(fileName, 1, 1, spirvLog.empty() ? "no SPIR-V came out" : spirvLog);
        return false;
    }
    const SpirvPassInput input{intermediate, source, globals};
    for (const SpirvPass& pass : kSpirvPasses) {
        ReloadStageTimer timer(pass.stage);
        std::string why;
        if (pass.run(spirv, input, &why, messages)) continue;
        if (pass.failure) messages->error(fileName, 1, 1, std::string(pass.failure) + ": " + why);
        return false;
    }
    return true;
}

const CompileMessage* firstError(const CompileMessages& messages) {
    for (const CompileMessage& message : messages.items)
        if (!message.warning) return &message;
    return nullptr;
}

// NOTE: the preprocessor goes on past its faults, and what it made is parsed
// all the same: a fault that the parse finds may stand before them (a stray
// byte before an unclosed string). What the parse finds after the first of
// them follows from what the preprocessor could not make (a file it could
// not include), and is left out; the parse stops at its first fault anyway.
void keepFaultsBefore(const CompileMessage* fault, CompileMessages* messages) {
    if (!fault) return;
    auto after = [fault](const CompileMessage& message) {
        return message.file != fault->file ||
               std::make_pair(message.line, message.column) > std::make_pair(fault->line, fault->column);
    };
    messages->items.erase(std::remove_if(messages->items.begin(), messages->items.end(), after), messages->items.end());
}

// One parse of the source with the mends so far; its messages in *found.
struct Parse {
    std::unique_ptr<glslang::TShader> shader;
    PrepassContext context;
    std::string text;
    bool parsed = false;
    // Where messages about a token of a macro's expansion stand.
    ExpansionPlaces expansions;
};

// The preprocessor's output for the source with the mends so far.
Preprocessed preprocessSource(const HlslSource& source, const IncludeSource& includes, CompileFiles* files) {
    PreprocessInput input;
    input.fileName = source.fileName;
    input.text = withEdits(files->texts[source.fileName], source.fileName, files->edits);
    input.macros = source.macros;
    input.includes = servedOnce(includes, files);
    input.includedText = [files](const IncludeFile& file) {
        addAuthorsText(file.name, file.text, files);
        return withEdits(files->texts[file.name], file.name, files->edits);
    };
    return preprocessHlsl(input);
}

void prepass(const HlslSource& source, const Preprocessed& preprocessed, SemicolonReports* semicolons, Parse* parse) {
    parse->context = PrepassContext();
    parse->context.rowMajorMatrices = source.rowMajorMatrices;
    parse->context.semicolons = semicolons;
    parse->context.preprocessedColumns = preprocessed.columns;
    parse->text = prepassHlsl(preprocessed.text, source.fileName, &parse->context);
    parse->context.semicolons = nullptr;
}

// The preprocessor first, then the pre-pass on what it made, then glslang's
// parse of that, which has no directive left but #line and #pragma.
void parseOnce(const HlslSource& source, const IncludeSource& includes, CompileFiles* files, Parse* parse,
               CompileMessages* found) {
    parse->shader.reset();
    parse->parsed = false;
    Preprocessed preprocessed = preprocessSource(source, includes, files);
    if (!preprocessed.complete) {
        addGlslangLog(preprocessed.log, source.fileName, files->texts, source.entryPoint, found);
        return;
    }
    // Missing ';' are mended at once, before glslang parses: it takes some
    // of them without a word (text_missing_semicolons.h). The check walks
    // with the pre-pass; what it mended is preprocessed and walked again.
    SemicolonReports semicolons{files->texts, &files->early, &files->edits, files->names};
    prepass(source, preprocessed, &semicolons, parse);
    if (semicolons.mended) {
        preprocessed = preprocessSource(source, includes, files);
        if (!preprocessed.complete) {
            addGlslangLog(preprocessed.log, source.fileName, files->texts, source.entryPoint, found);
            return;
        }
        prepass(source, preprocessed, nullptr, parse);
    }
    parse->shader = std::make_unique<glslang::TShader>(EShLangFragment);
    const char* strings[] = {parse->text.c_str()};
    const int lengths[] = {int(parse->text.size())};
    const char* names[] = {source.fileName.c_str()};
    parse->shader->setStringsWithLengthsAndNames(strings, lengths, names, 1);
    setUpHlslShader(*parse->shader, source.entryPoint.c_str());
    {
        ReloadStageTimer timer(ReloadStage::glslang);
        parse->parsed = parse->shader->parse(GetDefaultResources(), 100, false, messagesFor(source)) && preprocessed.ok;
    }
    // What the pre-pass refused comes before glslang's messages, which may
    // follow from it.
    CompileMessages parsed = parse->context.messages;
    const ParsedPlaces& places = parse->context.parsedPlaces;
    ExpansionPlaces* expansions = &parse->expansions;
    addGlslangLog(parse->shader->getInfoLog(), source.fileName, files->texts, source.entryPoint, &parsed,
                  [&places, expansions](const std::string& file, int line, int column) {
                      return places.column(file, line, column, expansions);
                  });
    placeTokensNotWritten(parse->text, places, files->texts, &parsed, expansions);
    nameMacroExpansions(files->texts, *expansions, &parsed);
    CompileMessages preprocessing;
    addGlslangLog(preprocessed.log, source.fileName, files->texts, source.entryPoint, &preprocessing);
    keepFaultsBefore(firstError(preprocessing), &parsed);
    found->items.insert(found->items.end(), parsed.items.begin(), parsed.items.end());
    found->items.insert(found->items.end(), preprocessing.items.begin(), preprocessing.items.end());
}

// Parses until the source parses with the mends of every fault found, or no
// mend gets the parser further; *messages gets each fault once.
bool parseAll(const HlslSource& source, const IncludeSource& includes, CompileFiles* files, Parse* parse,
              CompileMessages* messages) {
    CompileMessages dropped;
    for (int attempt = 1;; ++attempt) {
        CompileMessages found;
        parseOnce(source, includes, files, parse, &found);
        takeNewMessages(files->early, files->texts, {}, messages, &dropped);
        const CompileMessage* fault = takeNewMessages(found, files->texts, files->edits, messages, &dropped);
        if (parse->parsed || !fault || attempt >= kMaxParses || !addRecoveryEdit(*fault, files->texts, &files->edits))
            break;
    }
    sortByPlace(messages);
    return parse->parsed && !messages->hasError();
}

// The checks on the parsed tree, the link, the SPIR-V and its passes.
bool compileTree(const HlslSource& source, const SourceTexts& texts, Parse& parse, std::vector<uint32_t>* spirv,
                 CompileMessages* messages) {
    PrepassContext& context = parse.context;
    glslang::TShader& shader = *parse.shader;
    if (source.backwardsCompatible) giveWrittenGlobalsCopies(*shader.getIntermediate());
    unrollLoopsAsTheErasCompilerDid(*shader.getIntermediate(), texts, messages);
    checkHlslTree(shader.getIntermediate()->getTreeRoot(), source.entryPoint, source.profile, texts, messages);
    if (messages->hasError()) return false;

    glslang::TProgram program;
    program.addShader(&shader);
    std::optional<ReloadStageTimer> linking(std::in_place, ReloadStage::glslang);
    bool linked = program.link(messagesFor(source));
    linking.reset();
    glslang::TIntermediate* intermediate = program.getIntermediate(EShLangFragment);
    // NOTE: glslang answers a missing entry point with an empty main and a
    // linker warning; here it is the error it is.
    if (linked && intermediate && intermediate->getNumEntryPoints() < 1) {
        messages->error(source.fileName, 1, 1, MessageCode::entryPointNotFound,
                        "'" + source.entryPoint + "': entrypoint not found");
        return false;
    }
    DeclaredGlobals globals;
    if (linked && intermediate && source.profile != ShaderProfile::tx_1_0) {
        refuseMissingSemantics(*intermediate, texts, source.entryPoint, source.fileName, messages);
        refuseUnknownInputSemantics(*intermediate, context, source.fileName,
                                    source.profile == ShaderProfile::ps_2_0 ? "ps_2_0" : "ps_3_0", messages);
        if (messages->hasError()) return false;
    }
    if (linked && intermediate) {
        globals = declaredGlobals(*intermediate, context, source.fileName);
        std::map<std::string, ConstantUse> uses = constantUses(*intermediate, source.entryPoint);
        for (DeclaredGlobal& global : globals.constants)
            if (uses.count(global.name)) global.use = uses[global.name];
    }
    linking.emplace(ReloadStage::glslang);
    bool mapped = linked && intermediate && program.mapIO();
    linking.reset();
    if (!mapped) {
        addGlslangLog(program.getInfoLog(), source.fileName, texts, source.entryPoint, messages);
        if (!messages->hasError()) messages->error(source.fileName, 1, 1, "linking failed");
        return false;
    }
    if (!refuseEndlessLoops(*intermediate, source.fileName, messages)) return false;
    if (!refuseStatementsNestedTooDeep(*intermediate, source.fileName, messages)) return false;
    if (!refuseArraysBeyondTheConstantRegisters(*intermediate, registerLimits(source.profile).floatConstants,
                                                profileName(source.profile), context.globals, source.fileName,
                                                messages))
        return false;
    return spirvOf(*intermediate, source, globals, spirv, messages);
}

bool compileToSpirv(const HlslSource& source, const IncludeSource& includes, const CompileFileNames& names,
                    std::vector<uint32_t>* spirv, CompileMessages* messages, PrepassContext* prepassed) {
    CompileFiles files;
    files.names = &names;
    addAuthorsText(source.fileName, source.text, &files);
    Parse parse;
    if (!parseAll(source, includes, &files, &parse, messages)) {
        applyWarningPragmas(parse.context.warningPragmas, parse.context.parsedPlaces, messages);
        return false;
    }
    *prepassed = parse.context;
    placeTreeAtAuthorsColumns(parse.shader->getIntermediate()->getTreeRoot(), parse.context.parsedPlaces,
                              &parse.expansions);
    bool compiled = compileTree(source, files.texts, parse, spirv, messages);
    nameMacroExpansions(files.texts, parse.expansions, messages);
    // A warning that a pragma makes an error fails the compile.
    bool madeError = applyWarningPragmas(parse.context.warningPragmas, parse.context.parsedPlaces, messages);
    return compiled && !madeError;
}

// What is not glslang's, a pass over the SPIR-V or the translation is the
// text stage and the checks.
HlslCompileResult compileTimed(const HlslSource& source, const IncludeSource& includes, const CompileFileNames& names) {
    ReloadStageTimer timer(ReloadStage::textStage);
    HlslCompileResult result;
    CompileMessages messages;
    std::vector<uint32_t> spirv;
    PrepassContext prepassed;
    if (compileToSpirv(source, includes, names, &spirv, &messages, &prepassed)) {
        std::vector<uint32_t> container = packShaderContainer(source.profile, spirv.data(), spirv.size());
        ShaderContainerView view;
        GlslShader glsl;
        std::string problem, subject;
        // The device translates again at creation; refusing here puts the
        // reason in the compiler's messages, where the author looks, at the
        // declaration it is about.
        if (!readShaderContainer(container.data(), &view) ||
            !translateToGlsl(view, &glsl, &problem, kHighestGlslVersion, &subject)) {
            PrepassDeclaration at{source.fileName};
            if (prepassed.semantics.count(subject)) at = prepassed.semantics[subject];
            else if (prepassed.globals.count(subject)) at = prepassed.globals[subject];
            messages.error(at.file.empty() ? source.fileName : at.file, at.line, at.column,
                           problem.empty() ? "invalid byte code" : problem);
        } else {
            result.ok = true;
            result.container = std::move(container);
        }
    }
    // A failure always says something, whatever glslang's log held.
    if (!result.ok && !messages.hasError()) messages.error(source.fileName, 1, 1, "compile failed");
    names.restoreNames(&messages);
    result.messages = formatCompileMessages(messages);
    return result;
}

}  // namespace

void prepareHlslCompiler() { initialiseGlslangOnce(); }

HlslCompileResult compileHlsl(const HlslSource& source, const IncludeSource& includes) {
    initialiseGlslangOnce();
    auto start = std::chrono::steady_clock::now();
    takeReloadStageTimes();
    CompileFileNames names;
    HlslSource renamed = names.renamed(source);
    HlslCompileResult result = compileTimed(renamed, names.renamed(includes), names);
    result.stageTimes = takeReloadStageTimes();
    result.compileMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

#include "gfx/hlsl/messages_glslang_log.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "gfx/hlsl/messages_type_names.h"

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool isIdentifier(const std::string& word) {
    if (word.empty() || !(std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_')) return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// ---- glslang's log, line by line ---------------------------------------------

struct RawMessage {
    bool warning = false;
    std::string file;
    int line = 0;       // 0: no position
    std::string token;  // what glslang quotes before its text; may be ""
    std::string text;
    int stopColumn = 0;                  // where glslang's parse stopped on that line, 0 when unknown
    std::vector<std::string> recursion;  // "f(f1; calling f(f1;" lines
};

// "file:line: rest" with the file possibly holding colons itself; the line is
// the first ":digits:" run.
bool splitPosition(const std::string& body, std::string* file, int* line, std::string* rest) {
    for (size_t colon = body.find(':'); colon != std::string::npos; colon = body.find(':', colon + 1)) {
        size_t digitsEnd = colon + 1;
        while (digitsEnd < body.size() && std::isdigit(static_cast<unsigned char>(body[digitsEnd]))) ++digitsEnd;
        if (digitsEnd == colon + 1 || digitsEnd >= body.size() || body[digitsEnd] != ':') continue;
        *file = body.substr(0, colon);
        *line = std::atoi(body.c_str() + colon + 1);
        *rest = trimmed(body.substr(digitsEnd + 1));
        return true;
    }
    return false;
}

// glslang's "'token' : text"; the token may itself hold quotes ("''' : ...").
void splitToken(const std::string& rest, std::string* token, std::string* text) {
    size_t spaced = rest.find("' : ");
    if (!rest.empty() && rest[0] == '\'' && spaced != std::string::npos) {
        *token = rest.substr(1, spaced - 1);
        *text = trimmed(rest.substr(spaced + 4));
    } else {
        token->clear();
        *text = trimmed(rest);
    }
}

// glslang's "file(line): error at column C, HLSL parsing failed."
bool parseStopNote(const std::string& text, std::string* file, int* line, int* column) {
    static const std::string marker = "): error at column ";
    size_t at = text.find(marker);
    if (at == std::string::npos) return false;
    size_t open = text.rfind('(', at);
    if (open == std::string::npos) return false;
    *file = text.substr(0, open);
    *line = std::atoi(text.c_str() + open + 1);
    *column = std::atoi(text.c_str() + at + marker.size());
    return true;
}

// glslang's linker, of a function called but never given a body.
const char* const kNoBody = "No function definition (body) found";

std::vector<RawMessage> parseLog(const std::string& log) {
    std::vector<RawMessage> raws;
    std::istringstream lines(log);
    std::string raw;
    bool inRecursion = false;
    while (std::getline(lines, raw)) {
        std::string text = trimmed(raw);
        bool warning = startsWith(text, "WARNING:");
        bool error = startsWith(text, "ERROR:");
        if (!warning && !error) {
            std::string file;
            int line = 0, column = 0;
            if (inRecursion && text.find(" calling ") != std::string::npos) {
                raws.back().recursion.push_back(text);
                continue;
            }
            // glslang names the function on the line after the message.
            if (!raws.empty() && raws.back().token.empty() && !text.empty() &&
                raws.back().text.find(kNoBody) != std::string::npos) {
                raws.back().token = text;
                continue;
            }
            inRecursion = false;
            if (!parseStopNote(text, &file, &line, &column)) continue;
            RawMessage* owner = nullptr;
            bool anyError = false;
            for (RawMessage& message : raws) {
                if (!message.warning && message.file == file && message.line == line) owner = &message;
                anyError = anyError || !message.warning;
            }
            // NOTE: glslang places some errors at "0:0"; the note after one
            // says where the parse stopped.
            if (!owner && !raws.empty() && !raws.back().warning && raws.back().line == 0 &&
                raws.back().recursion.empty()) {
                owner = &raws.back();
                owner->file = file;
                owner->line = line;
            }
            // NOTE: glslang sometimes stops with this note and no error of its
            // own; then it is the only place the fault is named. Beside an
            // error elsewhere (an include's line) it says nothing new.
            if (!owner && anyError) continue;
            if (!owner) {
                raws.push_back(RawMessage{false, file, line, "", "", 0, {}});
                owner = &raws.back();
            }
            if (owner->stopColumn == 0) owner->stopColumn = column;
            continue;
        }
        inRecursion = false;
        RawMessage message;
        message.warning = warning;
        std::string body = trimmed(text.substr(warning ? 8 : 6)), rest;
        if (splitPosition(body, &message.file, &message.line, &rest)) {
            splitToken(rest, &message.token, &message.text);
        } else {
            if (body.find("compilation errors") != std::string::npos ||
                body.find("No code generated") != std::string::npos)
                continue;
            if (body.find("Recursion detected") != std::string::npos) inRecursion = true;
            splitToken(body, &message.token, &message.text);
        }
        raws.push_back(message);
    }
    return raws;
}

// ---- HLSL's words ---------------------------------------------------------------

// The Direct3D 9 intrinsics, for "did you mean".
// clang-format off
const char* const kIntrinsics[] = {
    "abs", "acos", "all", "any", "asin", "atan", "atan2", "ceil", "clamp", "clip", "cos", "cosh",
    "cross", "D3DCOLORtoUBYTE4", "ddx", "ddy", "degrees", "determinant", "distance", "dot", "exp",
    "exp2", "faceforward", "floor", "fmod", "frac", "frexp", "fwidth", "isfinite", "isinf", "isnan",
    "ldexp", "length", "lerp", "lit", "log", "log10", "log2", "max", "min", "modf", "mul", "noise",
    "normalize", "pow", "radians", "reflect", "refract", "round", "rsqrt", "saturate", "sign", "sin",
    "sincos", "sinh", "smoothstep", "sqrt", "step", "tan", "tanh", "tex1D", "tex1Dbias", "tex1Dgrad",
    "tex1Dlod", "tex1Dproj", "tex2D", "tex2Dbias", "tex2Dgrad", "tex2Dlod", "tex2Dproj", "tex3D",
    "tex3Dbias", "tex3Dgrad", "tex3Dlod", "tex3Dproj", "texCUBE", "texCUBEbias", "texCUBEgrad",
    "texCUBElod", "texCUBEproj", "transpose", "trunc"};
// clang-format on

bool isIntrinsic(const std::string& name) {
    for (const char* intrinsic : kIntrinsics)
        if (name == intrinsic) return true;
    return false;
}

// Edits, a swap of neighbours counting as one ("lenght" is one from "length").
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The candidate nearest to a misspelt name, within one edit for a short name
// and two for a longer one; the first of equally near ones wins.
class NearestName {
public:
    explicit NearestName(const std::string& name) : name_(name), allowed_(name.size() < 4 ? 1 : 2) {}
    void consider(const std::string& candidate) {
        size_t distance = editDistance(name_, candidate);
        if (distance <= allowed_ && (best_.empty() || distance < allowed_)) {
            best_ = candidate;
            allowed_ = distance;
        }
    }
    const std::string& best() const { return best_; }

private:
    const std::string& name_;
    size_t allowed_;
    std::string best_;
};

// Names called in the sources: the author's own functions among them.
std::vector<std::string> calledNames(const SourceTexts& sources) {
    std::vector<std::string> names;
    for (const auto& file : sources) {
        SourceView view(sources, file.first);
        for (int line = 1; line <= view.lineCount(); ++line) {
            std::vector<LineToken> tokens = lineTokens(view.line(line));
            for (size_t i = 0; i + 1 < tokens.size(); ++i)
                if (isIdentifier(tokens[i].text) && tokens[i + 1].text == "(" && !isStatementKeyword(tokens[i].text))
                    names.push_back(tokens[i].text);
        }
    }
    return names;
}

// A function defined in the sources: "name (" after a type, at the start of
// a line's tokens or after a type word.
bool isDefinedFunction(const std::string& name, const SourceTexts& sources) {
    for (const auto& file : sources) {
        SourceView view(sources, file.first);
        for (int line = 1; line <= view.lineCount(); ++line) {
            std::vector<LineToken> tokens = lineTokens(view.line(line));
            for (size_t i = 1; i + 1 < tokens.size(); ++i)
                if (tokens[i].text == name && tokens[i + 1].text == "(" && isIdentifier(tokens[i - 1].text) &&
                    !isStatementKeyword(tokens[i - 1].text))
                    return true;
        }
    }
    return false;
}

std::string nearestName(const std::string& name, const SourceTexts& sources) {
    NearestName nearest(name);
    std::vector<std::string> candidates(std::begin(kIntrinsics), std::end(kIntrinsics));
    for (const std::string& called : calledNames(sources))
        if (isDefinedFunction(called, sources)) candidates.push_back(called);
    for (const std::string& candidate : candidates)
        if (candidate != name) nearest.consider(candidate);
    return nearest.best();
}

// The variable or parameter declared in the sources ("float3 name")
// nearest to `name`.
std::string nearestVariable(const std::string& name, const SourceTexts& sources) {
    NearestName nearest(name);
    for (const auto& file : sources) {
        SourceView view(sources, file.first);
        for (int line = 1; line <= view.lineCount(); ++line) {
            std::vector<LineToken> tokens = lineTokens(view.line(line));
            for (size_t i = 1; i < tokens.size(); ++i) {
                const std::string& candidate = tokens[i].text;
                if (!isHlslTypeName(tokens[i - 1].text) || !isIdentifier(candidate) || candidate == name ||
                    isHlslTypeName(candidate) || (i + 1 < tokens.size() && tokens[i + 1].text == "("))
                    continue;
                nearest.consider(candidate);
            }
        }
    }
    return nearest.best();
}

// The member of a struct in the sources nearest to `name`.
std::string nearestMember(const std::string& name, const SourceTexts& sources) {
    static const std::regex body(R"(\bstruct\s+\w+\s*\{([^}]*)\})");
    static const std::regex member(R"((\w+)\s*(\[[^\]]*\]\s*)*(:\s*\w+\s*)?;)");
    NearestName nearest(name);
    for (const auto& file : sources) {
        for (std::sregex_iterator it(file.second.begin(), file.second.end(), body), end; it != end; ++it) {
            std::string members = (*it)[1];
            for (std::sregex_iterator m(members.begin(), members.end(), member); m != std::sregex_iterator(); ++m)
                nearest.consider((*m)[1]);
        }
    }
    return nearest.best();
}

// The arguments of the call whose '(' follows offset `at`; -1 when there is
// no call there.
int argumentCount(const std::string& text, size_t at) {
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at >= text.size() || text[at] != '(') return -1;
    int depth = 0, commas = 0;
    bool any = false;
    for (++at; at < text.size(); ++at) {
        char c = text[at];
        if (c == '(' || c == '[' || c == '{') ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
        else if (c == ')') return any ? commas + 1 : 0;
        else if (c == ',' && depth == 0) ++commas;
        if (!std::isspace(static_cast<unsigned char>(c))) any = true;
    }
    return -1;
}

// ---- Where the fault is ---------------------------------------------------------

struct Place {
    std::string file;
    int line = 1;
    int column = 1;
};

Place placeAt(const RawMessage& raw, const SourceView& view, const std::string& token) {
    Place place{raw.file, raw.line, 1};
    std::string line = view.line(raw.line);
    int column = token.empty() ? 0 : tokenColumn(line, token, raw.stopColumn);
    if (column == 0 && raw.stopColumn > 0) {
        LineToken at;
        column = tokenAt(line, raw.stopColumn, &at) ? at.column : raw.stopColumn;
    }
    if (column == 0) {
        // The first token of the line is where the statement starts.
        std::vector<LineToken> tokens = lineTokens(line);
        column = tokens.empty() ? 1 : tokens[0].column;
    }
    place.column = column;
    return place;
}

struct Brace {
    int line, column, indent;
};

int indentOf(const std::string& line) {
    int indent = 0;
    while (indent < int(line.size()) && (line[indent] == ' ' || line[indent] == '\t')) ++indent;
    return indent;
}

// The '{' that a missing '}' most likely belongs to: the first block whose
// '}' stands less indented than its '{' line (the brace that closed it was
// meant for an outer block), else the innermost block left open. False when
// every block is closed.
bool unclosedBrace(const SourceView& view, Brace* out) {
    std::vector<Brace> open;
    bool misplaced = false;
    Brace first{0, 0, 0};
    bool inComment = false;
    for (int number = 1; number <= view.lineCount(); ++number) {
        std::string line = view.line(number);
        for (size_t at = 0; at < line.size(); ++at) {
            if (inComment) {
                if (line.compare(at, 2, "*/") == 0) inComment = false, ++at;
                continue;
            }
            if (line.compare(at, 2, "//") == 0) break;
            if (line.compare(at, 2, "/*") == 0) {
                inComment = true;
                ++at;
            } else if (line[at] == '{') {
                open.push_back(Brace{number, int(at) + 1, indentOf(view.line(number))});
            } else if (line[at] == '}' && !open.empty()) {
                bool firstOnLine = int(at) == indentOf(line);
                if (firstOnLine && int(at) < open.back().indent && !misplaced) {
                    misplaced = true;
                    first = open.back();
                }
                open.pop_back();
            }
        }
    }
    if (open.empty()) return false;
    *out = misplaced ? first : open.back();
    return true;
}

// Whether line `number` is a preprocessor directive's, or one that a '\'
// continues it on.
bool inDirective(const SourceView& view, int number) {
    int first = number;
    while (first > 1) {
        std::string previous = view.line(first - 1);
        while (!previous.empty() && (previous.back() == '\r' || previous.back() == ' ' || previous.back() == '\t'))
            previous.pop_back();
        if (previous.empty() || previous.back() != '\\') break;
        --first;
    }
    std::vector<LineToken> tokens = lineTokens(view.line(first));
    return !tokens.empty() && tokens.front().text == "#";
}

// The token before (line, column), on that line or an earlier one. None
// beyond a directive: what came before in the compile is what the
// preprocessor made of it (an included file, the group an #if took), not
// the directive's own words.
bool tokenBefore(const SourceView& view, int line, int column, LineToken* out, int* outLine) {
    for (int number = line; number >= 1; --number) {
        if (inDirective(view, number)) return false;
        std::vector<LineToken> tokens = lineTokens(view.line(number));
        for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
            if (number == line && it->column >= column) continue;
            *out = *it;
            *outLine = number;
            return true;
        }
    }
    return false;
}

bool pastTheEnd(const RawMessage& raw, const SourceView& view) {
    if (!view.known()) return false;
    if (raw.line > view.lineCount()) return true;
    for (int number = raw.line; number <= view.lineCount(); ++number) {
        std::vector<LineToken> tokens = lineTokens(view.line(number));
        int from = number == raw.line ? raw.stopColumn : 0;
        for (const LineToken& token : tokens)
            if (token.column + int(token.text.size()) > from) return false;
    }
    return true;
}

// ---- One message ----------------------------------------------------------------

class Translator {
public:
    Translator(const std::string& fallbackFile, const SourceTexts& sources, const std::string& entryPoint,
               CompileMessages* messages)
        : fallbackFile_(fallbackFile), sources_(sources), entryPoint_(entryPoint), messages_(messages) {}

    void add(const RawMessage& raw) {
        if (!raw.recursion.empty()) return recursion(raw);
        if (raw.text.find(kNoBody) != std::string::npos) return missingBody(raw);
        if (raw.line == 0) {
            std::string text = raw.token.empty() ? raw.text : "'" + raw.token + "': " + raw.text;
            return put(Place{fallbackFile_, 1, 1}, raw.warning, MessageCode::tovu, text);
        }
        SourceView view(sources_, raw.file);
        for (const MessageRule& rule : rules()) {
            if (!matches(rule, raw)) continue;
            if (rule.special) return (this->*rule.special)(raw, view);
            return put(placeOf(rule, raw, view), raw.warning, rule.code, wordsOf(rule, raw));
        }
        std::string words = raw.token.empty() ? raw.text : "'" + raw.token + "': " + raw.text;
        put(placeAt(raw, view, raw.token), raw.warning, MessageCode::tovu, withHlslTypeNames(words, sources_));
    }

private:
    using Special = void (Translator::*)(const RawMessage&, const SourceView&);

    // One of glslang's messages and what it becomes: picked by the token it
    // is about (any when null; a trailing '*' takes every token that begins
    // so) and its text, then either a message of the era's code, placed and
    // worded by the rule (%token% and %text% stand for glslang's), or a
    // special case. The first rule that matches wins.
    struct MessageRule {
        const char* token;
        enum { any, equal, holding, startingWith } how;
        const char* text;
        const char* alsoHolding;
        Special special = nullptr;
        MessageCode code = MessageCode::tovu;
        enum { atToken, atStatementStart, atLastOperator, atConstructorType, atBraceBefore } place = atToken;
        const char* at = nullptr;  // the word placed at with atToken, glslang's token when null
        const char* words = "";
    };

    static const std::vector<MessageRule>& rules() {
        using R = MessageRule;
        using C = MessageCode;
        static const std::vector<MessageRule> table = {
            {nullptr, R::equal, "unknown variable", nullptr, &Translator::unknownName},
            {"__BI_*", R::any, "", nullptr, &Translator::unknownMethod},
            {nullptr, R::startingWith, "expected: ", " arguments", &Translator::argumentCountOfCall},
            {nullptr, R::holding, "\"$Global\" (can't modify a uniform)", nullptr, nullptr, C::constObject,
             R::atStatementStart, nullptr,
             "global variables are implicitly constant, enable compatibility mode to allow modification"},
            {nullptr, R::holding, "l-value required (can't modify a const)", nullptr, nullptr, C::constObject,
             R::atStatementStart, nullptr, "l-value specifies const object"},
            {"return", R::equal, "void function cannot return a value", nullptr, nullptr, C::voidReturnsAValue,
             R::atToken, nullptr, "void functions cannot return a value"},
            {"return", R::startingWith, "type does not match", nullptr, nullptr, C::cannotConvert, R::atToken, nullptr,
             "cannot implicitly convert the returned value to the function's return type"},
            {"constructor", R::equal, "can't convert", nullptr, &Translator::constructorArgument},
            {nullptr, R::equal, "no such field in structure", nullptr, &Translator::noSuchMember},
            {"constructor", R::holding, "not enough data", nullptr, nullptr, C::constructorArguments,
             R::atConstructorType, nullptr, "incorrect number of arguments to numeric-type constructor"},
            {"constructor", R::holding, "too many arguments", nullptr, nullptr, C::constructorArguments,
             R::atConstructorType, nullptr, "incorrect number of arguments to numeric-type constructor"},
            {nullptr, R::equal, "Could not perform requested binary operation", nullptr, nullptr, C::typeMismatch,
             R::atLastOperator, nullptr, "type mismatch: no operation between these operands' types"},
            {nullptr, R::equal, "no matching overloaded function found", nullptr, &Translator::noMatchingFunction},
            {nullptr, R::equal, "ambiguous best function under implicit type conversion", nullptr, nullptr,
             C::ambiguousCall, R::atToken, nullptr, "'%token%': ambiguous function call"},
            {nullptr, R::equal, "redefinition", nullptr, nullptr, C::redefinition, R::atToken, nullptr,
             "redefinition of '%token%'"},
            // The era's compiler's codes and words for these, as public
            // tests record its output.
            {nullptr, R::equal, "redefinition struct", nullptr, nullptr, C::redefinition, R::atToken, nullptr,
             "redefinition of '%token%'"},
            {nullptr, R::equal, "function already has a body", nullptr, nullptr, C::redefinition, R::atToken, nullptr,
             "redefinition of '%token%'"},
            {nullptr, R::equal, "function name is redeclaration of existing name", nullptr, nullptr, C::redefinition,
             R::atToken, nullptr, "redefinition of '%token%'"},
            {nullptr, R::equal, "array size must be a positive integer", nullptr, nullptr, C::arrayDimension,
             R::atToken, nullptr, "array dimension must be between 1 and 65536"},
            {nullptr, R::equal, "array size must be at most 65536", nullptr, nullptr, C::arrayDimension, R::atToken,
             nullptr, "array dimension must be between 1 and 65536"},
            {nullptr, R::equal, "array size must be a constant integer expression", nullptr, nullptr,
             C::literalArrayDimension, R::atToken, nullptr, "array dimensions must be literal scalar expressions"},
            {nullptr, R::holding, "left of '[' is not of type array, matrix, or vector", nullptr, nullptr,
             C::notIndexable, R::atToken, nullptr,
             "array, matrix, vector, or indexable object type expected in index expression"},
            {nullptr, R::holding, "component out of range", nullptr, nullptr, C::invalidSubscript, R::atToken, nullptr,
             "invalid subscript '%token%'"},
            {nullptr, R::equal, "missing initial value", nullptr, nullptr, C::missingInitialValue, R::atToken, nullptr,
             "'%token%': missing initial value"},
            {nullptr, R::equal, "can't use loop and unroll attributes together", nullptr, nullptr, C::loopAndUnroll,
             R::atToken, nullptr, "can't use loop and unroll attributes together"},
            {nullptr, R::equal, "initial value must be a literal expression", nullptr, nullptr, C::literalInitialValue,
             R::atToken, nullptr, "'%token%': initial value must be a literal expression"},
            // Letters out of range, of two sets, of no set, too many of
            // them, a matrix subscript of no form: one code in the era's
            // compiler, as public test annotations record (xgba, _m00_11).
            {nullptr, R::holding, "swizzle", "out of range", nullptr, C::invalidSubscript, R::atToken, nullptr,
             "invalid subscript '%token%'"},
            {nullptr, R::holding, "vector swizzle", nullptr, nullptr, C::invalidSubscript, R::atToken, nullptr,
             "invalid subscript '%token%'"},
            {nullptr, R::equal, "unknown swizzle selection", nullptr, nullptr, C::invalidSubscript, R::atToken, nullptr,
             "invalid subscript '%token%'"},
            {nullptr, R::holding, "matrix component swizzle", nullptr, nullptr, C::invalidSubscript, R::atToken,
             nullptr, "invalid subscript '%token%'"},
            {nullptr, R::holding, "array index out of range", nullptr, nullptr, C::indexOutOfBounds, R::atToken,
             nullptr, "array index out of bounds"},
            {nullptr, R::startingWith, "cannot convert input argument, argument ", nullptr, &Translator::argument},
            {"initializer list", R::holding, "values in the initializer list", nullptr, nullptr, C::cannotConvert,
             R::atBraceBefore, nullptr, "initializer does not match type: %text%"},
            {"loop or switch", R::equal, "Expected", nullptr, &Translator::outsideALoop},
            {nullptr, R::holding, "cannot convert", nullptr, &Translator::conversion},
            {nullptr, R::startingWith, "function does not return a value", nullptr, &Translator::missingReturn},
            {"#include", R::any, "", nullptr, &Translator::include},
            {"<bad token>", R::any, "", nullptr, nullptr, C::syntaxError, R::atToken, "",
             "syntax error: a character that is not HLSL"},
            {"comment", R::equal, "End of input in comment", nullptr, &Translator::unclosedComment},
            {nullptr, R::equal, "Expected", nullptr, &Translator::syntaxError},
            {nullptr, R::equal, "", nullptr, &Translator::syntaxError},
            {nullptr, R::equal, "mul() matrix size mismatch", nullptr, nullptr, C::tovu, R::atToken, "mul",
             "mul(): the sizes of its arguments do not match"},
            // A preprocessor directive: "#error: text".
            {"#*", R::any, "", nullptr, nullptr, C::tovu, R::atToken, "", "%token%: %text%"},
        };
        return table;
    }

    static bool matches(const MessageRule& rule, const RawMessage& raw) {
        if (rule.token) {
            std::string token = rule.token;
            bool prefix = !token.empty() && token.back() == '*';
            if (prefix ? !startsWith(raw.token, token.substr(0, token.size() - 1).c_str()) : raw.token != token)
                return false;
        }
        if (rule.alsoHolding && raw.text.find(rule.alsoHolding) == std::string::npos) return false;
        switch (rule.how) {
        case MessageRule::any: return true;
        case MessageRule::equal: return raw.text == rule.text;
        case MessageRule::holding: return raw.text.find(rule.text) != std::string::npos;
        case MessageRule::startingWith: return startsWith(raw.text, rule.text);
        }
        return false;
    }

    Place placeOf(const MessageRule& rule, const RawMessage& raw, const SourceView& view) {
        switch (rule.place) {
        case MessageRule::atToken: return placeAt(raw, view, rule.at ? rule.at : raw.token);
        case MessageRule::atStatementStart: return statementStart(raw, view);
        case MessageRule::atLastOperator: return operatorPlace(raw, view);
        case MessageRule::atConstructorType: return constructorPlace(raw, view);
        case MessageRule::atBraceBefore: return braceBefore(raw, view);
        }
        return placeAt(raw, view, raw.token);
    }

    static std::string wordsOf(const MessageRule& rule, const RawMessage& raw) {
        std::string words = rule.words;
        for (auto [name, value] : {std::pair<const char*, const std::string&>{"%token%", raw.token},
                                   std::pair<const char*, const std::string&>{"%text%", raw.text}}) {
            size_t at = words.find(name);
            if (at != std::string::npos) words.replace(at, std::strlen(name), value);
        }
        return words;
    }

    // glslang's name of a method it does not know.
    void unknownMethod(const RawMessage& raw, const SourceView& view) {
        std::string method = raw.token.substr(5);
        put(placeAt(raw, view, method), raw.warning, MessageCode::invalidSubscript,
            "invalid subscript '" + method + "'");
    }

    // "expected: NAME arguments": a call of NAME with a wrong count.
    void argumentCountOfCall(const RawMessage& raw, const SourceView& view) {
        RawMessage call = raw;
        call.token = raw.text.substr(10, raw.text.size() - 20);
        noMatchingFunction(call, view);
    }

    void constructorArgument(const RawMessage& raw, const SourceView& view) {
        Place place = constructorPlace(raw, view);
        LineToken type;
        tokenAt(view.line(place.line), place.column, &type);
        put(place, raw.warning, MessageCode::cannotConvert,
            "'" + type.text + "': cannot implicitly convert an argument of the constructor");
    }

    void noSuchMember(const RawMessage& raw, const SourceView& view) {
        std::string nearest = nearestMember(raw.token, sources_);
        put(placeAt(raw, view, raw.token), raw.warning, MessageCode::invalidSubscript,
            "invalid subscript '" + raw.token + "'" + (nearest.empty() ? "" : "; did you mean '" + nearest + "'?"));
    }

    void outsideALoop(const RawMessage& raw, const SourceView& view) {
        Place place = placeAt(raw, view, "break");
        std::string word = view.line(place.line).compare(place.column - 1, 5, "break") == 0 ? "break" : "continue";
        if (word == "continue") place = placeAt(raw, view, "continue");
        put(place, raw.warning, MessageCode::syntaxError,
            "syntax error: '" + word + "' outside a loop" + (word == "break" ? " or switch" : ""));
    }

    void conversion(const RawMessage& raw, const SourceView& view) {
        put(placeAt(raw, view, raw.token), raw.warning, MessageCode::cannotConvert, conversionText(raw.text));
    }

    void missingReturn(const RawMessage& raw, const SourceView& view) {
        std::string name = trimmed(raw.text.substr(raw.text.find(':') + 1));
        if (!name.empty() && name[0] == '@') name = name.substr(1);
        put(placeAt(raw, view, name), raw.warning, MessageCode::missingReturn,
            "'" + name + "': function must return a value");
    }

    void put(const Place& place, bool warning, MessageCode code, const std::string& text) {
        if (warning) messages_->warning(place.file, place.line, place.column, code, text);
        else messages_->error(place.file, place.line, place.column, code, text);
    }

    // A name in a type's place ("float5 x") is an unrecognized identifier,
    // as the era's compiler called it; elsewhere an undeclared one.
    void unknownName(const RawMessage& raw, const SourceView& view) {
        Place place = placeAt(raw, view, raw.token);
        std::vector<LineToken> tokens = lineTokens(view.line(place.line));
        for (size_t i = 0; i + 1 < tokens.size(); ++i) {
            if (tokens[i].column == place.column && isIdentifier(tokens[i + 1].text) && tokens[i + 1].text != "in")
                return put(place, raw.warning, MessageCode::syntaxError, "unrecognized identifier '" + raw.token + "'");
        }
        std::string text = "undeclared identifier '" + raw.token + "'";
        std::string nearest = nearestVariable(raw.token, sources_);
        if (!nearest.empty()) text += "; did you mean '" + nearest + "'?";
        put(place, raw.warning, MessageCode::undeclaredIdentifier, text);
    }

    // The first token of the statement where glslang stopped.
    Place statementStart(const RawMessage& raw, const SourceView& view) {
        Place place = placeAt(raw, view, "");
        std::vector<LineToken> tokens = lineTokens(view.line(place.line));
        int start = tokens.empty() ? 1 : tokens[0].column;
        for (size_t i = 0; i < tokens.size() && tokens[i].column < place.column; ++i)
            if ((tokens[i].text == ";" || tokens[i].text == "{" || tokens[i].text == "}") && i + 1 < tokens.size())
                start = tokens[i + 1].column;
        place.column = start;
        return place;
    }

    // glslang counts arguments from 0; an author from 1.
    void argument(const RawMessage& raw, const SourceView& view) {
        int index = std::atoi(raw.text.c_str() + std::strlen("cannot convert input argument, argument "));
        Place place = placeAt(raw, view, "");
        std::string name;
        std::vector<LineToken> tokens = lineTokens(view.line(place.line));
        for (size_t i = 0; i + 1 < tokens.size() && tokens[i].column < place.column; ++i) {
            if (isIdentifier(tokens[i].text) && tokens[i + 1].text == "(" && !isHlslTypeName(tokens[i].text)) {
                name = tokens[i].text;
                place.column = tokens[i].column;
            }
        }
        std::string text =
            "cannot implicitly convert argument " + std::to_string(index + 1) + " to its parameter's type";
        put(place, raw.warning, MessageCode::cannotConvert, name.empty() ? text : "'" + name + "': " + text);
    }

    // The last '{' before where glslang stopped.
    Place braceBefore(const RawMessage& raw, const SourceView& view) {
        Place place = placeAt(raw, view, "");
        for (const LineToken& token : lineTokens(view.line(place.line)))
            if (token.column < place.column && token.text == "{") place.column = token.column;
        return place;
    }

    // The last binary operator before where glslang stopped.
    Place operatorPlace(const RawMessage& raw, const SourceView& view) {
        static const std::set<std::string> operators = {
            "+", "-", "*", "/", "%", "<", ">", "<=", ">=", "==", "!=", "&&", "||", "&", "|", "^"};
        Place place = placeAt(raw, view, "");
        for (const LineToken& token : lineTokens(view.line(place.line)))
            if (token.column < place.column && operators.count(token.text)) place.column = token.column;
        return place;
    }

    // The type of the constructor call where glslang stopped: the last
    // "type(" before it.
    Place constructorPlace(const RawMessage& raw, const SourceView& view) {
        Place place = placeAt(raw, view, "");
        std::vector<LineToken> tokens = lineTokens(view.line(place.line));
        for (size_t i = 0; i + 1 < tokens.size() && tokens[i].column <= place.column; ++i)
            if (isHlslTypeName(tokens[i].text) && tokens[i + 1].text == "(") place.column = tokens[i].column;
        return place;
    }

    std::string conversionText(const std::string& text) {
        static const std::regex from(R"(cannot convert from '([^']*)' to '([^']*)')");
        std::smatch match;
        if (!std::regex_search(text, match, from)) return withHlslTypeNames(text, sources_);
        std::string a = hlslType(match[1], sources_), b = hlslType(match[2], sources_);
        if (a.empty() || b.empty()) return withHlslTypeNames(text, sources_);
        return "cannot implicitly convert from '" + a + "' to '" + b + "'";
    }

    void noMatchingFunction(const RawMessage& raw, const SourceView& view) {
        const std::string& name = raw.token;
        Place place = placeAt(raw, view, name);
        size_t at = view.offset(place.line, place.column);
        int count = at == std::string::npos ? -1 : argumentCount(view.text(), at);
        bool intrinsic = isIntrinsic(name);
        // A function is known from its first declaration on: a call before
        // it names nothing yet, as the era's compiler said (X3004).
        Place first;
        if (!intrinsic && firstDeclaration(name, &first) && first.file == place.file &&
            std::tie(first.line, first.column) > std::tie(place.line, place.column))
            return put(place, raw.warning, MessageCode::undeclaredIdentifier,
                       "undeclared identifier '" + name + "': it is declared after this use (line " +
                           std::to_string(first.line) + ")");
        if (intrinsic || isDefinedFunction(name, sources_)) {
            std::string what = intrinsic ? " intrinsic function" : " function";
            std::string text = count < 0 ? "'" + name + "': no matching" + what
                                         : "'" + name + "': no matching " + std::to_string(count) + " parameter" + what;
            return put(place, raw.warning, MessageCode::noMatchingFunction, text);
        }
        std::string text = "undeclared identifier '" + name + "'";
        std::string nearest = nearestName(name, sources_);
        if (!nearest.empty()) text += "; did you mean '" + nearest + "'?";
        put(place, raw.warning, MessageCode::undeclaredIdentifier, text);
    }

    // glslang: "Could not process include directive for header name: x.fxh",
    // or the includer's own refusal followed by " for header name: x.fxh".
    void include(const RawMessage& raw, const SourceView& view) {
        static const std::string marker = " for header name: ";
        size_t at = raw.text.find(marker);
        std::string line = view.line(raw.line);
        size_t quote = line.find_first_of("\"<");
        Place place{raw.file, raw.line, quote == std::string::npos ? 1 : int(quote) + 1};
        if (at == std::string::npos) return put(place, raw.warning, MessageCode::tovu, "#include: " + raw.text);
        std::string name = raw.text.substr(at + marker.size());
        if (raw.text.find("Could not process include directive") == 0)
            return put(place, raw.warning, MessageCode::failedToOpenFile, "failed to open source file: '" + name + "'");
        std::string why = raw.text.substr(0, at);
        if (startsWith(why, "Include refused")) why = "refused" + why.substr(15);
        put(place, raw.warning, MessageCode::tovu, "#include '" + name + "' " + why);
    }

    // At the '/*' that is never closed.
    void unclosedComment(const RawMessage& raw, const SourceView& view) {
        const std::string& text = view.text();
        size_t open = text.rfind("/*");
        Place place{raw.file, std::max(1, view.lineCount()), 1};
        if (open != std::string::npos && text.find("*/", open + 2) == std::string::npos)
            view.position(open, &place.line, &place.column);
        put(place, false, MessageCode::syntaxError, "syntax error: unexpected end of file in a comment");
    }

    void syntaxError(const RawMessage& raw, const SourceView& view) {
        Brace brace;
        if (pastTheEnd(raw, view)) {
            if (unclosedBrace(view, &brace))
                return put(Place{raw.file, brace.line, brace.column}, false, MessageCode::syntaxError,
                           "syntax error: unexpected end of file; the '{' of line " + std::to_string(brace.line) +
                               " is never closed");
            int last = std::max(1, view.lineCount());
            return put(Place{raw.file, last, 1}, false, MessageCode::syntaxError,
                       "syntax error: unexpected end of file");
        }
        LineToken unexpected;
        std::string line = view.line(raw.line);
        std::string text = "syntax error";
        Place place{raw.file, raw.line, raw.stopColumn > 0 ? raw.stopColumn : 1};
        if (raw.stopColumn > 0 && tokenAt(line, raw.stopColumn, &unexpected)) {
            place.column = unexpected.column;
            unsigned char first = static_cast<unsigned char>(unexpected.text[0]);
            if (first < 0x20 || first >= 0x7F)
                return put(place, raw.warning, MessageCode::syntaxError, "syntax error: a character that is not HLSL");
            text += ": unexpected token '" + unexpected.text + "'";
        }
        if (!raw.token.empty() && raw.text == "Expected") {
            bool punctuation = raw.token.size() <= 2 && !isIdentifier(raw.token);
            text += punctuation ? "; expected '" + raw.token + "'" : "; expected " + raw.token;
            // Where the ';' is missing at the end of an earlier line, that
            // line is named too: the message stands at the next statement.
            LineToken before;
            int beforeLine = raw.line;
            if (raw.token == ";" && tokenBefore(view, raw.line, place.column, &before, &beforeLine) &&
                beforeLine < raw.line)
                text += " after '" + before.text + "' (line " + std::to_string(beforeLine) + ")";
        }
        put(place, raw.warning, MessageCode::syntaxError, text);
    }

    // glslang: "Recursion detected:" and "f(f1; calling g(f1;" for each call
    // that closes a cycle.
    void recursion(const RawMessage& raw) {
        for (const std::string& call : raw.recursion) {
            size_t calling = call.find(" calling ");
            std::string caller = functionName(call.substr(0, calling));
            std::string callee = functionName(call.substr(calling + 9));
            Place definition, site;
            bool defined = findDefinition(caller, &definition);
            if (defined) findCall(definition, callee, &site);
            else site = Place{fallbackFile_, 1, 1};
            std::string text = "'" + caller + "': recursive functions not allowed: '" + caller + "' (line " +
                               std::to_string(definition.line) + ") calls " +
                               (caller == callee ? std::string("itself") : "'" + callee + "', which leads back to it");
            put(site, false, MessageCode::recursion, text);
        }
    }

    static std::string functionName(const std::string& mangled) {
        std::string name = trimmed(mangled);
        size_t paren = name.find('(');
        return paren == std::string::npos ? name : name.substr(0, paren);
    }

    bool findFunction(const std::string& name, bool body, Place* out) {
        for (const FunctionName& function : functionNames(sources_)) {
            if (function.name == name && function.body == body) {
                *out = Place{function.file, function.line, function.column};
                return true;
            }
        }
        return false;
    }

    bool findDefinition(const std::string& name, Place* out) { return findFunction(name, true, out); }

    // Where `name` is first declared or defined.
    bool firstDeclaration(const std::string& name, Place* out) {
        for (const FunctionName& function : functionNames(sources_)) {
            if (function.name != name) continue;
            *out = Place{function.file, function.line, function.column};
            return true;
        }
        return false;
    }

    // The first call of `name`: where it is named and not declared.
    bool findFirstCall(const std::string& name, Place* out) {
        std::vector<FunctionName> functions = functionNames(sources_);
        for (const auto& file : sources_) {
            SourceView view(sources_, file.first);
            for (int line = 1; line <= view.lineCount(); ++line) {
                for (const LineToken& token : lineTokens(view.line(line))) {
                    if (token.text != name) continue;
                    bool declaration = false;
                    for (const FunctionName& function : functions)
                        declaration = declaration || (function.file == file.first && function.line == line &&
                                                      function.column == token.column);
                    if (declaration || argumentCount(view.text(), view.offset(line, token.column)) < 0) continue;
                    *out = Place{file.first, line, token.column};
                    return true;
                }
            }
        }
        return false;
    }

    // The body that a place is in: the last one begun before it.
    bool enclosingFunction(const Place& at, FunctionName* out) {
        bool found = false;
        for (const FunctionName& function : functionNames(sources_)) {
            if (!function.body || function.file != at.file || function.line > at.line ||
                (function.line == at.line && function.column > at.column))
                continue;
            *out = function;
            found = true;
        }
        return found;
    }

    // The linker's word for a call of a function that has no body: at the
    // first call. glslang links a call of the entry point made before the
    // entry's body to its declaration, not to the body: that is recursion.
    void missingBody(const RawMessage& raw) {
        std::string name = functionName(raw.token);
        if (!name.empty() && name[0] == '@') name = name.substr(1);
        Place call{fallbackFile_, 1, 1}, body, declared;
        findFirstCall(name, &call);
        bool hasBody = findDefinition(name, &body);
        FunctionName caller;
        if (name == entryPoint_ && hasBody && enclosingFunction(call, &caller) && caller.name != name)
            return put(call, false, MessageCode::recursion,
                       "'" + caller.name + "': recursive functions not allowed: '" + caller.name + "' (line " +
                           std::to_string(caller.line) + ") calls '" + name + "', which leads back to it");
        std::string text = "'" + name + "': the function is declared";
        if (findFunction(name, false, &declared)) text += " (line " + std::to_string(declared.line) + ")";
        text += hasBody ? " with parameters that its body (line " + std::to_string(body.line) + ") does not take"
                        : " but never defined";
        put(call, false, MessageCode::tovu, text);
    }

    // The first call of `callee` after the definition's name; the definition
    // itself when none is found.
    void findCall(const Place& definition, const std::string& callee, Place* out) {
        *out = definition;
        SourceView view(sources_, definition.file);
        for (int line = definition.line; line <= view.lineCount(); ++line) {
            std::vector<LineToken> tokens = lineTokens(view.line(line));
            for (size_t i = 0; i + 1 < tokens.size(); ++i) {
                if (line == definition.line && tokens[i].column <= definition.column) continue;
                if (tokens[i].text == callee && tokens[i + 1].text == "(") {
                    *out = Place{definition.file, line, tokens[i].column};
                    return;
                }
            }
        }
    }

    const std::string& fallbackFile_;
    const SourceTexts& sources_;
    const std::string& entryPoint_;
    CompileMessages* messages_;
};

}  // namespace

void addGlslangLog(const std::string& log, const std::string& fallbackFile, const SourceTexts& sources,
                   const std::string& entryPoint, CompileMessages* messages, const AuthorColumn& authorColumn) {
    Translator translator(fallbackFile, sources, entryPoint, messages);
    for (RawMessage& raw : parseLog(log)) {
        if (authorColumn && raw.stopColumn > 0) raw.stopColumn = authorColumn(raw.file, raw.line, raw.stopColumn);
        translator.add(raw);
    }
}

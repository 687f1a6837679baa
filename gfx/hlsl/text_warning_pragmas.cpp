#include "gfx/hlsl/text_warning_pragmas.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <set>

namespace {

// The words of a directive: names, numbers and single punctuation.
std::vector<std::string> directiveWords(const std::string& text, size_t begin, size_t end) {
    std::vector<std::string> words;
    for (size_t at = begin; at < end;) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        if (std::isspace(c)) {
            ++at;
            continue;
        }
        size_t start = at++;
        if (std::isalnum(c) || c == '_')
            while (at < end && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
        words.push_back(text.substr(start, at - start));
    }
    return words;
}

bool stateOf(std::string specifier, WarningState* state) {
    std::transform(specifier.begin(), specifier.end(), specifier.begin(), ::tolower);
    if (specifier == "disable") *state = WarningState::disabled;
    else if (specifier == "once") *state = WarningState::once;
    else if (specifier == "error") *state = WarningState::error;
    else if (specifier == "default" || (specifier.size() == 1 && specifier[0] >= '1' && specifier[0] <= '4'))
        *state = WarningState::shown;
    else return false;
    return true;
}

// "( disable : 3206 3205 ; once : 3571 )" from words[3] on.
std::vector<std::pair<int, WarningState>> changesOf(const std::vector<std::string>& words, bool inFunction) {
    std::vector<std::pair<int, WarningState>> changes;
    WarningState state = WarningState::shown;
    bool specified = false;
    for (size_t i = 4; i < words.size() && words[i] != ")"; ++i) {
        const std::string& word = words[i];
        if (word == ";") {
            specified = false;
        } else if (!specified && i + 1 < words.size() && words[i + 1] == ":") {
            specified = stateOf(word, &state);
            ++i;
        } else if (specified && std::isdigit(static_cast<unsigned char>(word[0]))) {
            int number = std::atoi(word.c_str());
            if (number < 1000) number += 4000;
            if (!(inFunction && number > 4699)) changes.emplace_back(number, state);
        }
    }
    return changes;
}

}  // namespace

WarningPragmas takeWarningPragmas(Source& source) {
    WarningPragmas pragmas;
    const std::string& text = source.text();
    size_t token = 0;
    int depth = 0;
    for (const Directive& directive : source.directives()) {
        std::vector<std::string> words = directiveWords(text, directive.begin, directive.end);
        if (words.size() < 4 || words[0] != "#" || words[1] != "pragma" || words[2] != "warning" || words[3] != "(")
            continue;
        // Braces before the pragma: inside a function's body or not.
        for (; token < source.size() && source.token(token).begin < directive.begin; ++token)
            depth += source.is(token, "{") ? 1 : source.is(token, "}") ? -1 : 0;
        int line = int(std::count(text.begin(), text.begin() + directive.begin, '\n')) + 1;
        pragmas.push_back(WarningPragma{line, changesOf(words, depth > 0)});
        source.blankText(directive.begin, directive.end);
    }
    return pragmas;
}

bool applyWarningPragmas(const WarningPragmas& pragmas, const ParsedPlaces& places, CompileMessages* messages) {
    if (pragmas.empty()) return false;
    bool madeError = false;
    std::set<int> given;  // the numbers of the warnings given once so far
    std::vector<CompileMessage> kept;
    for (CompileMessage& message : messages->items) {
        if (!message.warning) {
            kept.push_back(std::move(message));
            continue;
        }
        // A place the text does not hold (a whole file's) is at its end.
        int line = places.textLine(message.file, message.line);
        if (line == 0) line = INT_MAX;
        const int number = int(message.code);
        WarningState state = WarningState::shown;
        for (const WarningPragma& pragma : pragmas) {
            if (pragma.line >= line) break;
            for (const auto& change : pragma.changes)
                if (change.first == number) state = change.second;
        }
        if (state == WarningState::disabled || (state == WarningState::once && !given.insert(number).second)) continue;
        if (state == WarningState::error) message.warning = false, madeError = true;
        kept.push_back(std::move(message));
    }
    messages->items = std::move(kept);
    return madeError;
}

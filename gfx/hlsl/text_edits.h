// The preprocessed text of one compile as tokens, each with its place in
// the author's files, and edits to it that keep every line where it was, so
// that messages about the edited text point at the author's own lines. The
// pre-pass and its rewrites work on this.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gfx/hlsl/text_places.h"

enum class TokenKind { identifier, number, punctuation, string };

struct Token {
    TokenKind kind;
    size_t begin, end;
};

// A line of the text that starts with '#' (after the preprocessor: #line and
// #pragma), its line end excluded.
struct Directive {
    size_t begin, end;
};

// Comments, whitespace and directives fall between tokens; an unterminated
// comment simply ends the tokens, and glslang reports it.
std::vector<Token> tokenize(const std::string& text, std::vector<Directive>* directives = nullptr);

struct Edit {
    size_t begin, end;
    std::string replacement;
};

struct TextPosition {
    int line, column;  // from 1
};

class Source {
public:
    // `file` names the text up to its first #line that names another.
    Source(const std::string& text, const std::string& file);

    const std::string& text() const { return text_; }
    size_t size() const { return tokens_.size(); }
    std::string word(size_t i) const;
    bool is(size_t i, const char* word) const;
    // The first byte of token i, '\0' past the last.
    char first(size_t i) const { return i < tokens_.size() ? text_[tokens_[i].begin] : '\0'; }
    bool isIdentifier(size_t i) const { return i < tokens_.size() && tokens_[i].kind == TokenKind::identifier; }
    const Token& token(size_t i) const { return tokens_[i]; }
    // Where token i starts in the text (the end of the text past the last).
    TextPosition position(size_t i) const;
    // Where the author wrote token i: the #line directives of the
    // preprocessor's output name each included file and its lines.
    TextPlace place(size_t i) const;
    const std::vector<Directive>& directives() const { return directives_; }

    // The token after the one that closes the bracket opened at i.
    size_t skipBracket(size_t i, const char* open, const char* close) const;

    void blank(size_t first, size_t last);     // tokens first..last-1, newlines kept
    void blankText(size_t begin, size_t end);  // bytes of the text, newlines kept
    void replace(size_t i, const std::string& replacement);
    void insertAfter(size_t i, const std::string& text);
    void insertBefore(size_t i, const std::string& text);

    // The text with every edit made; an edit inside a blanked range is dropped.
    std::string apply();

private:
    const std::string& text_;
    std::vector<Directive> directives_;
    std::vector<Token> tokens_;
    std::vector<Edit> edits_;
    TextPlaces places_;
    mutable std::vector<size_t> lineStarts_;
};

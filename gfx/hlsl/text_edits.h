// The text of one HLSL file as tokens, and edits to it that keep every line
// where it was, so that messages about the edited text point at the
// author's own lines. The pre-pass and its rewrites work on this.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class TokenKind { identifier, number, punctuation, string };

struct Token {
    TokenKind kind;
    size_t begin, end;
};

// Comments, whitespace and preprocessor lines fall between tokens; an
// unterminated comment simply ends the tokens, and glslang reports it.
std::vector<Token> tokenize(const std::string& text);

struct Edit {
    size_t begin, end;
    std::string replacement;
};

struct TextPosition {
    int line, column;  // from 1
};

class Source {
public:
    explicit Source(const std::string& text) : text_(text), tokens_(tokenize(text)) {}

    const std::string& text() const { return text_; }
    size_t size() const { return tokens_.size(); }
    std::string word(size_t i) const;
    bool is(size_t i, const char* word) const;
    bool isIdentifier(size_t i) const { return i < tokens_.size() && tokens_[i].kind == TokenKind::identifier; }
    const Token& token(size_t i) const { return tokens_[i]; }
    // Where token i starts in the text (the end of the text past the last).
    TextPosition position(size_t i) const;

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
    std::vector<Token> tokens_;
    std::vector<Edit> edits_;
    mutable std::vector<size_t> lineStarts_;
};

// The preprocessed text of one compile as tokens, each with its place in
// the author's files, and edits to it that keep every line where it was, so
// that messages about the edited text point at the author's own lines. The
// text stage reads the tokens once (tokenize) and walks them once
// (text_prepass.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/hlsl/text_places.h"

enum class TokenKind { identifier, number, punctuation, string };

struct Token {
    TokenKind kind;
    size_t begin, end;
    int line;  // of the text, from 1
};

// A line of the text that starts with '#' (after the preprocessor: #line and
// #pragma), its line end excluded.
struct Directive {
    size_t begin, end;
};

// What one reading of a text finds.
struct Tokens {
    std::vector<Token> tokens;
    std::vector<Directive> directives;
    std::vector<size_t> lineStarts;  // the offset of each line, line 1 at 0
};

// Comments, whitespace and directives fall between tokens; an unterminated
// comment simply ends the tokens, and glslang reports it.
Tokens tokenize(const std::string& text);

struct Edit {
    size_t begin, end;
    std::string replacement;
};

struct TextPosition {
    int line, column;  // from 1
};

class Source {
public:
    // `file` names the text up to its first #line that names another;
    // `columns` are where the preprocessor placed tokens away from where
    // they were read (text_places.h).
    Source(const std::string& text, const std::string& file, const PreprocessedColumns& columns = {});

    const std::string& text() const { return text_; }
    size_t size() const { return read_.tokens.size(); }
    std::string word(size_t i) const;
    // The text of token i, "" past the last.
    std::string_view view(size_t i) const;
    bool is(size_t i, const char* word) const;
    // The first byte of token i, '\0' past the last.
    char first(size_t i) const { return i < size() ? text_[read_.tokens[i].begin] : '\0'; }
    bool isIdentifier(size_t i) const { return i < size() && read_.tokens[i].kind == TokenKind::identifier; }
    const Token& token(size_t i) const { return read_.tokens[i]; }
    // Whether token i + 1 follows token i with nothing between them.
    bool adjacent(size_t i) const { return i + 1 < size() && read_.tokens[i].end == read_.tokens[i + 1].begin; }
    // Where token i starts in the text (the end of the text past the last).
    TextPosition position(size_t i) const;
    // Where the author wrote token i: the #line directives of the
    // preprocessor's output name each included file and its lines.
    TextPlace place(size_t i) const;
    const TextPlaces& places() const { return places_; }
    const std::vector<Directive>& directives() const { return read_.directives; }

    // The token after the one that closes the bracket opened at i.
    size_t skipBracket(size_t i, const char* open, const char* close) const;

    void blank(size_t first, size_t last);     // tokens first..last-1, newlines kept
    void blankText(size_t begin, size_t end);  // bytes of the text, newlines kept
    void replace(size_t i, const std::string& replacement);
    void insertAfter(size_t i, const std::string& text);
    void insertBefore(size_t i, const std::string& text);

    // The text with every edit made; an edit inside a blanked range is
    // dropped. *shifts (when given) gets where the edits moved what follows
    // them on their lines (text_places.h).
    std::string apply(EditedColumns* shifts = nullptr);

private:
    const std::string& text_;
    Tokens read_;
    std::vector<Edit> edits_;
    TextPlaces places_;
};

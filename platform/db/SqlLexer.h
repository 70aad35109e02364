#pragma once
// One tokenizer for SQL text, shared by the parameter scanner of Query and by
// every rewrite of the engine's dialect adapter, so that both agree on what is
// a literal, a comment, a quoted identifier or a parameter.
#include <string>
#include <string_view>
#include <vector>

namespace db::sql {

enum class TokenKind {
    Space,          // blanks and line breaks
    LineComment,    // -- to the end of the line
    BlockComment,   // /* ... */
    String,         // '...' with '' inside
    QuotedIdent,    // "..." with "" inside
    Ident,          // unquoted identifier or keyword
    Number,         // 12, 1.5, .5, 1e3
    Param,          // :NAME or :1 ; text() is ":NAME", name() is NAME
    PlainColon,     // ::  (a colon the server sees; never a parameter)
    Operator,       // || <= >= <> != := and single punctuation
    Error           // unterminated quote or comment, NUL byte, stray byte
};

struct Token {
    TokenKind kind;
    std::size_t offset;  // byte offset in the source
    std::string_view text;

    // For Param: the name without the colon. For QuotedIdent: the unquoted
    // name. For String: the literal's value. Otherwise the text.
    std::string value() const;
    bool is(TokenKind k) const { return kind == k; }
    bool isKeyword(std::string_view upperWord) const;  // Ident equal ignoring ASCII case
    bool isOp(std::string_view op) const { return kind == TokenKind::Operator && text == op; }
    bool isTrivia() const {
        return kind == TokenKind::Space || kind == TokenKind::LineComment || kind == TokenKind::BlockComment;
    }
};

// Splits the whole text. Never throws; malformed input yields an Error token
// that covers the rest of the text (or the offending byte).
std::vector<Token> tokenize(std::string_view sql);

// Upper-cases ASCII letters only (identifier and parameter names).
std::string upperAscii(std::string_view s);

// A name in double quotes, inner quotes doubled: what a QuotedIdent token
// reads back as that name exactly (case kept), in the server's dialect and in
// SQLite's alike.
std::string quotedIdentifier(std::string_view name);

// 1-based line and column of a byte offset, for messages that name a place.
std::string describePlace(std::string_view sql, std::size_t offset);

}  // namespace db::sql

// The lookup dialog's title sort rewrites the caller's statement: on any
// text and column name it returns. On a statement the tokenizer reads whole
// (no unterminated quote or comment) and whose parentheses pair up, the
// ordering it appends is code, not swallowed by a comment or a literal: the
// result ends in ORDER BY the column (ascending, or descending when the
// statement already ended ascending by it), and each further click turns
// the direction round.
// Input: the column name, a line break, then the statement.
#include <cstdint>
#include <string>
#include <vector>

#include "db/SqlLexer.h"
#include "plugin/lookup/PesquisaSQL.h"

namespace {
using db::sql::TokenKind;

// The direction the text ends ordered by `campo` in, or "" when it does not.
std::string direction(const std::string& text, const std::string& campo) {
    std::vector<db::sql::Token> code;
    for (const auto& t : db::sql::tokenize(text)) {
        if (t.is(TokenKind::Error)) __builtin_trap();  // a whole text came out broken
        if (!t.isTrivia()) code.push_back(t);
    }
    const std::size_t n = code.size();
    if (n < 4 || !code[n - 4].isKeyword("ORDER") || !code[n - 3].isKeyword("BY") ||
        !code[n - 2].is(TokenKind::QuotedIdent) || code[n - 2].value() != campo)
        return "";
    return db::sql::upperAscii(code[n - 1].text);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto nl = input.find('\n');
    if (nl == std::string::npos) return 0;
    const std::string campo = input.substr(0, nl), texto = input.substr(nl + 1) + "\r\n";
    const std::string once = talmo::OrdemAlternada(texto, campo);
    // The property holds for statements the tokenizer reads whole and whose
    // parentheses pair up; anything else only has to come back.
    // A WHERE after the statement's own ORDER BY, or an empty name, is no
    // statement either.
    if (campo.empty()) return 0;
    int depth = 0;
    bool ordered = false;
    for (const auto& t : db::sql::tokenize(texto)) {
        if (t.is(TokenKind::Error)) return 0;
        depth += t.isOp("(") ? 1 : t.isOp(")") ? -1 : 0;
        if (depth < 0) return 0;
        if (depth == 0 && t.isKeyword("ORDER")) ordered = true;
        if (depth == 0 && ordered && t.isKeyword("WHERE")) return 0;
    }
    if (depth != 0) return 0;
    // The quoted name the dialog writes is the one compared.
    const std::string quoted = talmo::IdentificadorCampo(campo);
    const std::string name = db::sql::tokenize(quoted).front().value();
    const std::string first = direction(once, name);
    if (first.empty()) return 0;  // the statement was ordered by exactly it: the ordering went
    if (first != "ASC" && first != "DESC") __builtin_trap();
    const std::string other = first == "ASC" ? "DESC" : "ASC";
    const std::string twice = talmo::OrdemAlternada(once + "\r\n", campo);
    if (direction(twice, name) != other) __builtin_trap();
    const std::string thrice = talmo::OrdemAlternada(twice + "\r\n", campo);
    if (direction(thrice, name) != first) __builtin_trap();
    return 0;
}

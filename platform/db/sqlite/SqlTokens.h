#pragma once
// The significant tokens of a statement with the shape around them (each
// parenthesis's partner, each token's depth), for the adapter's rewrites
// that work on the statement as written: reading select items, splitting
// lists, and replacing pieces of the text by offset.
//
// Never throws: scan() gives nullopt for a text the tokenizer cannot read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/SqlLexer.h"

namespace db::sqlite::tokens {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Tokens {
    std::string_view src;
    std::vector<db::sql::Token> t;
    std::vector<std::size_t> partner;  // of a parenthesis; kNone for other tokens
    std::vector<std::size_t> depth;    // a parenthesis has the depth of what surrounds it
};

std::optional<Tokens> scan(std::string_view src);

// Words that end or join clauses: never an alias.
bool clauseWord(const db::sql::Token& t);
bool isName(const db::sql::Token& t);
// Upper-case for a plain name; as written for a quoted one.
std::string nameOf(const db::sql::Token& t);
bool sameName(const db::sql::Token& a, const db::sql::Token& b);
std::size_t endOf(const db::sql::Token& t);

struct Range {
    std::size_t b, e;  // tokens [b, e)
};

// The text of tokens [b, e), with what lies between them.
std::string_view slice(const Tokens& x, std::size_t b, std::size_t e);

// Splits [b, e) at the commas of depth d.
std::vector<Range> items(const Tokens& x, std::size_t b, std::size_t e, std::size_t d);

// A select item that is a column, T.C or C, maybe renamed: its expression
// and the name it gives.
struct ColumnItem {
    Range expr;
    std::string name;
};
std::optional<ColumnItem> columnItem(const Tokens& x, Range r);

// A piece of the source text replaced.
struct Rewrite {
    std::size_t from, to;  // source offsets
    std::string text;
};
// The source with the edits made (they must not overlap).
std::string applied(std::string_view src, std::vector<Rewrite> edits);

}  // namespace db::sqlite::tokens

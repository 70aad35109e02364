#include "db/sqlite/SingleRowGroups.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <vector>

#include "db/SqlLexer.h"
#include "db/sqlite/SqlTokens.h"

namespace db::sqlite {

namespace {

using db::sql::Token;
using db::sql::TokenKind;
using namespace tokens;

using Names = std::vector<std::string>;

// What a query gives: its columns' names in order (nullopt when one of them
// is not known, or two share a name), and the sets of them it is unique on.
struct Shape {
    std::optional<Names> names;
    std::vector<Names> keys;
    // Its ROW_NUMBER columns: 1, 2, ... within the columns partitioned by.
    struct Numbering {
        std::string column;
        Names partition;
    };
    std::vector<Numbering> numberings;
};

// One query's clauses, read at its own depth.
struct Layer {
    std::size_t select = kNone, end = kNone;  // its tokens are [select, end)
    std::size_t from = kNone, fromEnd = kNone, where = kNone, group = kNone, having = kNone, order = kNone;
    bool distinct = false;
    bool compound = false;  // UNION, INTERSECT, MINUS
    bool other = false;     // a clause this rewrite does not read
    std::vector<Range> items;
    std::size_t source = kNone;  // the SELECT of its single source, a query in parentheses
    std::string alias;           // and that source's alias
    std::size_t aliasToken = kNone;
};

bool anyKeyword(const Token& t, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return t.isKeyword(w); });
}

std::optional<Layer> layerAt(const Tokens& x, std::size_t s) {
    const auto& t = x.t;
    Layer L;
    L.select = s;
    L.end = (s > 0 && t[s - 1].isOp("(")) ? x.partner[s - 1] : t.size();
    const std::size_t d = x.depth[s];
    std::size_t first = s + 1;
    if (first < L.end && anyKeyword(t[first], {"DISTINCT", "UNIQUE"})) L.distinct = true;
    if (first < L.end && anyKeyword(t[first], {"DISTINCT", "UNIQUE", "ALL"})) ++first;
    std::vector<std::size_t> clauses;  // where each clause after FROM begins
    for (std::size_t i = s + 1; i < L.end; ++i) {
        if (x.depth[i] != d) continue;
        const Token& k = t[i];
        if (k.isKeyword("FROM")) {
            if (L.from == kNone) L.from = i;
            else L.other = true;
            continue;
        }
        if (k.isKeyword("WHERE")) L.where = i;
        else if (k.isKeyword("GROUP")) L.group = i;
        else if (k.isKeyword("HAVING")) L.having = i;
        else if (k.isKeyword("ORDER")) L.order = i;
        else if (anyKeyword(k, {"UNION", "INTERSECT", "MINUS", "EXCEPT", "SELECT"})) L.compound = true;
        else if (anyKeyword(k, {"CONNECT", "START", "FETCH", "OFFSET", "LIMIT", "FOR", "WINDOW", "MODEL"})) L.other = true;
        else continue;
        clauses.push_back(i);
    }
    if (L.from == kNone) return std::nullopt;
    if (L.compound) return L;
    L.items = items(x, first, L.from, d);
    L.fromEnd = L.end;
    for (std::size_t c : clauses)
        if (c > L.from) {
            L.fromEnd = c;
            break;
        }
    // One source: "(SELECT ...) alias" or "(SELECT ...) AS alias".
    const std::size_t b = L.from + 1;
    if (b + 3 < L.fromEnd && t[b].isOp("(") && t[b + 1].isKeyword("SELECT")) {
        std::size_t k = x.partner[b] + 1;
        if (k < L.fromEnd && t[k].isKeyword("AS")) ++k;
        if (k + 1 == L.fromEnd && isName(t[k])) {
            L.source = b + 1;
            L.alias = nameOf(t[k]);
            L.aliasToken = k;
        }
    }
    return L;
}

// The name an expression item gives itself: "expr alias" or "expr AS alias".
std::optional<std::string> aliasOf(const Tokens& x, Range r) {
    if (r.e - r.b < 2) return std::nullopt;
    const Token& last = x.t[r.e - 1];
    const Token& prev = x.t[r.e - 2];
    if (!isName(last) || last.isKeyword("END")) return std::nullopt;
    if (prev.isKeyword("AS")) return r.e - r.b >= 3 ? std::optional(nameOf(last)) : std::nullopt;
    // After an operator or a word that wants an operand, the name is the
    // operand, not an alias.
    const bool endsOperand = prev.isOp(")") || prev.is(TokenKind::Number) || prev.is(TokenKind::String) ||
                             prev.is(TokenKind::Param) || prev.is(TokenKind::QuotedIdent) ||
                             (prev.is(TokenKind::Ident) &&
                              !anyKeyword(prev, {"CASE", "WHEN", "THEN", "ELSE", "IS", "IN", "LIKE", "BETWEEN", "NOT",
                                                 "AND", "OR", "PRIOR", "INTERVAL", "DATE", "TIMESTAMP", "DISTINCT",
                                                 "ALL", "SELECT", "ESCAPE"}));
    return endsOperand ? std::optional(nameOf(last)) : std::nullopt;
}

// A name as the adapter reads it back: plain when it is one.
std::string quotedIfNeeded(const std::string& name) {
    const bool plain = !name.empty() && name[0] >= 'A' && name[0] <= 'Z' &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
                       });
    return plain ? name : db::sql::quotedIdentifier(name);
}

// Functions whose every call gives one value per row: the adapter's own
// translations of the server's functions. Anything else may be an aggregate.
bool scalarFunction(const Token& t) {
    return anyKeyword(t, {"DECODE", "NVL", "NVL2", "TO_NUMBER", "TO_CHAR", "TO_DATE", "SUBSTR", "UPPER", "LOWER",
                          "TRIM", "LTRIM", "RTRIM", "TRANSLATE", "REPLACE", "LPAD", "RPAD", "CONCAT", "TRUNC", "ROUND",
                          "MOD", "LENGTH", "ABS", "INSTR", "CHR", "GREATEST", "LEAST", "COALESCE", "NULLIF",
                          "ADD_MONTHS"});
}

// Words before a parenthesis that make no call.
bool grammarWord(const Token& t) {
    return anyKeyword(t, {"IN", "EXISTS", "OVER", "AND", "OR", "NOT", "WHEN", "THEN", "ELSE", "CASE", "END", "BY",
                          "AS", "ON", "IS", "LIKE", "BETWEEN", "ALL", "ANY", "SOME", "DISTINCT", "PARTITION", "ORDER",
                          "SELECT", "FROM", "WHERE"});
}

class Analysis {
public:
    explicit Analysis(const Tokens& x) : x_(x) {}

    const Shape& shape(std::size_t select) {
        if (auto it = memo_.find(select); it != memo_.end()) return it->second;
        Shape s = compute(select);
        return memo_.emplace(select, std::move(s)).first->second;
    }

    std::vector<Rewrite> edits;

private:
    const Tokens& x_;
    std::map<std::size_t, Shape> memo_;

    Shape compute(std::size_t select) {
        const auto layer = layerAt(x_, select);
        if (!layer || layer->compound) return {};
        const Layer& L = *layer;
        const Shape* src = L.source != kNone ? &shape(L.source) : nullptr;
        Shape out;
        out.names = namesOf(L, src);
        if (!out.names || !src || L.distinct || L.other) return out;
        // Each row of a grouped query is one row of its source only when the
        // grouping is left out.
        if (L.group != kNone && !ungrouped(L, *src)) return out;
        // A query that aggregates without grouping is one row; its windows
        // run on that row. (A grouping left out above aggregates no more.)
        if (L.where == kNone && (L.group != kNone || scalarCalls(L.select + 1, L.from, nullptr))) renumbered(L, *src);
        for (const Names& k : src->keys)
            if (auto m = passedOn(L, *src, k)) out.keys.push_back(*m);
        for (const Range& r : L.items)
            if (auto n = numberingItem(L, *src, r)) {
                out.numberings.push_back(*n);
                Names key = n->partition;
                key.push_back(n->column);
                out.keys.push_back(key);
            }
        return out;
    }

    // "*" or "alias.*": true, and in `alias` the alias (empty for "*").
    bool isStar(Range r, std::string* alias = nullptr) const {
        const auto& t = x_.t;
        const std::size_t n = r.e - r.b;
        if (n == 1 && t[r.b].isOp("*")) {
            if (alias) alias->clear();
            return true;
        }
        if (n == 3 && isName(t[r.b]) && t[r.b + 1].isOp(".") && t[r.b + 2].isOp("*")) {
            if (alias) *alias = nameOf(t[r.b]);
            return true;
        }
        return false;
    }

    std::optional<Names> namesOf(const Layer& L, const Shape* src) const {
        Names out;
        for (const Range& r : L.items) {
            std::string alias;
            if (isStar(r, &alias)) {
                if (!src || !src->names || (!alias.empty() && alias != L.alias)) return std::nullopt;
                out.insert(out.end(), src->names->begin(), src->names->end());
            } else if (auto c = columnItem(x_, r)) {
                out.push_back(c->name);
            } else if (auto a = aliasOf(x_, r)) {
                out.push_back(*a);
            } else {
                return std::nullopt;
            }
        }
        Names sorted = out;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;
        return out;
    }

    // The source column a token range names, "alias.C" or "C"; nullopt for
    // anything else.
    std::optional<std::string> sourceColumn(const Layer& L, const Shape& src, Range r) const {
        const auto& t = x_.t;
        std::string name;
        if (r.e - r.b == 3 && isName(t[r.b]) && t[r.b + 1].isOp(".") && isName(t[r.b + 2])) {
            if (nameOf(t[r.b]) != L.alias) return std::nullopt;
            name = nameOf(t[r.b + 2]);
        } else if (r.e - r.b == 1 && isName(t[r.b])) {
            name = nameOf(t[r.b]);
        } else {
            return std::nullopt;
        }
        if (!src.names || std::find(src.names->begin(), src.names->end(), name) == src.names->end()) return std::nullopt;
        return name;
    }

    // The name under which the query passes a source column on unchanged.
    std::optional<std::string> outputOf(const Layer& L, const Shape& src, const std::string& column) const {
        for (const Range& r : L.items) {
            if (isStar(r)) return column;  // namesOf saw that the star is the source's and that no name repeats
            if (auto c = columnItem(x_, r))
                if (sourceColumn(L, src, c->expr) == column) return c->name;
        }
        return std::nullopt;
    }

    std::optional<Names> passedOn(const Layer& L, const Shape& src, const Names& key) const {
        Names out;
        for (const std::string& c : key) {
            auto o = outputOf(L, src, c);
            if (!o) return std::nullopt;
            out.push_back(*o);
        }
        return out;
    }

    // "ROW_NUMBER() OVER (PARTITION BY cols ORDER BY terms)" at token b, its
    // partition read as columns of L's source.
    struct Window {
        std::size_t close;  // of OVER's parenthesis
        Names partition;
        std::vector<Range> order;
    };
    std::optional<Window> rowNumberAt(const Layer& L, const Shape& src, std::size_t b, std::size_t e) const {
        const auto& t = x_.t;
        if (e - b < 6 || !t[b].isKeyword("ROW_NUMBER") || !t[b + 1].isOp("(") || !t[b + 2].isOp(")") ||
            !t[b + 3].isKeyword("OVER") || !t[b + 4].isOp("("))
            return std::nullopt;
        Window w{x_.partner[b + 4], {}, {}};
        const std::size_t d = x_.depth[b + 4] + 1;
        std::size_t order = w.close;
        for (std::size_t i = b + 5; i < w.close; ++i)
            if (x_.depth[i] == d && t[i].isKeyword("ORDER")) {
                order = i;
                break;
            }
        if (t[b + 5].isKeyword("PARTITION")) {
            if (!t[b + 6].isKeyword("BY")) return std::nullopt;
            for (const Range& p : items(x_, b + 7, order, d)) {
                const auto c = sourceColumn(L, src, p);
                if (!c) return std::nullopt;
                w.partition.push_back(*c);
            }
        } else if (order != b + 5) {
            return std::nullopt;
        }
        if (order != w.close) {
            if (!t[order + 1].isKeyword("BY")) return std::nullopt;
            w.order = items(x_, order + 2, w.close, d);
        }
        return w;
    }

    // "ROW_NUMBER() OVER (PARTITION BY cols ORDER BY ...) N", the columns
    // partitioned by passed on: N and those columns by the names they get.
    std::optional<Shape::Numbering> numberingItem(const Layer& L, const Shape& src, Range r) const {
        const auto& t = x_.t;
        const auto w = rowNumberAt(L, src, r.b, r.e);
        if (!w) return std::nullopt;
        std::size_t k = w->close + 1;
        if (k < r.e && t[k].isKeyword("AS")) ++k;
        if (k + 1 != r.e || !isName(t[k])) return std::nullopt;
        Shape::Numbering n{nameOf(t[k]), {}};
        for (const std::string& c : w->partition) {
            auto o = outputOf(L, src, c);
            if (!o) return std::nullopt;
            n.partition.push_back(*o);
        }
        return n;
    }

    // A ROW_NUMBER among L's items that numbers L's rows (all of its
    // source's, no WHERE) as a numbering of the source does: the same
    // partition, ordered by that numbering after columns of the partition
    // (the same in every row of it). It is that numbering's column.
    void renumbered(const Layer& L, const Shape& src) {
        const auto& t = x_.t;
        auto sameSet = [](Names a, Names b) {
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            return a == b;
        };
        for (std::size_t i = L.select + 1; i < L.from; ++i) {
            if (t[i].isOp("(") && i + 1 < L.from && t[i + 1].isKeyword("SELECT")) {
                i = x_.partner[i];  // another query's numbering
                continue;
            }
            const auto w = rowNumberAt(L, src, i, L.from);
            if (!w) continue;
            for (const Shape::Numbering& n : src.numberings) {
                if (!sameSet(n.partition, w->partition)) continue;
                bool numbered = false, plain = true;
                for (const Range& o : w->order) {
                    std::size_t e = o.e;
                    const bool desc = e > o.b && t[e - 1].isKeyword("DESC");
                    if (e > o.b && (t[e - 1].isKeyword("ASC") || desc)) --e;
                    const auto c = sourceColumn(L, src, {o.b, e});
                    if (!c) {
                        plain = false;  // an expression: perhaps an aggregate of its own
                        break;
                    }
                    if (numbered) continue;
                    if (*c == n.column && !desc) numbered = true;
                    else if (std::find(n.partition.begin(), n.partition.end(), *c) == n.partition.end()) break;
                }
                if (!numbered || !plain) continue;
                const std::string qualifier =
                    L.aliasToken != kNone ? std::string(slice(x_, L.aliasToken, L.aliasToken + 1)) + "." : "";
                edits.push_back({t[i].offset, endOf(t[w->close]), qualifier + quotedIfNeeded(n.column)});
                break;
            }
            i = w->close;
        }
    }

    // Whether every call in [b, e) gives one value per row of the query
    // (a window function counts: it runs on the rows the query makes). With
    // `sums`, SUM is allowed too, and each one's rewrite is added there.
    bool scalarCalls(std::size_t b, std::size_t e, std::vector<Rewrite>* sums) const {
        const auto& t = x_.t;
        for (std::size_t i = b; i < e; ++i) {
            if (t[i].isKeyword("SELECT")) return false;  // a subquery may aggregate this query's rows
            if (t[i].is(TokenKind::QuotedIdent) && i + 1 < e && t[i + 1].isOp("(")) return false;
            if (!t[i].is(TokenKind::Ident) || i + 1 >= e || !t[i + 1].isOp("(") || grammarWord(t[i])) continue;
            const bool qualified = i > 0 && t[i - 1].isOp(".");
            const std::size_t close = x_.partner[i + 1];
            const bool window = close + 1 < t.size() && t[close + 1].isKeyword("OVER");
            if (window && !qualified) continue;
            const bool sum = sums && t[i].isKeyword("SUM");
            if (qualified || !(scalarFunction(t[i]) || sum)) return false;
            if (sum) {
                if (anyKeyword(t[i + 2], {"DISTINCT", "ALL", "UNIQUE"})) return false;
                sums->push_back({t[i].offset, endOf(t[i]), "ORA_SUM1"});
            }
        }
        return true;
    }

    // Leaves out the GROUP BY of L when its groups are single rows and every
    // aggregate in it is a SUM; false (and the text as written) otherwise.
    bool ungrouped(const Layer& L, const Shape& src) {
        const auto& t = x_.t;
        const std::size_t d = x_.depth[L.select];
        if (L.having != kNone || L.group + 1 >= L.end || !t[L.group + 1].isKeyword("BY")) return false;
        // Only ORDER BY may follow; its aggregates are rewritten with the items'.
        if (L.order != kNone && L.order < L.group) return false;
        const std::size_t groupEnd = L.order != kNone ? L.order : L.end;
        Names grouped;
        for (const Range& g : items(x_, L.group + 2, groupEnd, d)) {
            if (auto c = sourceColumn(L, src, g)) grouped.push_back(*c);
        }
        const bool single = std::any_of(src.keys.begin(), src.keys.end(), [&](const Names& key) {
            return std::all_of(key.begin(), key.end(), [&](const std::string& c) {
                return std::find(grouped.begin(), grouped.end(), c) != grouped.end();
            });
        });
        if (!single) return false;

        std::vector<Rewrite> sums;
        if (!scalarCalls(L.select + 1, L.from, &sums)) return false;
        if (L.order != kNone && !scalarCalls(L.order, L.end, &sums)) return false;
        edits.insert(edits.end(), sums.begin(), sums.end());
        edits.push_back({t[L.group].offset, endOf(t[groupEnd - 1]), ""});
        return true;
    }
};

}  // namespace

std::optional<std::string> singleRowGroupsUngrouped(std::string_view sql) {
    const auto x = scan(sql);
    if (!x) return std::nullopt;
    // The analysis recurses once per nested query; the adapter refuses a
    // text nested deeper than this anyway.
    if (std::any_of(x->depth.begin(), x->depth.end(), [](std::size_t d) { return d > 200; })) return std::nullopt;
    Analysis a(*x);
    for (std::size_t i = 0; i < x->t.size(); ++i)
        if (x->t[i].isKeyword("SELECT") && (i == 0 || x->t[i - 1].isOp("("))) a.shape(i);
    if (a.edits.empty()) return std::nullopt;
    return applied(sql, a.edits);
}

}  // namespace db::sqlite

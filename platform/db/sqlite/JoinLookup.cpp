#include "db/sqlite/JoinLookup.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "db/SqlLexer.h"
#include "db/sqlite/OracleDialect.h"
#include "db/sqlite/SqlTokens.h"

namespace db::sqlite {

namespace {

using db::sql::Token;
using db::sql::TokenKind;
using namespace tokens;

// SUM(...) NAME, MIN, MAX or AVG: its call and the name it gives.
struct AggregateItem {
    Range call;
    std::size_t nameToken;
};

std::optional<AggregateItem> aggregateItem(const Tokens& x, Range r) {
    const Token& f = x.t[r.b];
    if (!(f.isKeyword("SUM") || f.isKeyword("MIN") || f.isKeyword("MAX") || f.isKeyword("AVG"))) return std::nullopt;
    if (r.e - r.b < 4 || !x.t[r.b + 1].isOp("(")) return std::nullopt;
    std::size_t k = x.partner[r.b + 1] + 1;
    if (k >= r.e) return std::nullopt;
    const Range call{r.b, k};
    if (x.t[k].isKeyword("AS")) ++k;
    if (k + 1 != r.e || !isName(x.t[k])) return std::nullopt;
    return AggregateItem{call, k};
}

// One arm of the grouped subquery's source: where its WHERE is (kNone if
// none), the expression of its key column, and its last token.
struct Arm {
    std::size_t where = kNone;
    Range key{};                      // the arm's key column
    std::string keyText;              // the column the outer key is compared with
    std::vector<std::size_t> commas;  // of its FROM list, to join in the order written
    Range first{};                    // its first table, as written in the FROM list
    std::size_t last = 0;
};

// A column T.C as (qualifier, column), upper-case.
using Col = std::pair<std::string, std::string>;

bool plainWord(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
    }) && !(s[0] >= '0' && s[0] <= '9');
}

// The order in which an arm's tables are read for one key. The engine would
// start from a table with a unique key (the outer key reaches every table
// equated with it), however many of them hold no row for that key; a lookup
// runs once per row of the enclosing query, so it starts from the first table
// written instead and keeps the written order. That is only safe when every
// table is reached through an index: the first by a column equal to the key,
// each next one by a column equal to the key or to a column of a table before
// it. Sets arm.keyText and arm.commas; false when a table is not so reached
// or the FROM list is not a list of tables.
bool writtenOrder(const Tokens& x, std::size_t fromAt, std::size_t end, std::size_t d, const DialectCatalog& catalog,
                  Arm& arm) {
    const auto& t = x.t;
    if (arm.key.e - arm.key.b != 3) return false;
    struct Table {
        std::string schema, table, name;  // name: the alias, else the table
        std::size_t nameToken;
    };
    std::vector<Table> tables;
    const std::size_t listEnd = arm.where == kNone ? end : arm.where;
    const std::vector<Range> fromList = items(x, fromAt + 1, listEnd, d);
    arm.first = fromList.front();
    for (const Range& r : fromList) {
        Table tb;
        std::size_t k = r.b;
        if (r.e - r.b >= 3 && isName(t[k]) && t[k + 1].isOp(".") && isName(t[k + 2])) {
            tb.schema = nameOf(t[k]);
            tb.table = nameOf(t[k + 2]);
            tb.nameToken = k + 2;
            k += 3;
        } else if (r.e > r.b && isName(t[k])) {
            tb.table = nameOf(t[k]);
            tb.nameToken = k;
            k += 1;
        } else {
            return false;
        }
        if (k + 1 == r.e && isName(t[k])) tb.nameToken = k;
        else if (k != r.e) return false;
        tb.name = nameOf(t[tb.nameToken]);
        tables.push_back(tb);
    }
    for (std::size_t j = 0; j + 1 < fromList.size(); ++j) arm.commas.push_back(fromList[j].e);

    // Equalities of two columns among the WHERE's top-level conditions.
    std::vector<std::pair<Col, Col>> equal;
    if (arm.where != kNone) {
        bool between = false;
        std::size_t from = arm.where + 1;
        for (std::size_t i = arm.where + 1; i <= end; ++i) {
            if (i < end) {
                if (x.depth[i] != d) continue;
                if (t[i].isKeyword("BETWEEN")) between = true;
                if (!t[i].isKeyword("AND")) continue;
                if (between) {
                    between = false;
                    continue;
                }
            }
            if (i - from == 7 && isName(t[from]) && t[from + 1].isOp(".") && isName(t[from + 2]) &&
                t[from + 3].isOp("=") && isName(t[from + 4]) && t[from + 5].isOp(".") && isName(t[from + 6]))
                equal.push_back({{nameOf(t[from]), nameOf(t[from + 2])}, {nameOf(t[from + 4]), nameOf(t[from + 6])}});
            from = i + 1;
        }
    }
    std::vector<Col> keyClass = {{nameOf(t[arm.key.b]), nameOf(t[arm.key.b + 2])}};
    auto inKey = [&](const Col& c) { return std::find(keyClass.begin(), keyClass.end(), c) != keyClass.end(); };
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [a, b] : equal)
            if (inKey(a) != inKey(b)) {
                keyClass.push_back(inKey(a) ? b : a);
                grew = true;
            }
    }
    auto before = [&](std::size_t k, const std::string& name) {
        for (std::size_t j = 0; j < k; ++j)
            if (tables[j].name == name) return true;
        return false;
    };
    for (std::size_t k = 0; k < tables.size(); ++k) {
        bool reached = false;
        for (const std::string& lead : catalog.indexLeads(tables[k].schema, tables[k].table)) {
            const Col c{tables[k].name, lead};
            if (inKey(c) && plainWord(lead)) {
                reached = true;
                if (k == 0) arm.keyText = std::string(slice(x, tables[0].nameToken, tables[0].nameToken + 1)) + "." + lead;
            } else if (k > 0) {
                reached = std::any_of(equal.begin(), equal.end(), [&](const std::pair<Col, Col>& e) {
                    return (e.first == c && before(k, e.second.first)) || (e.second == c && before(k, e.first.first));
                });
            }
            if (reached) break;
        }
        if (!reached) return false;
    }
    return true;
}

// The arms of the derived table in parentheses (open, close): SELECTs joined
// by UNION [ALL], none grouped or ordered. `key` names the column to find.
std::optional<std::vector<Arm>> arms(const Tokens& x, std::size_t open, std::size_t close, const std::string& key,
                                     const DialectCatalog& catalog) {
    const std::size_t d = x.depth[open] + 1;
    std::vector<Range> spans;
    std::size_t from = open + 1;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (x.depth[i] != d) continue;
        const Token& t = x.t[i];
        if (t.isKeyword("UNION")) {
            spans.push_back({from, i});
            from = i + (i + 1 < close && x.t[i + 1].isKeyword("ALL") ? 2 : 1);
        } else if (t.isKeyword("INTERSECT") || t.isKeyword("MINUS") || t.isKeyword("EXCEPT") || t.isKeyword("ORDER") ||
                   t.isKeyword("GROUP") || t.isKeyword("HAVING") || t.isKeyword("WITH") || t.isKeyword("CONNECT") ||
                   t.isKeyword("START") || t.isKeyword("FOR") || t.isKeyword("FETCH") || t.isKeyword("OFFSET")) {
            return std::nullopt;
        }
    }
    spans.push_back({from, close});

    std::vector<Arm> out;
    std::size_t keyAt = kNone;  // the key's place in the select list, from the first arm
    for (const Range& s : spans) {
        if (s.e <= s.b || !x.t[s.b].isKeyword("SELECT")) return std::nullopt;
        std::size_t listFrom = s.b + 1;
        if (listFrom < s.e && (x.t[listFrom].isKeyword("DISTINCT") || x.t[listFrom].isKeyword("UNIQUE") ||
                               x.t[listFrom].isKeyword("ALL")))
            ++listFrom;
        Arm arm;
        arm.last = s.e - 1;
        std::size_t fromAt = kNone;
        for (std::size_t i = listFrom; i < s.e; ++i) {
            if (x.depth[i] != d) continue;
            if (fromAt == kNone && x.t[i].isKeyword("FROM")) fromAt = i;
            else if (fromAt != kNone && x.t[i].isKeyword("WHERE")) arm.where = i;
        }
        if (fromAt == kNone || fromAt == listFrom) return std::nullopt;
        const std::vector<Range> list = items(x, listFrom, fromAt, d);
        if (keyAt == kNone) {
            for (std::size_t k = 0; k < list.size(); ++k) {
                const auto c = columnItem(x, list[k]);
                if (c && c->name == key) {
                    if (keyAt != kNone) return std::nullopt;  // two columns of that name
                    keyAt = k;
                }
            }
            if (keyAt == kNone) return std::nullopt;
        }
        if (keyAt >= list.size()) return std::nullopt;
        const auto c = columnItem(x, list[keyAt]);
        if (!c) return std::nullopt;
        arm.key = c->expr;
        if (!writtenOrder(x, fromAt, s.e, d, catalog, arm)) return std::nullopt;
        out.push_back(arm);
    }
    return out;
}

// Tries the LEFT JOIN at token `left`; the whole rewritten text, or nullopt.
std::optional<std::string> lookupFor(const Tokens& x, std::size_t left, const DialectCatalog& catalog) {
    const auto& t = x.t;
    const std::size_t n = t.size();
    std::size_t k = left + 1;
    if (k < n && t[k].isKeyword("OUTER")) ++k;
    if (k + 1 >= n || !t[k].isKeyword("JOIN") || !t[k + 1].isOp("(")) return std::nullopt;
    const std::size_t open = k + 1, close = x.partner[open];
    const std::size_t d = x.depth[open];

    // The subquery: SELECT S.K, AGG(...) N, ... FROM ( arms ) S GROUP BY S.K
    if (!t[open + 1].isKeyword("SELECT")) return std::nullopt;
    std::size_t fromAt = kNone;
    for (std::size_t i = open + 2; i < close; ++i)
        if (x.depth[i] == d + 1 && t[i].isKeyword("FROM")) {
            fromAt = i;
            break;
        }
    if (fromAt == kNone || !t[fromAt + 1].isOp("(")) return std::nullopt;
    const std::size_t srcOpen = fromAt + 1, srcClose = x.partner[srcOpen];
    const std::size_t s = srcClose + 1;  // the derived table's alias
    if (s + 6 != close || !isName(t[s]) || !t[s + 1].isKeyword("GROUP") || !t[s + 2].isKeyword("BY") ||
        !sameName(t[s + 3], t[s]) || !t[s + 4].isOp(".") || !isName(t[s + 5]))
        return std::nullopt;
    const std::string key = nameOf(t[s + 5]);

    bool keySelected = false;
    std::vector<AggregateItem> aggregates;
    for (const Range& r : items(x, open + 2, fromAt, d + 1)) {
        if (const auto c = columnItem(x, r);
            c && c->expr.e - c->expr.b == 3 && sameName(t[c->expr.b], t[s]) && c->name == key) {
            keySelected = true;
        } else if (const auto a = aggregateItem(x, r)) {
            // Two columns of one name are the server's ORA-00918 when read.
            const std::string name = nameOf(t[a->nameToken]);
            if (name == key || std::any_of(aggregates.begin(), aggregates.end(), [&](const AggregateItem& b) {
                    return nameOf(t[b.nameToken]) == name;
                }))
                return std::nullopt;
            aggregates.push_back(*a);
        } else {
            return std::nullopt;
        }
    }
    if (!keySelected || aggregates.empty()) return std::nullopt;
    const auto source = arms(x, srcOpen, srcClose, key, catalog);
    if (!source) return std::nullopt;

    // ... J ON J.K = X.C (either way round), and nothing more in the ON.
    const std::size_t j = close + 1;
    if (j + 9 > n || !isName(t[j]) || !t[j + 1].isKeyword("ON") || !t[j + 5].isOp("=")) return std::nullopt;
    auto column = [&](std::size_t i) { return isName(t[i]) && t[i + 1].isOp(".") && isName(t[i + 2]); };
    if (!column(j + 2) || !column(j + 6)) return std::nullopt;
    std::size_t mine = j + 2, outer = j + 6;
    if (!sameName(t[mine], t[j])) std::swap(mine, outer);
    if (!sameName(t[mine], t[j]) || sameName(t[outer], t[j]) || nameOf(t[mine + 2]) != key) return std::nullopt;
    const std::size_t onEnd = j + 9;  // first token after the ON
    if (onEnd < n) {
        const Token& after = t[onEnd];
        const bool ends = after.isOp(")") || after.isOp(",") || after.isKeyword("WHERE") || after.isKeyword("GROUP") ||
                          after.isKeyword("ORDER") || after.isKeyword("UNION") || after.isKeyword("INTERSECT") ||
                          after.isKeyword("MINUS") || after.isKeyword("EXCEPT") || after.isKeyword("LEFT") ||
                          after.isKeyword("RIGHT") || after.isKeyword("INNER") || after.isKeyword("FULL") ||
                          after.isKeyword("CROSS") || after.isKeyword("JOIN") || after.isKeyword("HAVING");
        if (!ends) return std::nullopt;
    }

    // The query whose FROM holds the join: from its SELECT to where it ends.
    const std::size_t dc = x.depth[left];
    std::size_t core = kNone;
    for (std::size_t i = left; i-- > 0;) {
        if (x.depth[i] < dc) break;
        if (x.depth[i] == dc && t[i].isKeyword("SELECT")) {
            core = i;
            break;
        }
    }
    if (core == kNone) return std::nullopt;
    std::size_t coreEnd = n, coreFrom = kNone;
    for (std::size_t i = core + 1; i < n; ++i) {
        if (x.depth[i] < dc) {
            coreEnd = i;
            break;
        }
        if (x.depth[i] != dc) continue;
        if (coreFrom == kNone && t[i].isKeyword("FROM")) coreFrom = i;
        if (t[i].isKeyword("UNION") || t[i].isKeyword("INTERSECT") || t[i].isKeyword("MINUS") ||
            t[i].isKeyword("EXCEPT")) {
            coreEnd = i;
            break;
        }
        // A grouped query reads its columns as groups; leave it as written.
        if (t[i].isKeyword("GROUP") || t[i].isKeyword("HAVING")) return std::nullopt;
    }

    // Inside the arms, the outer table's name must not name something else.
    for (std::size_t i = open; i <= close; ++i)
        if (sameName(t[i], t[outer]) && !t[i - 1].isOp(".")) return std::nullopt;

    // Every use of J: its alias, its ON, and J.N of an aggregate N in the query.
    std::vector<std::pair<std::size_t, const AggregateItem*>> uses;
    for (std::size_t i = 0; i < n; ++i) {
        if (!sameName(t[i], t[j]) || (i > 0 && t[i - 1].isOp("."))) continue;
        if (i == j || i == mine) continue;
        if (i <= core || i >= coreEnd || (i >= open && i <= close) || i + 2 >= n || !t[i + 1].isOp(".") ||
            !isName(t[i + 2]))
            return std::nullopt;
        const auto a = std::find_if(aggregates.begin(), aggregates.end(),
                                    [&](const AggregateItem& ai) { return sameName(t[ai.nameToken], t[i + 2]); });
        if (a == aggregates.end()) return std::nullopt;
        uses.emplace_back(i, &*a);
    }
    if (uses.empty()) return std::nullopt;

    // The arms again, each with the key of the outer row.
    const std::string keyOf = " = " + std::string(slice(x, outer, outer + 3));
    std::vector<Rewrite> inArms;
    for (const Arm& a : *source) {
        const std::string cond = a.keyText + keyOf;
        const std::size_t end = endOf(t[a.last]);
        for (std::size_t comma : a.commas) inArms.push_back({t[comma].offset, endOf(t[comma]), " CROSS JOIN"});
        if (a.where == kNone) {
            inArms.push_back({end, end, " WHERE " + cond});
        } else {
            const std::size_t w = t[a.where + 1].offset;
            inArms.push_back({w, w, "("});
            inArms.push_back({end, end, ") AND " + cond});
        }
    }
    const std::size_t armsFrom = endOf(t[srcOpen]);
    const std::string armsText =
        applied(x.src.substr(0, t[srcClose].offset), std::move(inArms)).substr(armsFrom);
    const std::string sourceText = " FROM (" + armsText + ") " + std::string(slice(x, s, s + 1)) + ")";
    // Most rows of a report have no row in the arms' first tables: probing
    // those alone is one index lookup, where the whole subquery sets up each
    // arm and its aggregate first. No row there means no row in any arm, and
    // the aggregate of no rows is the null the CASE gives without an ELSE.
    std::vector<std::string> probes;
    for (const Arm& a : *source) {
        std::string p =
            "EXISTS (SELECT 1 FROM " + std::string(slice(x, a.first.b, a.first.e)) + " WHERE " + a.keyText + keyOf + ")";
        if (std::find(probes.begin(), probes.end(), p) == probes.end()) probes.push_back(std::move(p));
    }
    std::string guard = "CASE WHEN ";
    for (std::size_t i = 0; i < probes.size(); ++i) guard += (i ? " OR " : "") + probes[i];
    guard += " THEN ";

    std::vector<Rewrite> edits;
    edits.push_back({t[left].offset, endOf(t[onEnd - 1]), ""});
    for (const auto& [i, a] : uses) {
        std::string lookup = guard + "(SELECT " + std::string(slice(x, a->call.b, a->call.e)) + sourceText + " END";
        // A column alone in the select list keeps the heading it had.
        const bool alone = x.depth[i] == dc && i < coreFrom &&
                           (t[i - 1].isOp(",") || t[i - 1].isKeyword("SELECT") || t[i - 1].isKeyword("DISTINCT") ||
                            t[i - 1].isKeyword("UNIQUE") || t[i - 1].isKeyword("ALL")) &&
                           i + 3 < n && (t[i + 3].isOp(",") || t[i + 3].isKeyword("FROM"));
        if (alone) lookup += " " + std::string(slice(x, a->nameToken, a->nameToken + 1));
        edits.push_back({t[i].offset, endOf(t[i + 2]), std::move(lookup)});
    }
    return applied(x.src, std::move(edits));
}

}  // namespace

std::optional<std::string> groupedJoinsAsLookups(std::string_view sql, const DialectCatalog& catalog) {
    std::optional<std::string> text;
    // Each rewrite is made on the text the previous one left; a statement
    // holds few such joins, the bound only guards against a loop.
    for (int round = 0; round < 16; ++round) {
        const auto x = scan(text ? std::string_view(*text) : sql);
        if (!x || x->t.empty()) return text;
        if (!(x->t[0].isKeyword("SELECT") || x->t[0].isKeyword("WITH") || x->t[0].isOp("("))) return text;
        std::optional<std::string> next;
        for (std::size_t i = 0; i < x->t.size() && !next; ++i)
            if (x->t[i].isKeyword("LEFT")) next = lookupFor(*x, i, catalog);
        if (!next) break;
        text = std::move(next);
    }
    return text;
}

}  // namespace db::sqlite

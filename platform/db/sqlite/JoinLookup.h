#pragma once
// A LEFT JOIN of a subquery grouped by its join key, rewritten in the
// server's own dialect as a lookup per row of the enclosing query:
//
//   SELECT X.A, NVL(J.TOTAL, 0) FROM X
//     LEFT JOIN (SELECT S.K, SUM(S.V) TOTAL FROM (arm UNION ALL arm) S GROUP BY S.K) J
//       ON J.K = X.K
// becomes
//   SELECT X.A, NVL(CASE WHEN EXISTS (SELECT 1 FROM first table WHERE key = X.K) OR ...
//                   THEN (SELECT SUM(S.V) FROM (arm AND key = X.K UNION ALL ...) S) END, 0) FROM X
//
// SQLite computes such a subquery whole, for every key stored, before it
// joins; it does not carry the join key into a grouped subquery. As a lookup
// the work follows the rows selected; a row with nothing in the arms' first
// tables (most rows, in a report) pays for one index probe per table, not for
// setting up the subquery. Each arm's tables are joined in the order written,
// from the first, which the key reaches through an index; the rewrite is made
// only when every table of every arm is reached through an index (the
// catalog's indexLeads), so that no lookup reads a table whole.
//
// The rows are the same: grouped by the key, the subquery has at most one
// row per key, so the join neither repeats nor drops a row; and SUM, MIN, MAX
// and AVG of no rows give the null that an unmatched outer join gives (COUNT
// would not, so it is never rewritten). Only that exact shape is rewritten:
// anything else (another aggregate, HAVING, a grouped arm, the key read by
// the enclosing query, a name that would resolve differently inside the
// arms) leaves the statement as written.
//
// Never throws: the result is the rewritten text, or nullopt when nothing was
// rewritten (also for a text the tokenizer cannot read; the adapter reports
// that on the statement as written).
#include <optional>
#include <string>
#include <string_view>

namespace db::sqlite {

class DialectCatalog;

// `catalog` tells which columns lead an index (see writtenOrder in the source).
std::optional<std::string> groupedJoinsAsLookups(std::string_view sql, const DialectCatalog& catalog);

}  // namespace db::sqlite

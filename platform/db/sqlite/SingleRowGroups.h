#pragma once
// A GROUP BY that can only ever make groups of one row, left out, in the
// server's own dialect:
//
//   SELECT S.K, S.N, SUM(S.V) V
//     FROM (SELECT T.*, ROW_NUMBER() OVER (PARTITION BY T.K ORDER BY T.D) N FROM T) S
//    GROUP BY S.K, S.N
// becomes
//   SELECT S.K, S.N, ORA_SUM1(S.V) V
//     FROM (SELECT T.*, ROW_NUMBER() OVER (PARTITION BY T.K ORDER BY T.D) N FROM T) S
//
// SQLite sorts every row of a grouped query to form its groups, even when
// the grouping merges nothing. A report's statement numbers each title's rows
// and then groups by the title and that number, twice over, so two sorts of
// every row bought nothing.
//
// When the groups are single rows: the subquery grouped is unique on some set
// of its columns, and the GROUP BY names all of them. A subquery is unique on
//   - a ROW_NUMBER column together with the columns it is partitioned by
//     (numbered 1, 2, ... within each partition), when it passes those
//     columns on unchanged;
//   - a set its own single source is unique on, passed on unchanged (through
//     its WHERE, which only drops rows), or named in a GROUP BY of its own
//     that this rewrite has shown to hold single rows.
//
// In the same pass, a query that keeps every row of its source (no WHERE,
// no join, no grouping left) and numbers them as the source did (ROW_NUMBER
// over the same partition, ordered by columns of the partition and then by
// the source's numbering, ascending) reads the source's numbering instead:
// the report numbers each title's rows a second time that way.
//
// The rows are the same: each group is one row, so a bare column is that
// row's value, and SUM of it is what ORA_SUM1 gives (the engine's SUM of one
// value: null, an integer, or a real). The result's column names do not
// change: every item of a rewritten query must be named. Only that exact
// shape is rewritten: another aggregate (COUNT, MIN, MAX, AVG, DISTINCT, one
// of the engine's own), a function the adapter does not know, HAVING, a
// subquery among the items, a join, an unnamed or ambiguous column, or a
// union leaves the query as written.
//
// Never throws: the result is the rewritten text, or nullopt when nothing was
// rewritten (also for a text the tokenizer cannot read).
#include <optional>
#include <string>
#include <string_view>

namespace db::sqlite {

std::optional<std::string> singleRowGroupsUngrouped(std::string_view sql);

}  // namespace db::sqlite

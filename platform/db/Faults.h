#pragma once
// Faults on purpose, for tests: a statement that fails with a chosen server
// error, a connection that drops, a fetch that stops half-way. Every
// connection a driver makes passes through here (createDriver wraps it), so a
// test runs the report, the host or erpdb unchanged against the fault, on
// either engine.
//
// Statements are counted across the process from the moment a plan is set;
// statement 1 is the first one executed after it. With no plan set nothing
// is counted or changed: the cost is one atomic read per statement, none per
// row.
//
// A program that a test starts takes its plan from ERP_DB_FAULT, read at its
// first connection:
//   "count:FILE"    counts only; the number of statements goes to FILE at exit
//   "N:error"       statement N fails with the server's "temporary space" error
//   "N:error:TEXT"  statement N fails with TEXT
//   "N:drop"        statement N loses the connection: it and every later
//                   statement on that connection fail
//   "N:fetch:K"     statement N delivers K rows, then loses the connection
//
// Error policy: the injected errors are db::Error with the server's own
// wording (ORA-03113 and ORA-03114 for a lost connection). A malformed
// ERP_DB_FAULT is an Error at connect naming the variable, never a run
// without the fault the test asked for.
#include <memory>
#include <string>

#include "db/Driver.h"

namespace db::faults {

enum class Kind { Count, StatementFails, ConnectionDrops, FetchStops };

struct Plan {
    Kind kind = Kind::Count;
    long long statement = 0;  // 1-based; unused by Count
    std::string message;      // StatementFails: empty means the default error
    long long rows = 0;       // FetchStops: rows delivered before the drop
};

inline constexpr const char* kLostConnection = "ORA-03113: fim de arquivo no canal de comunicação";
inline constexpr const char* kNotConnected = "ORA-03114: não conectado ao ORACLE";
inline constexpr const char* kDefaultError =
    "ORA-01652: não é possível estender o segmento temporário em 128 no tablespace TEMP";

// Sets the plan and restarts the count.
void set(const Plan& plan);
// No plan: nothing counted, nothing injected, the count back to 0.
// Connections already dropped stay dropped.
void clear();
// Statements tried since the plan was set (those refused by a dropped
// connection included).
long long statements();
// Whether the planned fault has happened.
bool fired();

// The plan an ERP_DB_FAULT text describes ("count:FILE" leaves file set).
Plan parse(const std::string& text, std::string* file = nullptr);

// The connection as the rest of the layer sees it.
std::unique_ptr<Connection> wrap(std::unique_ptr<Connection> inner);

}  // namespace db::faults

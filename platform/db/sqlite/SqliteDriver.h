#pragma once
// The embedded engine driver, registered as "SQLITE" (and reached through
// "ORACLE" for any server name that is not "odbc:..."). The entry points
// below are for server-side code and tools only, never the plug-in.
#include <string>
#include <vector>

#include "db/Driver.h"
#include "db/sqlite/OracleDialect.h"

struct sqlite3;

namespace db::sqlite {

// The SQLite handle behind a connection of this driver (Error otherwise).
sqlite3* nativeHandle(db::Connection& connection);

// How often a connection rewrote a statement's text and how often it found
// the rewrite in its cache (Error for a connection of another driver).
struct TranslationStats {
    long long translated = 0, reused = 0;
};
TranslationStats translationStats(db::Connection& connection);

// The values a run decides its statement's switches with (a translation's
// `switches`, looked up in its parameters): numbers and booleans only, and an
// integer only where a double holds it exactly. Anything else stays a test.
SwitchValues switchValues(const std::vector<std::string>& switches, const ParamValues& params);

// The engine settings every connection of this driver gets, for a tool that
// opens the files raw and must compare like with like: sort helper threads
// for the connection, and for an attached schema a 64 MiB page cache and a
// memory map of its file. Error when the engine refuses one.
void configureEngine();  // process-wide, before the first connection; idempotent
void tuneConnection(sqlite3* db);
void tuneSchema(sqlite3* db, const std::string& schema);
// The first column of each full index of SCHEMA.TABLE (main when schema is
// empty), upper-case: what DialectCatalog::indexLeads answers for a handle.
std::vector<std::string> indexLeads(sqlite3* db, const std::string& schema, const std::string& table);

// Creates the main file PATH (catalog tables ORA_CATALOG_SCHEMA, ORA_ROLE,
// ORA_SESSION_TABLE, ORA_SERVER_CODE and the protected DUAL) and one file
// PATH.<SCHEMA> per schema. Existing files are reused; catalog rows are added.
void createDatabase(const std::string& path, const std::vector<std::string>& schemas);

}  // namespace db::sqlite

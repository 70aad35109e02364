#pragma once
// The ERP server's objects on the embedded engine: tables of the five
// schemas, their indexes and triggers, the per-session tables and the view of
// receivable titles (both created by the driver at every connect from
// ORA_SESSION_TABLE), and the catalog row that names the server code library.
//
// The DDL is written for SQLite directly, following the storage conventions
// the driver relies on: DATE columns hold 'YYYY-MM-DD HH:MM:SS' text, NUMBER
// columns hold integers or reals, VARCHAR2 columns never hold '' (the server
// reads the empty text as null).
#include <string>
#include <vector>

struct sqlite3;

namespace erpdb {

// The Oracle schemas, each an attached database file PATH.<SCHEMA>.
const std::vector<std::string>& schemaNames();

// The name of the server code library the driver loads at connect.
const char* serverLibraryName();

// Creates every table, index and trigger in the attached schemas and fills
// the main file's catalog (session tables, server code). Throws
// std::runtime_error carrying the engine's message on failure.
void installSchema(sqlite3* db);
// The same in two steps, for bulk loading between them: tables and catalog
// first; indexes and triggers after the rows are in.
void installTables(sqlite3* db);
void installIndexesAndTriggers(sqlite3* db);

// Tables of the server's own that are not the ERP's (SCHEMA.TABLE): copies of
// the ERP's rows kept by triggers for the view's sake, which another edition of
// the server need not have.
const std::vector<std::string>& serverTables();

// The per-session DDL, as stored in ORA_SESSION_TABLE: (schema, table, DDL).
struct SessionObject {
    std::string schema, table, ddl;
};
const std::vector<SessionObject>& sessionObjects();

// Runs statements separated by ';' on the raw handle; throws on failure.
void execScript(sqlite3* db, const std::string& sql);

}  // namespace erpdb

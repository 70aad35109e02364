#pragma once
// A database of the server stand-in on a bare engine handle: the five schemas
// attached in memory, the schema installed, the session functions registered,
// the server code loaded and the per-session objects created, as the driver
// does at connect. Lets the server side be checked without the client layers.
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/sqlite/OraFunctions.h"
#include "erpdb/Schema.h"

namespace erpdb::test {

class RawDatabase {
public:
    // In memory; or, with a file, on that set of files (as `erpdb create`
    // names them), so that two sessions can share the data: the first one
    // installs the schema.
    explicit RawDatabase(bool withSchema = true, const std::string& file = {}) {
        if (sqlite3_open(file.empty() ? ":memory:" : file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open");
        for (const std::string& s : schemaNames())
            exec("ATTACH '" + (file.empty() ? std::string(":memory:") : file + "." + s) + "' AS " + s);
        if (withSchema && one("SELECT COUNT(*) FROM TALMO_FIN.sqlite_schema") == "0") installSchema(db_);
        if (db::sqlite::registerOraFunctions(db_, &session_) != SQLITE_OK) throw std::runtime_error("functions");
        sqlite3_enable_load_extension(db_, 1);
        const char* bin = std::getenv("ERP_BIN_DIR");
        const std::string lib = std::string(bin ? bin : ".") + "/" + serverLibraryName();
        char* err = nullptr;
        if (sqlite3_load_extension(db_, lib.c_str(), "erpdb_server_init", &err) != SQLITE_OK) {
            std::string m = err ? err : "load";
            sqlite3_free(err);
            throw std::runtime_error(m);
        }
        if (withSchema)
            for (const auto& o : sessionObjects()) exec(o.ddl);
    }
    ~RawDatabase() { sqlite3_close_v2(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    sqlite3* handle() const { return db_; }
    // Closes with the strict close, which fails while any statement is left
    // unfinalized (e.g. one cached by a server function).
    int closeStrict() {
        const int rc = sqlite3_close(db_);
        if (rc == SQLITE_OK) db_ = nullptr;
        return rc;
    }

    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "error";
            sqlite3_free(err);
            throw std::runtime_error(m + " in: " + sql);
        }
    }

    // Every row of a query as text ("NULL" for null), columns joined by '|'.
    std::vector<std::string> rows(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        std::vector<std::string> out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::string line;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) line += "|";
                const unsigned char* t = sqlite3_column_text(st, c);
                line += sqlite3_column_type(st, c) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(t);
            }
            out.push_back(line);
        }
        const std::string err = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw std::runtime_error(err);
        return out;
    }
    std::string one(const std::string& sql) {
        auto r = rows(sql);
        if (r.size() != 1) throw std::runtime_error("expected one row from: " + sql);
        return r[0];
    }

private:
    sqlite3* db_ = nullptr;
    db::sqlite::SessionState session_;  // read by the functions; the connection closes first
};

}  // namespace erpdb::test

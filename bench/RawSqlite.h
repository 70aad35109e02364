#pragma once
// The raw library's side of the benchmarks: a bare sqlite3 connection to a
// database of the server stand-in, with the same server code and session
// objects as the driver's, running the statement the dialect adapter
// produces. What the data-access layer adds on top is what the benchmarks
// compare against this.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/Query.h"
#include "db/sqlite/OraFunctions.h"
#include "db/sqlite/OracleDialect.h"
#include "db/sqlite/SqliteDriver.h"
#include "erpdb/Schema.h"

namespace bench {

inline void execRaw(sqlite3* h, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "raw: %s\n", err ? err : "error");
        sqlite3_free(err);
    }
}

// What the adapter needs to know, read from the raw connection.
class RawCatalog : public db::sqlite::DialectCatalog {
public:
    explicit RawCatalog(sqlite3* h) : h_(h) {}
    bool isFunction(const std::string& upperName) const override {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h_, "SELECT 1 FROM pragma_function_list WHERE upper(name) = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, upperName.c_str(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    }
    std::optional<std::string> sessionTable(const std::string& schema, const std::string& table) const override {
        for (const auto& o : erpdb::sessionObjects())
            if (o.schema == schema && o.table == table) return "temp.\"" + schema + "." + table + "\"";
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> columns(const std::string& schema,
                                                             const std::string& table) const override {
        std::vector<std::pair<std::string, std::string>> out;
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT name, type FROM pragma_table_info(?1" + std::string(schema.empty() ? "" : ", ?2") + ")";
        sqlite3_prepare_v2(h_, sql.c_str(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (!schema.empty()) sqlite3_bind_text(st, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                             reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        return out;
    }
    std::vector<std::string> indexLeads(const std::string& schema, const std::string& table) const override {
        return db::sqlite::indexLeads(h_, schema, table);
    }

private:
    sqlite3* h_;
};

// The database's files attached, the Oracle functions and the server code
// loaded (from `binDir`), the per-connection objects created.
inline sqlite3* openRaw(const std::string& path, db::sqlite::SessionState& state, const std::string& binDir) {
    sqlite3* h = nullptr;
    db::sqlite::configureEngine();
    sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
    // Tuned as the driver tunes its connections, so the figures compare the
    // layers above the engine, not two configurations of it.
    db::sqlite::tuneConnection(h);
    for (const auto& s : erpdb::schemaNames()) {
        execRaw(h, "ATTACH '" + path + "." + s + "' AS " + s);
        db::sqlite::tuneSchema(h, s);
    }
    db::sqlite::registerOraFunctions(h, &state);
    sqlite3_enable_load_extension(h, 1);
    const std::string lib = (std::filesystem::path(binDir) / erpdb::serverLibraryName()).string();
    char* err = nullptr;
    if (sqlite3_load_extension(h, lib.c_str(), "erpdb_server_init", &err) != SQLITE_OK) {
        std::fprintf(stderr, "raw: %s\n", err ? err : "cannot load the server code");
        sqlite3_free(err);
    }
    for (const auto& o : erpdb::sessionObjects()) execRaw(h, o.ddl);
    return h;
}

// The values of `q`'s parameters, bound as the driver binds them.
inline void bindRaw(sqlite3_stmt* st, const db::sqlite::Translation& tr, db::Query& q) {
    for (std::size_t i = 0; i < tr.params.size(); ++i) {
        const db::Value& v = q.paramByName(tr.params[i]).value();
        const int idx = static_cast<int>(i + 1);
        switch (v.kind()) {
        case db::ValueKind::DateTime: {
            const std::string iso = v.asDateTime().toIso();
            sqlite3_bind_text(st, idx, iso.c_str(), -1, SQLITE_TRANSIENT);
            break;
        }
        case db::ValueKind::Integer: sqlite3_bind_int64(st, idx, v.asInteger()); break;
        case db::ValueKind::Null: sqlite3_bind_null(st, idx); break;
        default: sqlite3_bind_double(st, idx, v.asFloat()); break;
        }
    }
}

}  // namespace bench

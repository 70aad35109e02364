// The dialect adapter must take any bytes without crashing or hanging. When
// it returns statements, SQLite must find each of them well formed (names
// it does not know are fine, syntax errors are not); otherwise it must
// raise a db::Error in the server's style. Well-formed statements are also
// run (within a step budget, their changes undone) so that the server
// functions meet odd arguments. A statement with switches is rewritten again
// with them decided both ways, and held to the same.
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "db/Error.h"
#include "db/sqlite/OraFunctions.h"
#include "db/sqlite/OracleDialect.h"

namespace {

// The session settings the functions may change (clock offset, numeric
// characters, sort); each input starts from the defaults.
db::sqlite::SessionState session;

sqlite3* database() {
    static sqlite3* db = [] {
        sqlite3* h = nullptr;
        sqlite3_open(":memory:", &h);
        db::sqlite::registerOraFunctions(h, &session);
        sqlite3_create_function(h, "S__PKG__F", -1, SQLITE_UTF8, nullptr,
                                [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_null(c); }, nullptr,
                                nullptr);
        sqlite3_exec(h,
                     "ATTACH ':memory:' AS S;"
                     "CREATE TABLE DUAL(DUMMY VARCHAR2(1)); INSERT INTO DUAL VALUES ('X');"
                     "CREATE TABLE T(A NUMBER, B VARCHAR2(10), C DATE);"
                     "INSERT INTO T VALUES (1.5, 'ação', '2024-02-29 13:45:00');"
                     "CREATE TABLE S.T(A NUMBER, B VARCHAR2(10), C DATE);"
                     "CREATE TEMP TABLE \"S.SESS\"(A NUMBER);",
                     nullptr, nullptr, nullptr);
        return h;
    }();
    return db;
}

// The functions of the database, read once: asking the engine for each name
// the adapter meets would cost more than the rest of an input.
const std::set<std::string>& functionNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(database(), "SELECT DISTINCT upper(name) FROM pragma_function_list", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) out.emplace(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }();
    return names;
}

class Catalog : public db::sqlite::DialectCatalog {
public:
    bool isFunction(const std::string& name) const override { return functionNames().count(name) != 0; }
    std::optional<std::string> sessionTable(const std::string& schema, const std::string& table) const override {
        if (schema == "S" && table == "SESS") return std::string("temp.\"S.SESS\"");
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> columns(const std::string&, const std::string& table) const override {
        if (table == "T") return {{"A", "NUMBER"}, {"B", "VARCHAR2(10)"}, {"C", "DATE"}};
        return {};
    }
};

bool syntaxError(const char* msg) {
    return std::strstr(msg, "syntax error") || std::strstr(msg, "unrecognized token") ||
           std::strstr(msg, "incomplete input");
}

// Each statement well formed to SQLite, using only listed parameters (a
// rewrite with switch values may leave numbers unused), and run.
void check(const db::sqlite::Translation& tr, bool gapsAllowed) {
    for (const std::string& st : tr.statements) {
        sqlite3_stmt* s = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(database(), st.c_str(), static_cast<int>(st.size()), &s, &tail);
        if (rc != SQLITE_OK && syntaxError(sqlite3_errmsg(database()))) __builtin_trap();
        if (rc == SQLITE_OK && (!s || (tail && *tail))) __builtin_trap();
        // Every parameter the statement uses is one the adapter listed.
        for (int i = 1; s && i <= sqlite3_bind_parameter_count(s); ++i) {
            const char* name = sqlite3_bind_parameter_name(s, i);
            if (!name && gapsAllowed) continue;
            if (!name || name[0] != '?' || std::atoi(name + 1) < 1 ||
                static_cast<std::size_t>(std::atoi(name + 1)) > tr.params.size())
                __builtin_trap();
        }
        if (s) {
            for (int i = 1; i <= sqlite3_bind_parameter_count(s); ++i) sqlite3_bind_text(s, i, "1,5", -1, SQLITE_STATIC);
            // Only a statement that may write needs its changes undone.
            const bool writes = !sqlite3_stmt_readonly(s);
            if (writes) sqlite3_exec(database(), "SAVEPOINT fuzz", nullptr, nullptr, nullptr);
            int budget = 200;  // progress calls of 1000 instructions each
            sqlite3_progress_handler(
                database(), 1000, [](void* b) { return --*static_cast<int*>(b) < 0 ? 1 : 0; }, &budget);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(s); ++c) sqlite3_column_text(s, c);
            }
            sqlite3_progress_handler(database(), 0, nullptr, nullptr);
            sqlite3_finalize(s);
            if (writes) sqlite3_exec(database(), "ROLLBACK TO fuzz; RELEASE fuzz", nullptr, nullptr, nullptr);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    session = db::sqlite::SessionState{};
    Catalog catalog;
    db::sqlite::Translation tr;
    try {
        tr = db::sqlite::translate(sql, catalog);
    } catch (const db::Error& e) {
        if (std::strncmp(e.what(), "ORA-", 4) != 0) __builtin_trap();
        return 0;
    } catch (...) {
        __builtin_trap();
    }
    if (tr.kind == db::sqlite::StatementKind::Ddl) return 0;  // passed on unchanged
    check(tr, false);
    // The same statement with its switches decided, one way and the other.
    for (double v : {0.0, 1.0}) {
        if (tr.switches.empty()) break;
        db::sqlite::SwitchValues values;
        for (const std::string& name : tr.switches) values[name] = v;
        db::sqlite::Translation decided;
        try {
            decided = db::sqlite::translate(sql, catalog, &values);
        } catch (...) {
            __builtin_trap();  // the plain rewrite was accepted
        }
        if (decided.params != tr.params) __builtin_trap();
        check(decided, true);
    }
    return 0;
}

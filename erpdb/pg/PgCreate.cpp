#include "erpdb/pg/PgCreate.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "db/Driver.h"
#include "db/Error.h"
#include "db/Faults.h"
#include "db/odbc/ConnectionString.h"
#include "db/odbc/OdbcDriver.h"
#include "erpdb/pg/PgScripts.h"

#if defined(_WIN32)
#include <process.h>
#define ERPDB_GETPID _getpid
#else
#include <unistd.h>
#define ERPDB_GETPID getpid
#endif

namespace erpdb::pg {
namespace fs = std::filesystem;

const std::vector<std::string>& ownedSchemas() {
    static const std::vector<std::string> names = {"ora", "talmo", "talmo_fis", "talmo_fin", "talmo_ger", "talmo_mat"};
    return names;
}

namespace {

using Rows = std::vector<std::vector<db::Value>>;

Rows rows(db::Connection& c, const std::string& sql, const db::ParamValues& params = {}) {
    auto cursor = c.execute(sql, params);
    Rows out;
    std::vector<db::Value> row;
    while (cursor->next(row)) out.push_back(row);
    return out;
}

long long exec(db::Connection& c, const std::string& sql, const db::ParamValues& params = {}) {
    return c.execute(sql, params)->rowsAffected();
}

// 'ora', 'talmo', ... for an IN list (our own names: plain identifiers).
std::string ownedList() {
    std::string s;
    for (const std::string& n : ownedSchemas()) s += (s.empty() ? "'" : ", '") + n + "'";
    return s;
}

std::string joined(const Rows& r) {
    std::string s;
    for (const auto& row : r) s += (s.empty() ? "" : ", ") + row.at(0).asText();
    return s;
}

// A scratch folder for the embedded database the rows are generated into.
class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<int> serial{0};
        path_ = fs::temp_directory_path() /
                ("erpdb-pg-" + std::to_string(ERPDB_GETPID()) + "-" + std::to_string(serial++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The server must be able to hold the edition: PostgreSQL 14 or later
// (functions with standard SQL bodies), with ICU's Brazilian Portuguese
// collation.
void checkServer(db::Connection& pg, const std::string& server) {
    const Rows version = rows(pg, "SELECT current_setting('server_version_num')");
    if (version.empty() || std::stol(version[0][0].asText()) < 140000)
        throw std::runtime_error("O servidor " + server + " não é PostgreSQL 14 ou mais novo.");
    if (rows(pg, "SELECT 1 FROM pg_catalog.pg_collation WHERE collname = 'pt-BR-x-icu'").empty())
        throw std::runtime_error("O servidor " + server +
                                 " não tem a ordenação ICU \"pt-BR-x-icu\" (um PostgreSQL compilado com ICU a tem).");
}

// Nothing but the ERP's schemas may be dropped: tables in other schemas mean
// the database is somebody else's, and objects elsewhere that depend on the
// ERP's schemas would go with them (DROP SCHEMA ... CASCADE).
void refuseForeignData(db::Connection& pg) {
    const Rows foreign = rows(pg,
        "SELECT DISTINCT n.nspname FROM pg_catalog.pg_class c "
        "  JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
        "   AND n.nspname NOT IN (" + ownedList() + ", 'public', 'information_schema') "
        "   AND n.nspname NOT LIKE 'pg\\_%' "
        " ORDER BY 1");
    if (!foreign.empty())
        throw std::runtime_error("o banco de dados tem tabelas em esquemas que não são do ERP (" + joined(foreign) +
                                 ") e o erpdb create não apaga dados alheios: use um banco de dados só para o ERP.");

    // Every object that depends on an object of the ERP's schemas, and the
    // schema it lives in (the schema of its table for a trigger, a rule, a
    // constraint, a default); an object of a kind not listed counts as
    // foreign, so nothing unknown is dropped.
    const Rows dependents = rows(pg, R"SQL(
WITH nossos AS (
    SELECT oid FROM pg_catalog.pg_namespace WHERE nspname IN ()SQL" + ownedList() + R"SQL()
), objetos AS (
    SELECT CAST('pg_catalog.pg_namespace' AS regclass) AS classe, oid AS id FROM nossos
    UNION ALL SELECT CAST('pg_catalog.pg_class' AS regclass), oid FROM pg_catalog.pg_class
               WHERE relnamespace IN (SELECT oid FROM nossos)
    UNION ALL SELECT CAST('pg_catalog.pg_proc' AS regclass), oid FROM pg_catalog.pg_proc
               WHERE pronamespace IN (SELECT oid FROM nossos)
    UNION ALL SELECT CAST('pg_catalog.pg_type' AS regclass), oid FROM pg_catalog.pg_type
               WHERE typnamespace IN (SELECT oid FROM nossos)
), dependentes AS (
    SELECT DISTINCT d.classid, d.objid, d.objsubid
      FROM pg_catalog.pg_depend d
      JOIN objetos o ON o.classe = d.refclassid AND o.id = d.refobjid
     WHERE d.deptype IN ('n', 'a', 'e')
)
SELECT pg_catalog.pg_describe_object(x.classid, x.objid, x.objsubid)
  FROM dependentes x
 WHERE coalesce(CASE x.classid
           WHEN CAST('pg_catalog.pg_class' AS regclass) THEN
               (SELECT relnamespace FROM pg_catalog.pg_class WHERE oid = x.objid)
           WHEN CAST('pg_catalog.pg_proc' AS regclass) THEN
               (SELECT pronamespace FROM pg_catalog.pg_proc WHERE oid = x.objid)
           WHEN CAST('pg_catalog.pg_type' AS regclass) THEN
               (SELECT typnamespace FROM pg_catalog.pg_type WHERE oid = x.objid)
           WHEN CAST('pg_catalog.pg_constraint' AS regclass) THEN
               (SELECT connamespace FROM pg_catalog.pg_constraint WHERE oid = x.objid)
           WHEN CAST('pg_catalog.pg_trigger' AS regclass) THEN
               (SELECT c.relnamespace FROM pg_catalog.pg_trigger t
                  JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid WHERE t.oid = x.objid)
           WHEN CAST('pg_catalog.pg_rewrite' AS regclass) THEN
               (SELECT c.relnamespace FROM pg_catalog.pg_rewrite r
                  JOIN pg_catalog.pg_class c ON c.oid = r.ev_class WHERE r.oid = x.objid)
           WHEN CAST('pg_catalog.pg_attrdef' AS regclass) THEN
               (SELECT c.relnamespace FROM pg_catalog.pg_attrdef a
                  JOIN pg_catalog.pg_class c ON c.oid = a.adrelid WHERE a.oid = x.objid)
           WHEN CAST('pg_catalog.pg_policy' AS regclass) THEN
               (SELECT c.relnamespace FROM pg_catalog.pg_policy p
                  JOIN pg_catalog.pg_class c ON c.oid = p.polrelid WHERE p.oid = x.objid)
       END, 0) NOT IN (SELECT oid FROM nossos)
 ORDER BY 1
)SQL");
    if (!dependents.empty())
        throw std::runtime_error("objetos fora dos esquemas do ERP dependem deles (" + joined(dependents) +
                                 ") e o erpdb create não apaga objetos alheios: remova-os ou use um banco de dados só "
                                 "para o ERP.");
}

void run(db::Connection& pg, const Script& s) {
    for (const std::string& statement : statements(s)) {
        try {
            exec(pg, statement);
        } catch (const db::Error& e) {
            throw std::runtime_error("erpdb/pg/" + std::string(s.name) + ": " + e.what());
        }
    }
}

bool plainName(const std::string& s) { return std::regex_match(s, std::regex("[a-z_][a-z0-9_]*")); }

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

struct Column {
    std::string name;
    std::string read;  // how the server reads a bound value: "?" stands for the parameter
};

// Copies one table from the embedded database into the server, many rows per
// INSERT; false when the counts disagree.
void copyTable(db::Connection& from, db::Connection& pg, const std::string& schema, const std::string& table) {
    std::vector<Column> columns;
    for (const auto& r : rows(pg,
                              "SELECT column_name, data_type FROM information_schema.columns "
                              " WHERE table_schema = :S AND table_name = :T ORDER BY ordinal_position",
                              {{"S", db::Value(schema)}, {"T", db::Value(table)}})) {
        const std::string name = r.at(0).asText(), type = r.at(1).asText();
        if (!plainName(name)) throw std::logic_error("erpdb: unexpected column name " + name);
        // A null binds as null text, which the server does not take for a
        // number, a date or bytes without a cast. A number arrives as the
        // embedded engine holds it, a double, written out to its last binary
        // digit (6830.7700000000004): read as a double first, it becomes the
        // decimal it stands for (6830.77), as the server's NUMBER holds it.
        columns.push_back({name, type == "numeric" ? "CAST(CAST(? AS double precision) AS numeric)"
                                 : type.rfind("timestamp", 0) == 0 ? "CAST(? AS timestamp)"
                                 : type == "bytea" ? "CAST(? AS bytea)"
                                                   : "?"});
    }
    std::string select, insert = "INSERT INTO " + schema + "." + table + " (";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        select += (k ? ", " : "") + upper(columns[k].name);
        insert += (k ? ", " : "") + columns[k].name;
    }
    insert += ") VALUES ";
    auto source = from.execute("SELECT " + select + " FROM " + upper(schema) + "." + upper(table), {});

    // About a thousand values per statement: the ODBC driver's work per
    // statement grows faster than its parameters (batches of 1,000 rows took
    // twice as long as batches of 50), and fewer round trips gain little.
    const std::size_t perBatch = std::max<std::size_t>(1, 1000 / columns.size());
    std::vector<std::vector<db::Value>> batch;
    long long read = 0, written = 0;
    auto flush = [&] {
        if (batch.empty()) return;
        std::string sql = insert;
        db::ParamValues params;
        std::size_t n = 0;
        for (std::size_t r = 0; r < batch.size(); ++r) {
            sql += r ? ", (" : "(";
            for (std::size_t k = 0; k < columns.size(); ++k, ++n) {
                const std::string name = "V" + std::to_string(n);
                if (k) sql += ", ";
                const std::string& form = columns[k].read;
                const std::size_t at = form.find('?');
                sql += form.substr(0, at) + ":" + name + form.substr(at + 1);
                params.emplace(name, batch[r].at(k));
            }
            sql += ")";
        }
        written += exec(pg, sql, params);
        batch.clear();
    };
    std::vector<db::Value> row;
    while (source->next(row)) {
        ++read;
        batch.push_back(row);
        if (batch.size() == perBatch) flush();
    }
    flush();
    if (read != written)
        throw std::runtime_error(schema + "." + table + ": " + std::to_string(read) + " linhas lidas, " +
                                 std::to_string(written) + " gravadas");
}

// The ERP's tables to fill: every base table of the ERP's schemas but the
// shared tables behind the per-session views (they start empty).
std::vector<std::pair<std::string, std::string>> tablesToCopy(db::Connection& pg) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : rows(pg,
                              "SELECT t.table_schema, t.table_name FROM information_schema.tables t "
                              " WHERE t.table_schema IN (" + ownedList() + ") AND t.table_schema <> 'ora' "
                              "   AND t.table_type = 'BASE TABLE' "
                              "   AND NOT EXISTS (SELECT 1 FROM information_schema.columns c "
                              "                    WHERE c.table_schema = t.table_schema "
                              "                      AND c.table_name = t.table_name AND c.column_name = 'sessao') "
                              " ORDER BY 1, 2")) {
        const std::string s = r.at(0).asText(), t = r.at(1).asText();
        if (!plainName(s) || !plainName(t)) throw std::logic_error("erpdb: unexpected table name " + s + "." + t);
        out.emplace_back(s, t);
    }
    return out;
}

void build(db::Connection& from, db::Connection& pg, const std::string& server, const std::string& rolePassword) {
    exec(pg, "SET LOCAL client_min_messages = warning");
    // One build at a time per database.
    exec(pg, "SELECT pg_advisory_xact_lock(7301200)");
    checkServer(pg, server);
    refuseForeignData(pg);
    std::string drop;
    for (const std::string& s : ownedSchemas()) drop += (drop.empty() ? "" : ", ") + s;
    exec(pg, "DROP SCHEMA IF EXISTS " + drop + " CASCADE");
    for (const Script& s : scripts())
        if (s.name != "indexes.sql") run(pg, s);
    exec(pg, "INSERT INTO ora.role (name, password) VALUES ('TALMO_USER', ora.cifra_senha(:SENHA))",
         {{"SENHA", db::Value(rolePassword)}});

    const auto tables = tablesToCopy(pg);
    for (const auto& [schema, table] : tables) copyTable(from, pg, schema, table);
    run(pg, script("indexes.sql"));
    for (const auto& [schema, table] : tables) exec(pg, "ANALYZE " + schema + "." + table);
}

}  // namespace

GeneratorCounts createOnServer(const ServerLogin& login, const CreateOptions& options) {
    std::string serverName = login.server;
    if (serverName.size() >= 5 && upper(serverName.substr(0, 5)) == "ODBC:") serverName.erase(0, 5);
    const std::string server = db::odbc::describeServer(serverName);

    ScratchFolder scratch;
    const std::string path = (scratch.path() / "erp.db").string();
    CreateOptions embedded = options;
    embedded.rolePassword.clear();  // the scratch database's own role is nobody's
    const GeneratorCounts counts = createDatabase(path, embedded);

    std::unique_ptr<db::Connection> from, pg;
    try {
        from = db::createDriver("SQLITE")->connect({{"SERVER NAME", path}, {"USER NAME", "ERPDB"}});
        // A driver of its own (the statements are already PostgreSQL's), and
        // like every connection of the layer it passes the seam for faults.
        pg = db::faults::wrap(
            db::odbc::makeDriver(std::make_shared<db::odbc::PassThroughDialect>())
                ->connect({{"SERVER NAME", login.server}, {"USER NAME", login.user}, {"PASSWORD", login.password}}));
    } catch (const db::Error& e) {
        throw std::runtime_error(e.what());
    }
    exec(*pg, "START TRANSACTION");
    try {
        build(*from, *pg, server, options.rolePassword.empty() ? randomRolePassword() : options.rolePassword);
        exec(*pg, "COMMIT");
    } catch (const std::exception& e) {
        try {
            exec(*pg, "ROLLBACK");
        } catch (...) {
            // A connection that is gone has rolled back on the server.
        }
        if (dynamic_cast<const std::logic_error*>(&e)) throw;
        throw std::runtime_error(std::string("O banco de dados do ERP não foi criado no servidor ") + server + ": " +
                                 e.what());
    }
    return counts;
}

}  // namespace erpdb::pg

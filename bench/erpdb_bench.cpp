// The ERP database stand-in: time and size of `erpdb create` for 10k, 100k
// and 1M titles, and the report's selection statement on the 100k database
// through the data-access layer against raw sqlite3 running the same
// rewritten statement (same server functions, same session objects).
//
//   erpdb_bench [TITLES...]      default: 10000 100000 1000000
//   erpdb_bench --selection PATH the selection alone, on an existing database
//   erpdb_bench --statement FILE PATH [--month]   times the statement in FILE
//                                with the report's parameter values (for tuning;
//                                --month: those of one month of company 1) and
//                                prints its values when it has one row
//   erpdb_bench --print-statement [--month]   prints the report's statement as
//                                it is sent with those values, to cut up in FILE
// With ERPDB_BENCH_PLAN set, --selection and --statement print the engine's
// plan first; ERPDB_BENCH_RUNS=N runs --statement N times on one connection.
//
// The selection runs on the second size given (or the only one). Figures
// only; nothing here passes or fails.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/Database.h"
#include "db/Query.h"
#include "db/sqlite/SqliteDriver.h"
#include "erpdb/Create.h"
#include "erpdb/Days.h"
#include "erpdb/Schema.h"
#include "SelectionCases.h"
#include "plugin/reports/ConsultasRelatorio.h"
#include "plugin/session/U_Rotinas.h"
#include "RawSqlite.h"
#include "SelectionCases.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::uintmax_t sizeOf(const std::string& path) {
    std::uintmax_t total = 0;
    for (const auto& f : erpdb::databaseFiles(path)) total += fs::file_size(f);
    return total;
}

// The engine's plan of a rewritten statement, for whoever tunes it.
void printPlan(sqlite3* h, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        std::printf("%d %d %s\n", sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

void selection(const std::string& path) {
    // Through the data-access layer, as the report window runs it.
    db::Database database;
    database.setDatabaseName("Data_Base");
    database.driverName = "ORACLE";
    database.setParams({"SERVER NAME=" + path, "USER NAME=BENCH"});
    talmo::LimpaClausulaIn(5);
    for (const char* o : {"A", "O", "D", "F"}) talmo::InsereClausulaIn(5, db::Value(o));
    const auto f = bench::umAnoTodasEmpresas();

    db::Query q;
    q.setSql(talmo::SqlRelatorio());
    q.beforeOpen = [&f](db::Query& qq) { talmo::qryRelatorioBeforeOpen(qq, f); };
    talmo::PreencheParametrosRelatorio(q, f);
    if (const char* dump = std::getenv("ERPDB_BENCH_DUMP")) {
        q.close();
        talmo::qryRelatorioBeforeOpen(q, f);
        if (std::FILE* out = std::fopen(dump, "wb")) {
            std::fputs(q.sqlText().c_str(), out);
            std::fclose(out);
        }
    }
    const auto [rows, best] = bench::bestOpen(q, 3);

    // Raw sqlite3 with the same server code and functions, on the statement
    // the adapter produces.
    db::sqlite::SessionState state;
    state.user = "BENCH";
    sqlite3* h = bench::openRaw(path, state, BENCH_BIN_DIR);
    bench::execRaw(h, "INSERT INTO temp.\"TALMO.CLAUSULA_IN\" (CHAVE, CARACTER) VALUES (5,'A'),(5,'O'),(5,'D'),(5,'F')");

    bench::RawCatalog catalog(h);
    const auto tr = db::sqlite::translate(q.sqlText(), catalog);
    if (std::getenv("ERPDB_BENCH_PLAN")) {
        std::printf("%s\n", tr.statements.at(0).c_str());
        printPlan(h, tr.statements.at(0));
    }
    double rawBest = 1e9;
    int rawRows = 0;
    for (int k = 0; k < 3; ++k) {
        const auto t0 = Clock::now();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, tr.statements.at(0).c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(h));
            break;
        }
        bench::bindRaw(st, tr, q);
        int n = 0;
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) (void)sqlite3_column_value(st, c);
            ++n;
        }
        sqlite3_finalize(st);
        rawBest = std::min(rawBest, seconds(t0));
        rawRows = n;
    }
    sqlite3_close(h);
    std::printf("selection (all situations, one year, %s): %d rows in %.3f s; raw sqlite3 %d rows "
                "in %.3f s; ratio %.2f\n",
                path.c_str(), rows, best, rawRows, rawBest, rawBest > 0 ? best / rawBest : 0.0);
}

// The report's statement with its optional parts settled and its parameters
// set, as the report window sends it: one year of every company, or a month.
void prepareReport(db::Query& full, bool month) {
    const talmo::FiltrosRelatorio f = month ? bench::umMesEmpresa1() : bench::umAnoTodasEmpresas();
    full.setSql(talmo::SqlRelatorio());
    talmo::PreencheParametrosRelatorio(full, f);
    talmo::qryRelatorioBeforeOpen(full, f);
}

void printStatement(bool month) {
    db::Query full;
    prepareReport(full, month);
    for (const std::string& line : full.sql()) std::printf("%s\n", line.c_str());
}

void statement(const std::string& file, const std::string& path, bool month) {
    db::Database database;
    database.setDatabaseName("Data_Base");
    database.driverName = "ORACLE";
    database.setParams({"SERVER NAME=" + path, "USER NAME=BENCH"});
    talmo::LimpaClausulaIn(5);
    for (const char* o : {"A", "O", "D", "F"}) talmo::InsereClausulaIn(5, db::Value(o));
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
    std::fclose(in);

    db::Query full;
    prepareReport(full, month);
    db::Query q;
    q.setSqlText(text);
    for (auto& p : q.params())
        if (db::Param* src = full.findParam(p.name())) p.setValue(src->value());
    if (std::getenv("ERPDB_BENCH_PLAN")) {
        // The engine's plan of the statement as it runs, switches decided.
        sqlite3* h = db::sqlite::nativeHandle(database.connection());
        bench::RawCatalog catalog(h);
        db::ParamValues params;
        for (const auto& p : q.params()) params.emplace(p.name(), p.value());
        const auto values = db::sqlite::switchValues(db::sqlite::translate(q.sqlText(), catalog).switches, params);
        const std::string translated = db::sqlite::translate(q.sqlText(), catalog, &values).statements.at(0);
        std::printf("%s\n", translated.c_str());
        printPlan(h, translated);
    }
    // The first run pays for the translation and for the pages it is the
    // first to touch; the runs after it show what a report run again costs.
    const char* runsEnv = std::getenv("ERPDB_BENCH_RUNS");
    const int runs = std::max(1, runsEnv ? std::atoi(runsEnv) : 1);
    for (int run = 0; run < runs; ++run) {
        q.close();
        const auto t0 = Clock::now();
        q.open();
        std::printf("%d rows in %.3f s\n", q.recordCount(), seconds(t0));
    }
    // Every value of every row, reals to their last bit: two forms of a
    // statement that give the same checksum gave the same rows.
    std::uint64_t h = 14695981039346656037ull;
    for (q.first(); !q.eof(); q.next()) {
        for (int i = 0; i < q.fieldCount(); ++i) {
            const db::Value v = q.field(i).value();
            char exact[32];
            std::snprintf(exact, sizeof exact, "%.17g", v.kind() == db::ValueKind::Float ? v.asFloat() : 0.0);
            const std::string form = v.kind() == db::ValueKind::Float ? exact : v.asText();
            for (unsigned char ch : form) h = (h ^ ch) * 1099511628211ull;
            h = (h ^ 0xff) * 1099511628211ull;
        }
    }
    std::printf("checksum %016llx\n", static_cast<unsigned long long>(h));
    if (q.recordCount() == 1) {
        // A cut that sums its layer: its figures, to compare two forms of it.
        for (int i = 0; i < q.fieldCount(); ++i) std::printf("%s%s", i ? " | " : "", q.field(i).asString().c_str());
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool month = argc > 1 && std::string(argv[argc - 1]) == "--month";
    if (month) --argc;
    if (argc == 4 && std::string(argv[1]) == "--statement") {
        statement(argv[2], argv[3], month);  // a statement of one's own, for tuning
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--print-statement") {
        printStatement(month);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--selection") {
        selection(argv[2]);  // an existing database
        return 0;
    }
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::stoll(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000, 1000000};

    char tmpl[] = "/tmp/erpdb_bench_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    std::string selectionPath;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const std::string path = (dir / ("erp" + std::to_string(sizes[k]) + ".db")).string();
        erpdb::CreateOptions o;
        o.data.titles = sizes[k];
        o.data.seed = 1;
        o.data.today = erpdb::days::fromCivil(2026, 6, 15);
        const auto t0 = Clock::now();
        const auto counts = erpdb::createDatabase(path, o);
        const double secs = seconds(t0);
        std::printf("erpdb create %lld titles: %.1f s, %.1f MB (%lld settlements, %lld customers)\n", sizes[k], secs,
                    static_cast<double>(sizeOf(path)) / 1e6, static_cast<long long>(counts.receipts),
                    static_cast<long long>(counts.customers));
        std::fflush(stdout);
        if (k == (sizes.size() > 1 ? 1 : 0)) selectionPath = path;
    }
    if (!selectionPath.empty()) selection(selectionPath);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

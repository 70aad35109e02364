// The Oracle-dialect adapter and the driver against raw sqlite3: the same
// statement prepared and fetched over 100,000 rows. Prints each timing and
// the ratio driver / raw.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "db/Driver.h"
#include "db/sqlite/SqliteDriver.h"

namespace {

// Times one filtered, ordered SELECT twice over the same temporary database: Raw drives the
// sqlite3 C API by hand, and Driver hands the Oracle text to the driver. The database is built on
// the first call of data(), which main makes before any benchmark starts, and its directory is
// deleted at exit. Both loops count their rows and report an error when the count is not kRows.
// RatioReporter still prints the usual table but keeps the CPU times by function name, and main
// divides them at the end.
constexpr int kRows = 100000;

struct Data {
    std::filesystem::path dir;
    std::string path;
    Data() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/erp_bench_dialect_XXXXXX";
        dir = mkdtemp(tmpl);
        path = (dir / "erp.db").string();
        db::sqlite::createDatabase(path, {"TALMO_FIN"});
        sqlite3* h = nullptr;
        sqlite3_open(path.c_str(), &h);
        const std::string setup =
            "ATTACH '" + path + ".TALMO_FIN' AS TALMO_FIN;"
            "CREATE TABLE TALMO_FIN.TITULO(CHAVE INTEGER PRIMARY KEY, CLIENTE VARCHAR2(60), VALOR NUMBER,"
            " EMISSAO DATE, SITUACAO VARCHAR2(1));"
            "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(kRows) + ")"
            " INSERT INTO TALMO_FIN.TITULO SELECT I, 'Cliente ' || (I % 997), (I % 5000) * 1.25,"
            " strftime('%Y-%m-%d 00:00:00', '2024-01-01', '+' || (I % 365) || ' days'), 'A' FROM N;";
        sqlite3_exec(h, setup.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    ~Data() {
        // With an error_code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Data& data() {
    static Data d;
    return d;
}

const char* kOracle =
    "SELECT T.CHAVE, T.CLIENTE, T.VALOR, T.EMISSAO FROM TALMO_FIN.TITULO T WHERE T.VALOR >= :MINIMO ORDER BY T.CHAVE";
const char* kSqlite =
    "SELECT T.CHAVE, T.CLIENTE, T.VALOR, T.EMISSAO FROM TALMO_FIN.TITULO T WHERE T.VALOR >= ?1 ORDER BY T.CHAVE";

void Raw(benchmark::State& state) {
    sqlite3* h = nullptr;
    // NOMUTEX drops the connection's own locking, which suits a connection used by this one
    // thread.
    sqlite3_open_v2(data().path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::string attach = "ATTACH '" + data().path + ".TALMO_FIN' AS TALMO_FIN";
    sqlite3_exec(h, attach.c_str(), nullptr, nullptr, nullptr);
    for (auto _ : state) {
        // Prepare, bind and finalize belong to the timed pass; opening and attaching do not.
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(h, kSqlite, -1, &s, nullptr);
        sqlite3_bind_double(s, 1, 0.0);
        long long n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const long long chave = sqlite3_column_int64(s, 0);
            // The text is copied because SQLite's buffer lasts only until the next step.
            std::string cliente(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
            const double valor = sqlite3_column_double(s, 2);
            std::string emissao(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)),
                                static_cast<std::size_t>(sqlite3_column_bytes(s, 3)));
            benchmark::DoNotOptimize(chave + valor + static_cast<double>(cliente.size() + emissao.size()));
            ++n;
        }
        sqlite3_finalize(s);
        if (n != kRows) state.SkipWithError("wrong row count");
    }
    sqlite3_close(h);
}

void Driver(benchmark::State& state) {
    auto conn = db::createDriver("ORACLE")->connect({{"SERVER NAME", data().path}, {"USER NAME", "bench"}});
    const db::ParamValues params{{"MINIMO", 0.0}};
    std::vector<db::Value> row;
    for (auto _ : state) {
        // The SQL text is handed over in each pass, as Raw prepares in each pass, and the cursor
        // is released before the next one.
        auto cur = conn->execute(kOracle, params);
        long long n = 0;
        while (cur->next(row)) {
            benchmark::DoNotOptimize(row.data());
            ++n;
        }
        if (n != kRows) state.SkipWithError("wrong row count");
    }
}

// The machine is shared: medians of several runs, CPU time for the ratio.
BENCHMARK(Raw)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Driver)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the figures to print the ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Of the aggregates only the median is kept; mean and deviation would otherwise
            // overwrite it under the same name.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            times[r.run_name.function_name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    data();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark filter on the command line can leave one side out, and then there is no ratio to
    // print.
    if (reporter.times.count("Raw") && reporter.times.count("Driver"))
        std::printf("adapter+driver / raw sqlite3 over %d rows (CPU time): %.2f\n", kRows,
                    reporter.times["Driver"] / reporter.times["Raw"]);
    benchmark::Shutdown();
    return 0;
}

// The report's selection on a PostgreSQL server beside the embedded engine:
// for each size, one database (seed 7, around 15/06/2026) built on both, and
// the selection (every situation) through the data-access layer, as the report
// window runs it, for two cases: one year of every company, and one month of
// company 1. Best of three runs each, then the server's plan of each case
// (EXPLAIN ANALYZE), for whoever tunes the edition's indexes.
//
//   pg_selection_bench [TITLES...]     default: 100000 1000000
//
// The server is the tests' throwaway one (scripts/pg-server.sh), started here
// and stopped when the program ends. Figures only; nothing passes or fails.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SelectionCases.h"
#include "db/Database.h"
#include "db/Query.h"
#include "erpdb/Create.h"
#include "erpdb/Days.h"
#include "erpdb/pg/PgCreate.h"
#include "plugin/reports/ConsultasRelatorio.h"
#include "plugin/session/Configuracao.h"
#include "plugin/session/U_Rotinas.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Caso {
    const char* nome;
    talmo::FiltrosRelatorio filtros;
};

std::vector<Caso> casos() {
    return {{"one year, every company", bench::umAnoTodasEmpresas()}, {"one month, company 1", bench::umMesEmpresa1()}};
}

// The selection on the database `alias` is open on: rows and best of three.
std::pair<int, double> seleciona(const talmo::FiltrosRelatorio& f, const std::vector<std::string>& antes = {}) {
    db::Query q;
    q.setSql(antes.empty() ? talmo::SqlRelatorio() : [&] {
        std::vector<std::string> sql = antes;
        for (const std::string& l : talmo::SqlRelatorio()) sql.push_back(l);
        return sql;
    }());
    q.beforeOpen = [&f](db::Query& qq) { talmo::qryRelatorioBeforeOpen(qq, f); };
    talmo::PreencheParametrosRelatorio(q, f);
    if (!antes.empty()) {  // the plan: one run, printed
        q.open();
        for (q.first(); !q.eof(); q.next()) std::printf("    %s\n", q.field(0).asString().c_str());
        return {0, 0.0};
    }
    return bench::bestOpen(q, 3);
}

void abre(db::Database& d, const std::vector<std::string>& params) {
    d.close();
    d.setParams(params);
    talmo::LimpaClausulaIn(5);
    for (const char* o : {"A", "O", "D", "F"}) talmo::InsereClausulaIn(5, db::Value(o));
}

// The throwaway server: its odbc: name, user and password.
struct Servidor {
    std::string nome, usuario, senha;
};

void paraServidor(const fs::path& dir) {
    const std::string cmd = std::string(BENCH_SOURCE_DIR) + "/scripts/pg-server.sh stop '" + dir.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "pg_selection_bench: the server in %s did not stop\n", dir.c_str());
}

Servidor iniciaServidor(const fs::path& dir) {
    setenv("ERP_PG_OWNER_PID", std::to_string(getpid()).c_str(), 1);
    const std::string cmd = std::string(BENCH_SOURCE_DIR) + "/scripts/pg-server.sh start '" + dir.string() + "'";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("scripts/pg-server.sh could not run");
    std::vector<std::string> linhas;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string l = buf;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        linhas.push_back(l);
    }
    if (::pclose(p) != 0 || linhas.size() != 2) throw std::runtime_error("scripts/pg-server.sh start failed");
    setenv("TALMO_CONFIG", linhas[1].c_str(), 1);
    const talmo::ConfiguracaoConexao cfg = talmo::lerConfiguracao();
    return {linhas[0], cfg.userName, cfg.password};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::stoll(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};

    char tmpl[] = "/tmp/pg_selection_bench_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    // The server's own folder straight under /tmp: run as root, the server's
    // user must reach it.
    char serverTmpl[] = "/tmp/pg_selection_bench_server_XXXXXX";
    const fs::path serverDir = mkdtemp(serverTmpl);
    try {
        const Servidor servidor = iniciaServidor(serverDir);
        db::Database database;
        database.setDatabaseName("Data_Base");
        database.driverName = "ORACLE";
        for (long long n : sizes) {
            erpdb::CreateOptions o;
            o.data.titles = n;
            o.data.seed = 7;
            o.data.today = erpdb::days::fromCivil(2026, 6, 15);
            const std::string arquivo = (dir / ("erp" + std::to_string(n) + ".db")).string();
            auto t0 = Clock::now();
            erpdb::createDatabase(arquivo, o);
            const double criaEmbutido = seconds(t0);
            t0 = Clock::now();
            database.close();
            erpdb::pg::createOnServer({servidor.nome, servidor.usuario, servidor.senha}, o);
            std::printf("%lld titles: created in %.1f s embedded, %.1f s on the server\n", n, criaEmbutido, seconds(t0));
            std::fflush(stdout);
            const std::vector<std::string> embutido{"SERVER NAME=" + arquivo, "USER NAME=BENCH"};
            const std::vector<std::string> noServidor{"SERVER NAME=" + servidor.nome, "USER NAME=" + servidor.usuario,
                                                      "PASSWORD=" + servidor.senha};
            for (const Caso& c : casos()) {
                abre(database, embutido);
                const auto [linhasE, segE] = seleciona(c.filtros);
                abre(database, noServidor);
                const auto [linhasS, segS] = seleciona(c.filtros);
                std::printf("  selection, %s: embedded %d rows in %.3f s; PostgreSQL %d rows in %.3f s (%.2fx)\n", c.nome,
                            linhasE, segE, linhasS, segS, segE > 0 ? segS / segE : 0.0);
                std::fflush(stdout);
            }
            for (const Caso& c : casos()) {
                std::printf("  the server's plan, %s:\n", c.nome);
                abre(database, noServidor);
                seleciona(c.filtros, {"EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF)"});
            }
        }
        database.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pg_selection_bench: %s\n", e.what());
        paraServidor(serverDir);
        std::error_code ec;
        fs::remove_all(dir, ec);
        return 1;
    }
    paraServidor(serverDir);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

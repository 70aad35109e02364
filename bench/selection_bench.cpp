// The report's selection on the embedded engine, through the data-access
// layer as the report window runs it, over a table of filter combinations:
// rows, a checksum of every value of every row, and seconds (best of three).
// The checksums are what shows that a change to the server stand-in (its
// indexes, its view, its package functions) or to the dialect adapter left the
// rows as they were: run it before and after and compare the two listings.
//
//   selection_bench [--plan] [--cases N | --case K] [TITLES...]   default: 100000 1000000
//
// --plan also prints the engine's plan of the first two cases; --cases runs
// only the first N, --case only the K-th (from 1, for a profiler). Databases are
// created once as /tmp/selection-bench-N.db (seed 1, around 15/06/2026) and
// reused. Figures only; nothing here passes or fails.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "BenchData.h"
#include "RawSqlite.h"
#include "SelectionCases.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/sqlite/SqliteDriver.h"
#include "plugin/reports/ConsultasRelatorio.h"
#include "plugin/session/U_Rotinas.h"

using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Caso {
    const char* nome;
    talmo::FiltrosRelatorio filtros;
    bool resumo = false;
};

std::vector<Caso> casos() {
    const talmo::FiltrosRelatorio ano = bench::umAnoTodasEmpresas();
    const talmo::FiltrosRelatorio mes = bench::umMesEmpresa1();
    std::vector<Caso> c = {{"one year, every company", ano}, {"one month, company 1", mes}};
    auto mais = [&](const char* nome, talmo::FiltrosRelatorio f, bool resumo = false) { c.push_back({nome, f, resumo}); };
    talmo::FiltrosRelatorio f = mes;
    f.empresa = 0;
    mais("one month, every company", f);
    f = mes;
    f.periodo = 1;
    mais("one month by settlement date, company 1", f);
    f = ano;
    f.cliente = 17;
    mais("one year, customer 17", f);
    f = ano;
    f.empresaLocal = 2;
    f.quebrarPor = 1;
    mais("one year, local company 2, by account", f);
    f = mes;
    f.liquidado = false;
    mais("one month, company 1, open and overdue", f);
    f = mes;
    f.aberto = f.vencido = false;
    f.recebimentoDataCreditoConta = true;
    mais("one month, company 1, settled, credit date", f);
    f = ano;
    f.imprimirCheques = false;
    f.imprimirBaixaPerda = true;
    f.imprimirTitulosBordero = true;
    mais("one year, no cheques, loss write-offs, borderos", f);
    f = ano;
    f.especieCobranca = 2;
    f.grupo = 1;
    mais("one year, species 2, group 1", f);
    mais("customer summary, one month, company 1", mes, true);
    mais("customer summary, one year", ano, true);
    return c;
}

// FNV-1a over every value's text, row by row.
std::uint64_t soma(std::uint64_t h, const std::string& s) {
    for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
    return (h ^ 0xff) * 1099511628211ull;
}

struct Resultado {
    int linhas = 0;
    std::uint64_t checksum = 14695981039346656037ull;
    double segundos = 1e9;
};

void prepara(db::Query& q, const Caso& c) {
    q.setSql(c.resumo ? talmo::SqlResumoCliente() : talmo::SqlRelatorio());
    if (c.resumo) {
        q.beforeOpen = [&c](db::Query& qq) { talmo::Q_ResumoClienteBeforeOpen(qq, c.filtros); };
        talmo::PreencheParametrosResumoCliente(q, c.filtros);
    } else {
        q.beforeOpen = [&c](db::Query& qq) { talmo::qryRelatorioBeforeOpen(qq, c.filtros); };
        talmo::PreencheParametrosRelatorio(q, c.filtros);
    }
}

Resultado seleciona(const Caso& c, int vezes) {
    Resultado r;
    db::Query q;
    prepara(q, c);
    r.segundos = bench::bestOpen(q, vezes).second;
    for (q.first(); !q.eof(); q.next()) {
        ++r.linhas;
        for (int i = 0; i < q.fieldCount(); ++i) r.checksum = soma(r.checksum, q.field(i).asString());
    }
    return r;
}

// The engine's plan of the statement the adapter writes for `c`.
void plano(db::Database& d, const Caso& c) {
    sqlite3* h = db::sqlite::nativeHandle(d.connection());
    db::Query q;
    prepara(q, c);
    q.beforeOpen(q);
    // The statement as the driver runs it: rewritten with its switches' values.
    bench::RawCatalog catalog(h);
    db::sqlite::SwitchValues valores;
    for (const std::string& nome : db::sqlite::translate(q.sqlText(), catalog).switches) {
        const db::Value& v = q.paramByName(nome).value();
        if (v.kind() == db::ValueKind::Float || v.kind() == db::ValueKind::Integer) valores[nome] = v.asFloat();
    }
    const auto tr = db::sqlite::translate(q.sqlText(), catalog, &valores);
    sqlite3_stmt* st = nullptr;
    const std::string sql = "EXPLAIN QUERY PLAN " + tr.statements.at(0);
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::printf("    (no plan: %s)\n", sqlite3_errmsg(h));
        return;
    }
    bench::bindRaw(st, tr, q);
    std::printf("  plan, %s:\n", c.nome);
    while (sqlite3_step(st) == SQLITE_ROW)
        std::printf("    %3d %3d %s\n", sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

}  // namespace

int main(int argc, char** argv) {
    bool comPlano = false;
    std::size_t quantos = 1000;
    std::size_t somente = 0;
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cases") == 0 && i + 1 < argc)
            quantos = std::stoul(argv[++i]);
        else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc)
            somente = std::stoul(argv[++i]);
        else if (std::strcmp(argv[i], "--plan") == 0)
            comPlano = true;
        else
            sizes.push_back(std::stoll(argv[i]));
    }
    if (sizes.empty()) sizes = {100000, 1000000};
    try {
        db::Database database;
        database.setDatabaseName("Data_Base");
        database.driverName = "ORACLE";
        for (long long n : sizes) {
            const std::string arquivo = "/tmp/selection-bench-" + std::to_string(n) + ".db";
            const auto t0 = Clock::now();
            bench::ensureDatabase(arquivo, n);
            std::printf("%lld titles (%s, ready in %.1f s)\n", n, arquivo.c_str(), seconds(t0));
            database.close();
            database.setParams({"SERVER NAME=" + arquivo, "USER NAME=BENCH"});
            database.open();
            talmo::LimpaClausulaIn(5);
            for (const char* o : {"A", "O", "D", "F"}) talmo::InsereClausulaIn(5, db::Value(o));
            std::vector<Caso> todos = casos();
            if (somente > 0 && somente <= todos.size()) todos = {todos[somente - 1]};
            else if (todos.size() > quantos) todos.resize(std::max<std::size_t>(quantos, 2));
            int k = 0;
            for (const Caso& c : todos) {
                const Resultado r = seleciona(c, k++ < 2 ? 3 : 1);
                std::printf("  %-50s %8d rows  %016llx  %8.3f s\n", c.nome, r.linhas,
                            static_cast<unsigned long long>(r.checksum), r.segundos);
                std::fflush(stdout);
            }
            if (comPlano)
                for (std::size_t i = 0; i < std::min<std::size_t>(2, todos.size()); ++i) plano(database, todos[i]);
        }
        database.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "selection_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

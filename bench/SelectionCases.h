#pragma once
// What the selection benchmarks share: their two headline cases on the
// generated data around 15/06/2026 (one year of every company, one month of
// company 1), and the best of several opens of a query.
#include <algorithm>
#include <chrono>
#include <utility>

#include "db/DateTime.h"
#include "db/Query.h"
#include "plugin/reports/ConsultasRelatorio.h"

namespace bench {

inline talmo::FiltrosRelatorio umAnoTodasEmpresas() {
    talmo::FiltrosRelatorio f;
    f.empresa = 0;
    f.dataInicial = db::DateTime::fromDate(2025, 6, 16);
    f.dataFinal = db::DateTime::fromDate(2026, 6, 15);
    f.dataBase = f.hoje = db::DateTime::fromDate(2026, 6, 15);
    return f;
}

inline talmo::FiltrosRelatorio umMesEmpresa1() {
    talmo::FiltrosRelatorio f = umAnoTodasEmpresas();
    f.empresa = 1;
    f.dataInicial = db::DateTime::fromDate(2026, 5, 1);
    f.dataFinal = db::DateTime::fromDate(2026, 5, 31);
    return f;
}

// Opens `q` `times` times: its rows and the fastest open, in seconds.
inline std::pair<int, double> bestOpen(db::Query& q, int times) {
    using Clock = std::chrono::steady_clock;
    double best = 1e9;
    for (int k = 0; k < times; ++k) {
        q.close();
        const auto t0 = Clock::now();
        q.open();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return {q.recordCount(), best};
}

}  // namespace bench

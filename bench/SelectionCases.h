#pragma once
// The two headline cases of the selection benchmarks, on the generated data
// around 15/06/2026: one year of every company, and one month of company 1.
#include "db/DateTime.h"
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

}  // namespace bench

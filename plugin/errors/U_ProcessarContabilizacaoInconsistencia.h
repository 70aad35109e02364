#pragma once
// TF_ProcessarContabilizacaoInconsistencia: the listing of the accounting
// inconsistencies recorded on the server (TALMO_FIS.INCONSISTENCIA_
// CONTABILIZACAO), in a grid with a count in its footer, and their printed
// report. The error window creates it for one error and releases it after.
//
// Errors: the listing's query opens while the window is built, so a failure
// there reaches whoever creates the window; the creation handler's look-ups
// (company, server clock) go to the application's error handling as every
// creation handler's do.
#include <string>

#include "db/Query.h"
#include "plugin/framework/C_Form5.h"
#include "report/Pipeline.h"
#include "report/Report.h"
#include "vcl/Grid.h"

namespace talmo {

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QFrame* ToolButton1 = nullptr;
    vcl::SpeedButton* B_Imprime = nullptr;
    db::Query Q_Inconsistencia;
    vcl::Grid* cxGrid1 = nullptr;
    report::QueryPipeline Q_Relatorio{Q_Inconsistencia};
    report::Report Relatorio;
    report::Label* pplbEmpresa = nullptr;
    report::Label* pplbPeriodo = nullptr;

    // The company and the period printed in the report's header.
    std::string sEmpresaContabil;
    std::string sPeriodoContabil;

    void FormCreate(QObject* Sender);
    void B_ImprimeClick(QObject* Sender);
    void RelatorioBeforePrint(QObject* Sender);

private:
    void montaRelatorio();
};

}  // namespace talmo

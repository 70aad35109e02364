#pragma once
// TF_RelatorioExportar: the export dialog. The person picks a format
// ("Excel" or "PDF") and a file path; "&Salvar" exports the query (Excel)
// or the report (PDF) through a hidden printable-report base that lives as
// long as the dialog. The dialog stays open after an export; "&Sair" or Esc
// closes it.
#include "plugin/framework/C_Consult_Form5.h"
#include "plugin/framework/C_Print_Form5.h"
#include "vcl/Controls.h"

namespace talmo {

class TF_RelatorioExportar : public TF_Consult_Form5 {
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr);

    vcl::Label* Label1 = nullptr;
    vcl::ComboBox* cxComboFormaExportar = nullptr;
    vcl::Label* Label11 = nullptr;
    vcl::Edit* caminho = nullptr;
    vcl::SpeedButton* b_arquivo = nullptr;
    vcl::SaveDialog SaveDialog1;

    // Set before the dialog is shown.
    db::Query* Q_Registro = nullptr;
    report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;  // kept; neither format uses it

    void FormCreate(QObject* sender);
    void FormShow(QObject* sender);
    void FormDestroy(QObject* sender);
    void b_arquivoClick(QObject* sender);
    void B_LocalizaClick(QObject* sender);

    // The hidden instance whose export operations (and spreadsheet writer)
    // the dialog uses.
    TF_Print_Form5* exportador() const { return F_Print_Form5.get(); }

private:
    vcl::FormPtr<TF_Print_Form5> F_Print_Form5;
};

}  // namespace talmo

#pragma once
// TF_Consult_Form5: the base of consultation windows: a search button, detail
// and print buttons, and ordering of a data grid by its column titles.
#include "plugin/framework/C_Form5.h"
#include "vcl/Application.h"
#include "vcl/DBGrid.h"

namespace talmo {

class TF_Consult_Form5 : public TF_Single_Form5 {
public:
    explicit TF_Consult_Form5(QWidget* owner = nullptr);

    QFrame* ToolButton1 = nullptr;
    vcl::SpeedButton* B_Localiza = nullptr;
    vcl::SpeedButton* b_detalhe = nullptr;
    vcl::SpeedButton* b_imprime = nullptr;
    vcl::SpeedButton* b_grafico = nullptr;
    vcl::PrintDialog PrintDialog1;

    // Takes the focus away from every control, so the one that had it runs
    // its exit check first; an error there is shown and does not stop us.
    void B_LocalizaClick(QObject* sender);
    // Orders the column's grid query by the clicked column.
    void CliqueTitulo(vcl::GridColumn& column);
};

// The markers that delimit the clauses a window may rewrite in a query text.
inline constexpr const char* kClausulaWhere = "/* Clausula WHERE */";
inline constexpr const char* kClausulaOrderBy = "/* Clausula ORDER BY */";

// The query text ordered by a column: everything from the last ORDER BY
// marker on is replaced (the WHERE marker is added when there was no order
// marker), then the marker and "ORDER BY "name"" follow.
std::vector<std::string> ordenarPorColuna(std::vector<std::string> lines, const std::string& fieldName);

}  // namespace talmo

#pragma once
// TF_PesquisaGlobal5: the single-choice lookup dialog. A caller hands Open any
// complete SELECT statement; the dialog shows its rows, lets the user narrow
// them by a word against one column and re-sort them by a column title, and
// returns one column of the accepted row, or null.
//
// One instance serves the whole library (created at load). Between calls it
// keeps the search word and the case mode, nothing else: every Open starts
// again from the caller's statement.
//
// Errors: a database error while Open opens the statement reaches the caller
// before anything is shown. Errors of a search or a title click reach the
// application's exception handler (they run from the user's key or click);
// the dialog stays open with the grid empty, and the next search or click
// builds its clause again. The dialog shows no message of its own.
#include <string>

#include "db/Query.h"
#include "db/Value.h"
#include "plugin/lookup/PesquisaSQL.h"
#include "vcl/Controls.h"
#include "vcl/DBGrid.h"
#include "vcl/Form.h"
#include "vcl/Menu.h"

namespace talmo {

enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

class TF_PesquisaGlobal5 : public vcl::Form {
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);

    // ResultField and DefaultField are 1-based positions among all columns of
    // the result (a hidden ROWID column counts); DefaultOperator is 1-based in
    // kOperadoresPesquisa; OrderField, when not blank, names the result column
    // the rows start ordered by. Null when the user cancels or accepts an
    // empty grid.
    db::Value Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                   const std::string& OrderField = {});

    static std::string Predicado(const std::string& operador, const std::string& valor) {
        return talmo::Predicado(operador, valor);
    }

    // --- components -----------------------------------------------------
    vcl::Panel* Panel_ToolBar;
    vcl::ToolBar* ToolBar2;
    vcl::Bevel* Bevel_Panel;
    vcl::SpeedButton* B_OK;
    vcl::SpeedButton* B_Cancela;
    vcl::SpeedButton* B_Localiza;
    vcl::SpeedButton* B_Tabela;
    vcl::Panel* Panel1;
    vcl::ComboBox* ComboBox1;
    vcl::ComboBox* ComboBox2;
    vcl::Edit* Word_Search;
    vcl::RadioButton* RadioMaiuscula;
    vcl::RadioButton* RadioMinuscula;
    vcl::RadioButton* RadioIdentico;
    vcl::DBGrid* DBGrid1;
    db::Query Query;
    vcl::PopupMenu* PopupMenu1;
    vcl::MenuItem* Pesquisar1;
    vcl::MenuItem* OK1;
    vcl::MenuItem* Cancela1;
    vcl::PopupMenu* PopupMenu2;
    vcl::MenuItem* Localizar1;

    // The style of the current call: 1 word search, 0 single.
    int Tag = 0;

    // --- handlers ---------------------------------------------------------
    void FormShow(QObject* Sender);
    void B_OKClick(QObject* Sender);
    void B_CancelaClick(QObject* Sender);
    void B_LocalizaClick(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    void DBGrid1TitleClick(vcl::GridColumn& Column);
    void Word_SearchChange(QObject* Sender);
    void Word_SearchKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void Localizar1Click(QObject* Sender);
    void Pesquisar1Click(QObject* Sender);
    void OK1Click(QObject* Sender);
    void Cancela1Click(QObject* Sender);
    void QueryAfterOpen(db::Query& DataSet);
};

}  // namespace talmo

#pragma once
// TF_PesquisaGlobal2: the second generation of the single-choice lookup
// dialog, kept for callers of its kind. Like TF_PesquisaGlobal5 it wraps a
// caller's statement, searches it by a word against one column (the same
// filter and the same safe literal) and orders it by a title click; but its
// operator list starts with "Contendo", a ROWID column is shown like any
// other, it has no order column of the caller's, and a search never accepts
// a row by itself: the person always accepts.
//
// Errors: a database error while Open opens the statement reaches the
// caller; errors of a search or a title click reach the application's
// exception handler and the dialog stays open. No message of its own.
#include <string>

#include "db/Query.h"
#include "db/Value.h"
#include "plugin/lookup/PesquisaSQL.h"
#include "vcl/Controls.h"
#include "vcl/DBGrid.h"
#include "vcl/Form.h"
#include "vcl/Menu.h"

namespace talmo {

class TF_PesquisaGlobal2 : public vcl::Form {
public:
    enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);

    // ResultField and DefaultField are 1-based positions among the result's
    // columns; DefaultOperator is 1-based in kOperadoresPesquisa2. Null when
    // the person cancels or accepts an empty grid.
    db::Value Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    // --- components -----------------------------------------------------
    vcl::Panel* Panel_ToolBar;
    vcl::ToolBar* ToolBar2;
    vcl::Bevel* Bevel_Panel;
    vcl::SpeedButton* B_OK;
    vcl::SpeedButton* B_Cancela;
    vcl::SpeedButton* B_Tabela;
    vcl::Panel* Panel1;
    vcl::ComboBox* ComboBox1;
    vcl::ComboBox* ComboBox2;
    vcl::Edit* Word_Search;
    vcl::SpeedButton* B_Pesquisa;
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

    // --- handlers ---------------------------------------------------------
    void FormShow(QObject* Sender);
    void B_OKClick(QObject* Sender);
    void B_CancelaClick(QObject* Sender);
    void B_PesquisaClick(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    void DBGrid1TitleClick(vcl::GridColumn& Column);
    void DBGrid1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void Word_SearchKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void Localizar1Click(QObject* Sender);
    void Pesquisar1Click(QObject* Sender);
    void OK1Click(QObject* Sender);
    void Cancela1Click(QObject* Sender);
};

}  // namespace talmo

#pragma once
// TF_PesquisaGlobal5Report: the multiple-choice lookup dialog, for report
// filters that may take several codes at once. The caller fills
// parametrosPesquisa (Sql at least) and calls Open; the dialog wraps the
// statement, searches it at once by the word left from the previous call,
// lets the person mark rows in a check-box column (multiple mode) and
// returns their texts, or the accepted row whole (plain mode), or nothing
// when the person gives up.
//
// Statements: in multiple mode the first column is SEL (0 or 1 for every
// row; marks are local edits of the dialog's copy of the rows, never written
// anywhere). A flag column (last, 1 for active rows) turns on the
// active/inactive filter; a statement that mentions ATIVO anywhere gets the
// flag column ATIVO. At most nine columns besides these.
//
// Errors: Open never throws. A failure inside it (a bad statement, more
// columns than the grid has, a missing SEL column while gathering the marked
// rows) ends the call with no list, or with the list gathered so far, and the
// parameters reset; the failure itself goes to the application's exception
// handler so that the person learns why nothing came back. Failures of a
// search, a marking button or a double click reach that handler too and the
// dialog stays open. The one message of its own: neither situation box
// checked.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "db/Query.h"
#include "plugin/lookup/C_PesquisaGlobal5.h"
#include "plugin/lookup/PesquisaSQL.h"
#include "vcl/Controls.h"
#include "vcl/Form.h"
#include "vcl/Grid.h"
#include "vcl/Menu.h"

namespace talmo {

// The arguments of one call; they hold for that call only (Open resets them
// whatever the outcome).
struct TParametrosPesquisa {
    std::string Sql;
    // Multiple mode: the 0-based position of the column returned for each
    // marked row (SEL being position 0).
    int ResultField = 1;
    // 1-based position in the search-column list (flag and SEL left out).
    int DefaultField = 2;
    // 1-based position in kOperadoresPesquisa (3 is "Contendo").
    int DefaultOperator = 3;
    // The result column that flags a row as active (1); empty for none.
    std::string nomeCampoAtivo;
    // Not read: the dialog always offers the search panel.
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    // Hides the two situation boxes: only active rows are listed.
    bool EscondeCheckAtivoInativo = false;
};

inline constexpr const char* kMensagemSituacao = "Informe uma das situações, \"Ativo\" ou \"Inativo\" !";

class TF_PesquisaGlobal5Report : public vcl::Form {
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);

    TParametrosPesquisa parametrosPesquisa;

    // The texts of the chosen rows (a null value as ""), owned by the caller;
    // nullopt when the person cancels (see the top of this file for failures).
    std::optional<std::vector<std::string>> Open();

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
    vcl::Panel* Panel5;
    vcl::ComboBox* ComboBox1;
    vcl::ComboBox* ComboBox2;
    vcl::Edit* Word_Search;
    vcl::Panel* Panel3;
    vcl::RadioButton* RadioMaiuscula;
    vcl::RadioButton* RadioMinuscula;
    vcl::RadioButton* RadioIdentico;
    vcl::Panel* pnlAtivo;
    vcl::CheckBox* chkAtivos;
    vcl::CheckBox* chkInativos;
    vcl::Panel* pnlMultiplasSelecao;
    vcl::SpeedButton* b_SelecionarTodos;
    vcl::SpeedButton* b_DesmarcarTodos;
    vcl::SpeedButton* b_InverterSelecao;
    // The grid and its table view are one control here; its cell area is
    // cxGrid1->site().
    vcl::Grid* cxGrid1;
    vcl::GridViewColumn* grdColunSelecionado;
    vcl::GridViewColumn* cxGrid1DBTableView1Column2;
    vcl::GridViewColumn* cxGrid1DBTableView1Column3;
    vcl::GridViewColumn* cxGrid1DBTableView1Column4;
    vcl::GridViewColumn* cxGrid1DBTableView1Column5;
    vcl::GridViewColumn* cxGrid1DBTableView1Column6;
    vcl::GridViewColumn* cxGrid1DBTableView1Column7;
    vcl::GridViewColumn* cxGrid1DBTableView1Column8;
    vcl::GridViewColumn* cxGrid1DBTableView1Column9;
    vcl::GridViewColumn* cxGrid1DBTableView1Column10;
    vcl::GridViewColumn* grdAtivo;
    db::Query Query;
    vcl::PopupMenu* PopupMenu1;
    vcl::MenuItem* Pesquisar1;
    vcl::MenuItem* OK1;
    vcl::MenuItem* Cancela1;
    vcl::PopupMenu* PopupMenu2;
    vcl::MenuItem* Localizar1;

    int Tag = 0;

    // --- handlers ---------------------------------------------------------
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void B_OKClick(QObject* Sender);
    void B_CancelaClick(QObject* Sender);
    void B_LocalizaClick(QObject* Sender);
    void Word_SearchChange(QObject* Sender);
    void Word_SearchKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void Localizar1Click(QObject* Sender);
    void Pesquisar1Click(QObject* Sender);
    void OK1Click(QObject* Sender);
    void Cancela1Click(QObject* Sender);
    void cxGrid1DBTableView1DblClick(QObject* Sender);
    void cxGrid1DBTableView1CustomDrawCell(vcl::GridViewColumn& Column, int Row, vcl::CellStyle& Style);
    void b_SelecionarTodosClick(QObject* Sender);
    void b_DesmarcarTodosClick(QObject* Sender);
    void b_InverterSelecaoClick(QObject* Sender);
    void chkAtivosClick(QObject* Sender);
    void chkInativosClick(QObject* Sender);

private:
    void ResetaParametros();
    bool filtroAtivoVisivel() const;
    // Sets the check-box column of every row, from the first, as `marca`
    // says for the row's present text; the current row stays.
    void marcaTodas(bool (*marca)(const std::string& atual));
    void reabre(std::vector<std::string> linhas);
    std::vector<std::string> textosDaLinha();
};

}  // namespace talmo

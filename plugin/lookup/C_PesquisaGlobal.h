#pragma once
// TF_PesquisaGlobal: the first generation of the single-choice lookup
// dialog, kept for callers of its kind. The caller writes its statement into
// the dialog's Query itself and sets ResultField and WordSearch; with
// WordSearch the statement carries the bound parameter :WordSearch, and the
// dialog only gives it a value (the typed word in upper case, with percent
// signs as the chosen search mode asks), so the word never becomes SQL text.
// A title click orders by that column, ascending, then descending, then
// ascending again.
//
// Errors: database errors of Open and of a search reach the caller or the
// application's exception handler; a title sort the server refuses shows
// "Erro no filtro!", puts the previous statement back and ends quietly.
#include <string>
#include <vector>

#include "db/Query.h"
#include "db/Value.h"
#include "plugin/lookup/PesquisaSQL.h"
#include "vcl/Controls.h"
#include "vcl/DBGrid.h"
#include "vcl/Form.h"
#include "vcl/Menu.h"

namespace talmo {

inline constexpr const char* kMensagemErroFiltro = "Erro no filtro!";

class TF_PesquisaGlobal : public vcl::Form {
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);

    // Set by the caller before Open: the 1-based position of the returned
    // column, and whether the search panel is offered.
    int ResultField = 1;
    bool WordSearch = false;

    // The value of column ResultField of the accepted row; null when the
    // person cancels.
    db::Value Open();
    // Column `index` (1-based) of the last accepted row; the values stay
    // until the next accepted call. Null outside them.
    db::Value GetResults(int index) const;

    // --- components -----------------------------------------------------
    vcl::Panel* Panel_ToolBar;
    vcl::ToolBar* ToolBar2;
    vcl::Bevel* Bevel_Panel;
    vcl::SpeedButton* B_OK;
    vcl::SpeedButton* B_Cancela;
    vcl::SpeedButton* B_Tabela;
    vcl::Panel* Panel1;
    vcl::Label* Label1;
    vcl::RadioButton* RadioButton1;
    vcl::RadioButton* RadioButton2;
    vcl::RadioButton* RadioButton3;
    vcl::Edit* Word_Search;
    vcl::SpeedButton* B_Pesquisa;
    vcl::DBGrid* DBGrid1;
    db::Query Query;
    vcl::PopupMenu* PopupMenu1;
    vcl::MenuItem* Pesquisar1;
    vcl::MenuItem* OK1;
    vcl::MenuItem* Cancela1;
    vcl::PopupMenu* PopupMenu2;
    vcl::MenuItem* Pesquisar2;

    // --- handlers ---------------------------------------------------------
    void FormShow(QObject* Sender);
    void B_OKClick(QObject* Sender);
    void B_CancelaClick(QObject* Sender);
    void B_PesquisaClick(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    void DBGrid1TitleClick(vcl::GridColumn& Column);
    void Pesquisar1Click(QObject* Sender);
    void Pesquisar2Click(QObject* Sender);
    void OK1Click(QObject* Sender);
    void Cancela1Click(QObject* Sender);

private:
    ModoPalavra modoPalavra() const;
    void defineParametro(const std::string& palavra);
    void reabre();
    std::vector<db::Value> Results;
};

}  // namespace talmo

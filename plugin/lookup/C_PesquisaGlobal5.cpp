/*
 * Runs a modal choice over one query: Open wraps the caller's statement and gives escolheLinha a
 * lambda that prepares the search controls after the query opens and before the window shows.
 * While it is shown, a search or a title click changes a copy of the query's lines and reopens the
 * same query with it. Tag carries the call's style from that lambda to FormShow. Menu items, the
 * Enter key and double clicks go through the buttons' click, so each action has one path.
 */
#include "plugin/lookup/C_PesquisaGlobal5.h"

#include "plugin/lookup/ComponentesPesquisa.h"
#include "vcl/Application.h"

namespace talmo {

// The control pointers have no initial value, so the order matters: the menus and the grid must
// exist before their pointers are read to attach the popups.
TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner) : vcl::Form(owner) {
    criaJanelaPesquisa(this, "F_PesquisaGlobal5", 540, 438);

    Panel1 = criaPainelPesquisa(this, 540, 54);
    criaCamposPalavra(this, Panel1, {8, 4, 150, 21}, {162, 4, 96, 21}, {8, 28, 250, 21}, kOperadoresPesquisa);
    criaBotoesCaixa(this, Panel1, {290, 2}, {0, 16}, 110);

    DBGrid1 = criaGradePesquisa(this, Query);

    Localizar1 = criaMenusPesquisa(this, "&Localizar", "Localizar1", "Localizar", &TF_PesquisaGlobal5::Localizar1Click);
    popupMenu = PopupMenu1;
    DBGrid1->popupMenu = PopupMenu1;
    Word_Search->popupMenu = PopupMenu2;

    ligaManipuladores(this);
    ordenaTabulacao(this, DBGrid1);
}

db::Value TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style, const std::string& OrderField) {
    // ResultField is passed on unshifted because the result keeps its ROWID column; only the list
    // in ComboBox1 loses it.
    return escolheLinha(this, Query, DBGrid1, MontaConsulta(SQL, OrderField), ResultField, [&] {
        if (Style == pgWordSearch) {
            B_Localiza->setVisible(true);
            Panel1->setVisible(true);
            Pesquisar1->enabled = true;
            std::vector<std::string> nomes = nomesDasColunas(Query);
            int rowid = -1;
            for (int i = 0; i < static_cast<int>(nomes.size()); ++i)
                if (ehRowid(nomes[static_cast<std::size_t>(i)])) rowid = i;
            // The chosen column stays the one the caller named once ROWID
            // leaves the list; naming ROWID itself chooses none.
            int escolhida = DefaultField - 1;
            // With columns ROWID, COD, NOME and DefaultField 3, the index is 2; ROWID at 0 is
            // erased, so it drops to 1, still NOME. DefaultField 0 or 4 gives -1, no choice.
            if (escolhida < 0 || escolhida >= static_cast<int>(nomes.size())) escolhida = -1;
            if (rowid >= 0) {
                nomes.erase(nomes.begin() + rowid);
                if (escolhida == rowid)
                    escolhida = -1;
                else if (escolhida > rowid)
                    --escolhida;
            }
            ComboBox1->setItems(nomes);
            ComboBox1->setItemIndex(escolhida);
            escolhePosicao(ComboBox2, DefaultOperator);
            Tag = 1;
        } else {
            B_Localiza->setVisible(false);
            Panel1->setVisible(false);
            Pesquisar1->enabled = false;
            Tag = 0;
        }
    });
}

void TF_PesquisaGlobal5::FormShow(QObject*) { focaInicio(Tag == 1, Word_Search, DBGrid1); }

void TF_PesquisaGlobal5::B_OKClick(QObject*) { setModalResult(vcl::ModalResult::Ok); }

void TF_PesquisaGlobal5::B_CancelaClick(QObject*) { setModalResult(vcl::ModalResult::Cancel); }

void TF_PesquisaGlobal5::B_LocalizaClick(QObject*) {
    // A call whose default column was ROWID (or out of range) leaves nothing
    // to search by until the user picks a column.
    std::vector<std::string> linhas = Query.sql();
    // Only the local copy has been handed over so far, so leaving here keeps the open query and
    // its rows as they are.
    if (!aplicaPalavra(this, linhas)) return;
    reabreConsulta(Query, DBGrid1, std::move(linhas));
    concluiBusca(Query, DBGrid1, B_OK);
}

void TF_PesquisaGlobal5::DBGrid1DblClick(QObject*) { B_OK->click(); }

void TF_PesquisaGlobal5::DBGrid1TitleClick(vcl::GridColumn& Column) {
    std::vector<std::string> linhas = Query.sql();
    AplicaOrdem(linhas, Column.fieldName);
    reabreConsulta(Query, DBGrid1, std::move(linhas));
}

void TF_PesquisaGlobal5::Word_SearchChange(QObject*) { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void TF_PesquisaGlobal5::Word_SearchKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) B_Localiza->click();
}

void TF_PesquisaGlobal5::Localizar1Click(QObject*) {
    B_Localiza->click();
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal5::Pesquisar1Click(QObject*) { B_Localiza->click(); }

void TF_PesquisaGlobal5::OK1Click(QObject*) { B_OK->click(); }

void TF_PesquisaGlobal5::Cancela1Click(QObject*) { B_Cancela->click(); }

// The refresh comes first so that the loop sees the columns of the result just opened. ROWID is
// hidden in the grid only and stays readable in the query.
void TF_PesquisaGlobal5::QueryAfterOpen(db::Query&) {
    DBGrid1->refresh();
    for (int i = 0; i < DBGrid1->columnCount(); ++i)
        if (ehRowid(DBGrid1->column(i).fieldName)) DBGrid1->setColumnVisible(i, false);
}

}  // namespace talmo

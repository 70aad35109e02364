#pragma once
// What the lookup dialogs build and read alike: the window with its white
// strip of buttons at the top, the search panel (column, operator, word and
// the three case buttons), the grid, the two menus, the wiring of their
// handlers, the case mode, the glyphs, the word's filter and what a search
// does with the rows it found. The SQL text they share is in PesquisaSQL.
//
// The dialogs publish their parts under the same names (callers, the report
// window and the tests reach them by name), so the builders below that take
// the dialog itself fill those members of whichever dialog they are given.
// Each builds in the order its caller calls it: the order of creation is the
// order of the focus chain.
//
// Errors: none of its own; database errors of the query reach the caller.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <QIcon>
#include <QRect>
#include <QString>

#include "db/Query.h"
#include "plugin/lookup/PesquisaSQL.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/DBGrid.h"
#include "vcl/Form.h"
#include "vcl/Menu.h"

namespace talmo {

// Panel_ToolBar (white, 37 px, top) holding ToolBar2 and the bottom line.
struct FaixaPesquisa {
    vcl::Panel* Panel_ToolBar;
    vcl::ToolBar* ToolBar2;
    vcl::Bevel* Bevel_Panel;
};
FaixaPesquisa criaFaixaPesquisa(vcl::Form* form, int largura);

// The toolbar buttons left to right, each as wide as the strip's buttons;
// hidden ones keep their place, as in the strip they were drawn for.
void enfileiraBotoes(vcl::ToolBar* barra, std::initializer_list<vcl::SpeedButton*> botoes);

// "&OK", navy bold, as every lookup dialog has it.
vcl::SpeedButton* criaBotaoOK(vcl::ToolBar* barra);

// The window ("Pesquisa ", centred) and its strip: B_OK, B_Cancela, then
// B_Localiza in the dialogs that have one (disabled until a word is typed)
// and the hidden B_Tabela.
template <class Dialogo>
void criaJanelaPesquisa(Dialogo* d, const char* nome, int largura, int altura) {
    d->setObjectName(QString::fromLatin1(nome));
    d->setCaption("Pesquisa ");
    d->setClientSize(largura, altura);
    d->centred = true;
    const FaixaPesquisa faixa = criaFaixaPesquisa(d, largura);
    d->Panel_ToolBar = faixa.Panel_ToolBar;
    d->ToolBar2 = faixa.ToolBar2;
    d->Bevel_Panel = faixa.Bevel_Panel;
    d->B_OK = criaBotaoOK(d->ToolBar2);
    d->B_Cancela = new vcl::SpeedButton(d->ToolBar2, "B_Cancela", "&Cancela");
    if constexpr (requires { d->B_Localiza; }) {
        d->B_Localiza = new vcl::SpeedButton(d->ToolBar2, "B_Localiza", "&Localizar");
        d->B_Localiza->setHint("Localiza um registro");
        d->B_Localiza->setEnabled(false);
    }
    d->B_Tabela = new vcl::SpeedButton(d->ToolBar2, "B_Tabela", "&Tabela");
    d->B_Tabela->setVisible(false);
    if constexpr (requires { d->B_Localiza; })
        enfileiraBotoes(d->ToolBar2, {d->B_OK, d->B_Cancela, d->B_Localiza, d->B_Tabela});
    else
        enfileiraBotoes(d->ToolBar2, {d->B_OK, d->B_Cancela, d->B_Tabela});
}

// Panel1, the search panel right under the strip, as wide as the window.
vcl::Panel* criaPainelPesquisa(vcl::Form* form, int largura, int altura);

// ComboBox1 (the column), ComboBox2 (the operator, listing `operadores`) and
// Word_Search, on `pai` at the given places.
template <class Dialogo>
void criaCamposPalavra(Dialogo* d, QWidget* pai, QRect coluna, QRect operador, QRect palavra,
                       const std::vector<std::string>& operadores) {
    d->ComboBox1 = new vcl::ComboBox(pai, "ComboBox1");
    d->ComboBox1->setBounds(coluna.x(), coluna.y(), coluna.width(), coluna.height());
    d->ComboBox2 = new vcl::ComboBox(pai, "ComboBox2");
    d->ComboBox2->setBounds(operador.x(), operador.y(), operador.width(), operador.height());
    d->ComboBox2->setItems(operadores);
    d->Word_Search = new vcl::Edit(pai, "Word_Search");
    d->Word_Search->setBounds(palavra.x(), palavra.y(), palavra.width(), palavra.height());
}

// Tab goes from the column to the operator, the word and then `grade`.
template <class Dialogo>
void ordenaTabulacao(Dialogo* d, QWidget* grade) {
    QWidget::setTabOrder(d->ComboBox1, d->ComboBox2);
    QWidget::setTabOrder(d->ComboBox2, d->Word_Search);
    QWidget::setTabOrder(d->Word_Search, grade);
}

// RadioMaiuscula (checked), RadioMinuscula and RadioIdentico on `pai`, the
// first at `primeiro` and each next one `passo` further.
template <class Dialogo>
void criaBotoesCaixa(Dialogo* d, QWidget* pai, QPoint primeiro, QPoint passo, int largura) {
    struct Botao {
        vcl::RadioButton** membro;
        const char* nome;
        const char* titulo;
    };
    const Botao botoes[] = {{&d->RadioMaiuscula, "RadioMaiuscula", "&Maiúsculas"},
                            {&d->RadioMinuscula, "RadioMinuscula", "Mi&núsculas"},
                            {&d->RadioIdentico, "RadioIdentico", "&Idêntico"}};
    QPoint lugar = primeiro;
    for (const Botao& b : botoes) {
        *b.membro = new vcl::RadioButton(pai, b.nome, b.titulo);
        (*b.membro)->setBounds(lugar.x(), lugar.y(), largura, 17);
        if (b.membro == &d->RadioMaiuscula) (*b.membro)->setChecked(true);
        lugar += passo;
    }
}

// "&Pesquisar" with the search glyph beside its text, on `pai` at `lugar`.
vcl::SpeedButton* criaBotaoPesquisar(QWidget* pai, QRect lugar);

// DBGrid1 filling the rest of the window, bold titles drawn hot under the
// mouse, showing `query`.
vcl::DBGrid* criaGradePesquisa(vcl::Form* form, db::Query& query);

// PopupMenu1 (`tituloPesquisar` on F3, "OK" on Enter, "Cancela" on Esc) and
// PopupMenu2 with its one item on Enter, `nomeItem` titled `tituloItem` and
// handled by `manipulador`; returns that item. Where each menu pops up is
// the dialog's own.
template <class Dialogo>
vcl::MenuItem* criaMenusPesquisa(Dialogo* d, const char* tituloPesquisar, const char* nomeItem, const char* tituloItem,
                                 void (Dialogo::*manipulador)(QObject*)) {
    d->PopupMenu1 = new vcl::PopupMenu(d, "PopupMenu1");
    d->Pesquisar1 = d->PopupMenu1->addItem("Pesquisar1", tituloPesquisar, QKeySequence(Qt::Key_F3),
                                           [d](QObject* s) { d->Pesquisar1Click(s); });
    d->PopupMenu1->addSeparator("N1");
    d->OK1 = d->PopupMenu1->addItem("OK1", "OK", QKeySequence(Qt::Key_Return), [d](QObject* s) { d->OK1Click(s); });
    d->Cancela1 = d->PopupMenu1->addItem("Cancela1", "Cancela", QKeySequence(Qt::Key_Escape),
                                         [d](QObject* s) { d->Cancela1Click(s); });
    d->PopupMenu2 = new vcl::PopupMenu(d, "PopupMenu2");
    return d->PopupMenu2->addItem(nomeItem, tituloItem, QKeySequence(Qt::Key_Return),
                                  [d, manipulador](QObject* s) { (d->*manipulador)(s); });
}

// Binds each handler of the common set that the dialog declares to the event
// its name says (FormShow to showing, B_OKClick to B_OK's click, ...).
template <class Dialogo>
void ligaManipuladores(Dialogo* d) {
    d->onShow = [d](QObject* s) { d->FormShow(s); };
    d->B_OK->onClick = [d](QObject* s) { d->B_OKClick(s); };
    d->B_Cancela->onClick = [d](QObject* s) { d->B_CancelaClick(s); };
    if constexpr (requires { &Dialogo::B_PesquisaClick; })
        d->B_Pesquisa->onClick = [d](QObject* s) { d->B_PesquisaClick(s); };
    if constexpr (requires { &Dialogo::B_LocalizaClick; })
        d->B_Localiza->onClick = [d](QObject* s) { d->B_LocalizaClick(s); };
    if constexpr (requires { &Dialogo::DBGrid1DblClick; })
        d->DBGrid1->onDblClick = [d](QObject* s) { d->DBGrid1DblClick(s); };
    if constexpr (requires { &Dialogo::DBGrid1TitleClick; })
        d->DBGrid1->onTitleClick = [d](vcl::GridColumn& c) { d->DBGrid1TitleClick(c); };
    if constexpr (requires { &Dialogo::DBGrid1KeyDown; })
        d->DBGrid1->onKeyDown = [d](QObject* s, int& k, Qt::KeyboardModifiers m) { d->DBGrid1KeyDown(s, k, m); };
    if constexpr (requires { &Dialogo::Word_SearchChange; })
        d->Word_Search->onChange = [d](QObject* s) { d->Word_SearchChange(s); };
    if constexpr (requires { &Dialogo::Word_SearchKeyDown; })
        d->Word_Search->onKeyDown = [d](QObject* s, int& k, Qt::KeyboardModifiers m) {
            d->Word_SearchKeyDown(s, k, m);
        };
    if constexpr (requires { &Dialogo::QueryAfterOpen; })
        d->Query.afterOpen = [d](db::Query& q) { d->QueryAfterOpen(q); };
}

// Chooses the item at the 1-based `posicao`, or none when there is no such item.
void escolhePosicao(vcl::ComboBox* lista, int posicao);

// The names of the opened query's columns, in order.
std::vector<std::string> nomesDasColunas(db::Query& query);

// The case mode the radio buttons choose ("&Maiúsculas" when neither of the
// other two is checked).
ModoCaixa modoDosBotoes(const vcl::RadioButton* minusculas, const vcl::RadioButton* identico);

// Adds to the statement the filter of Word_Search against the column of
// ComboBox1 by the operator of ComboBox2, in the case mode of the buttons.
// False, the statement untouched, while no column or no operator is chosen.
template <class Dialogo>
bool aplicaPalavra(const Dialogo* d, std::vector<std::string>& linhas) {
    if (d->ComboBox1->itemIndex() < 0 || d->ComboBox2->itemIndex() < 0) return false;
    AplicaFiltro(linhas, LinhaFiltro(d->ComboBox1->textValue(), d->ComboBox2->textValue(), d->Word_Search->textValue(),
                                     modoDosBotoes(d->RadioMinuscula, d->RadioIdentico)));
    return true;
}

// One call of a single-choice dialog: opens the lines in the query (the grid
// follows), lets `prepara` set the dialog up for the call, shows it and
// gives column `coluna` (1-based) of the accepted row; null when the person
// cancels or accepts an empty grid. The query closes on the way out,
// whatever happens.
db::Value escolheLinha(vcl::Form* form, db::Query& query, vcl::DBGrid* grade, std::vector<std::string> linhas,
                       int coluna, const std::function<void()>& prepara);

// Gives the query the lines and opens it under the hourglass; the grid
// follows whatever happens.
void reabreConsulta(db::Query& query, vcl::DBGrid* grade, std::vector<std::string> linhas);

// The focus as a call shows the dialog: the word, selected, when it searches
// by word; the grid otherwise.
void focaInicio(bool porPalavra, vcl::Edit* palavra, QWidget* grade);

// A result column named ROWID, whatever its case.
bool ehRowid(const std::string& nome);

// How many rows an opened query holds, as a search reads it: none, exactly
// one, or several. Leaves the query on its first row.
enum class Achados { Nenhum, Um, Varios };
Achados contaAchados(db::Query& query);

// What a search does with the rows it found: one is accepted at once (by
// `ok`); among several the person chooses, from the first, and the search
// ends quietly.
template <class Grade>
void concluiBusca(db::Query& query, Grade* grade, vcl::SpeedButton* ok) {
    switch (contaAchados(query)) {
    case Achados::Nenhum: break;
    case Achados::Um:
        grade->refresh();
        ok->click();
        break;
    case Achados::Varios:
        grade->refresh();
        vcl::abortSilently();
    }
}

// Glyphs drawn by the running style: the search button's, and check boxes
// checked, unchecked and half-checked for the marking buttons.
QIcon glifoPesquisa();
enum class Marca { Marcada, Desmarcada, Invertida };
QIcon glifoMarca(Marca marca);

}  // namespace talmo

/*
 * Runs a modal search that can return texts from several rows. Open lays out the panels from
 * parametrosPesquisa, opens the statement once to learn its columns, binds them to the grid and
 * shows the window, where FormShow starts the first search. A search rebuilds the statement from
 * the parameters, adds the word and situation lines and reopens Query through reabre. Marks live
 * in the query's SEL column, where Open gathers them after acceptance, so the parameters must last
 * until then; Open resets them before it returns.
 */
#include "plugin/lookup/C_PesquisaGlobal5Report.h"

#include <QScopeGuard>
#include <QSignalBlocker>
#include <QString>

#include "db/SqlLexer.h"
#include "plugin/lookup/ComponentesPesquisa.h"
#include "vcl/Application.h"

namespace talmo {
namespace {

// The grid's fixed layout: the check box, nine data columns, the flag.
constexpr int kColunaMarca = 0;
// Positions 1 to 9 hold data, and kColunaAtivo must stay one past them. The constructor must add
// its columns in this same order, because cells are bound, read and marked by position.
constexpr int kColunasDados = 9;
constexpr int kColunaAtivo = 10;

bool marcada(const std::string& texto) { return texto == "1"; }

}  // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner) : vcl::Form(owner) {
    criaJanelaPesquisa(this, "F_PesquisaGlobal5Report", 526, 380);

    Panel1 = criaPainelPesquisa(this, 526, 57);
    Panel3 = new vcl::Panel(Panel1, "Panel3");
    Panel3->setBounds(420, 0, 106, 57);
    Panel3->setAlign(vcl::Align::Right);
    criaBotoesCaixa(this, Panel3, {6, 2}, {0, 18}, 98);
    Panel5 = new vcl::Panel(Panel1, "Panel5");
    Panel5->setBevel(vcl::Panel::Bevel::None);
    Panel5->setBounds(0, 0, 420, 30);
    criaCamposPalavra(this, Panel5, {6, 5, 130, 21}, {140, 5, 90, 21}, {234, 5, 180, 21}, kOperadoresPesquisa);
    pnlAtivo = new vcl::Panel(Panel1, "pnlAtivo");
    pnlAtivo->setBevel(vcl::Panel::Bevel::None);
    pnlAtivo->setBounds(0, 30, 420, 25);
    chkAtivos = new vcl::CheckBox(pnlAtivo, "chkAtivos", "Ativos");
    chkAtivos->setBounds(8, 4, 80, 17);
    // Set before onClick is attached further down, so building the window starts no search.
    chkAtivos->setChecked(true);
    chkInativos = new vcl::CheckBox(pnlAtivo, "chkInativos", "Inativos");
    chkInativos->setBounds(96, 4, 80, 17);

    // The strip fills the bottom of the 380-pixel window: 355 + 25.
    pnlMultiplasSelecao = new vcl::Panel(this, "pnlMultiplasSelecao");
    pnlMultiplasSelecao->setBounds(0, 355, 526, 25);
    pnlMultiplasSelecao->setAlign(vcl::Align::Bottom);
    const auto botaoMarca = [this](const char* nome, const char* dica, Marca marca, int x) {
        auto* b = new vcl::SpeedButton(pnlMultiplasSelecao, nome);
        b->setGlyph(glifoMarca(marca));
        b->setHint(dica);
        b->setAutoRaise(true);
        b->setBounds(x, 1, 25, 23);
        return b;
    };
    b_SelecionarTodos = botaoMarca("b_SelecionarTodos", "Selecionar Todos", Marca::Marcada, 2);
    b_DesmarcarTodos = botaoMarca("b_DesmarcarTodos", "Desmarcar Todos", Marca::Desmarcada, 28);
    b_InverterSelecao = botaoMarca("b_InverterSelecao", "Inverter Seleção", Marca::Invertida, 54);

    cxGrid1 = new vcl::Grid(this, "cxGrid1");
    cxGrid1->setAlign(vcl::Align::Client);
    // Drawn as the other lookup grids are: numbered 18-px rows, the title
    // under the mouse hot, and room left empty after the last column.
    cxGrid1->setIndicator(true);
    cxGrid1->setRowHeight(18);
    cxGrid1->setTitleHotTrack(true);
    cxGrid1->setLastColumnFills(false);
    grdColunSelecionado = &cxGrid1->addColumn({.name = "grdColunSelecionado",
                                               .width = 41,
                                               .headerAlignment = Qt::AlignCenter,
                                               .kind = vcl::ColumnKind::CheckBox,
                                               .readOnly = false});
    // Addresses of the member pointers, in grid order, let the loop fill them: i = 0 sets
    // cxGrid1DBTableView1Column2 at grid position 1, and i = 8 sets cxGrid1DBTableView1Column10 at
    // position 9.
    vcl::GridViewColumn** dados[kColunasDados] = {
        &cxGrid1DBTableView1Column2, &cxGrid1DBTableView1Column3, &cxGrid1DBTableView1Column4,
        &cxGrid1DBTableView1Column5, &cxGrid1DBTableView1Column6, &cxGrid1DBTableView1Column7,
        &cxGrid1DBTableView1Column8, &cxGrid1DBTableView1Column9, &cxGrid1DBTableView1Column10};
    for (int i = 0; i < kColunasDados; ++i) {
        // Each call binds a column to whatever the caller's statement holds
        // there, a code in one call and a name in the next: every column
        // reads from the left.
        *dados[i] = &cxGrid1->addColumn({.name = "cxGrid1DBTableView1Column" + std::to_string(i + 2),
                                         .headerAlignment = Qt::AlignCenter,
                                         .minWidth = i == 0 ? 50 : 0,
                                         .alignment = Qt::AlignLeft});
    }
    // This column stays hidden but must exist: the cell drawing reads a row's flag from it by
    // position.
    grdAtivo = &cxGrid1->addColumn({.name = "grdAtivo", .visible = false});
    // Marking a row edits SEL in the query's own rows. Cached updates hold those edits locally,
    // and Open reads them back from the same query.
    Query.cachedUpdates = true;
    cxGrid1->setQuery(&Query);

    Localizar1 =
        criaMenusPesquisa(this, "&Localizar", "Localizar1", "Localizar", &TF_PesquisaGlobal5Report::Localizar1Click);
    popupMenu = PopupMenu1;
    cxGrid1->popupMenu = PopupMenu1;
    Word_Search->popupMenu = PopupMenu2;

    ligaManipuladores(this);
    onCreate = [this](QObject* s) { FormCreate(s); };
    onCloseQuery = [this](QObject* s, bool& c) { FormCloseQuery(s, c); };
    cxGrid1->site()->onDblClick = [this](QObject* s) { cxGrid1DBTableView1DblClick(s); };
    cxGrid1->onCustomDrawCell = [this](vcl::GridViewColumn& c, int r, vcl::CellStyle& st) {
        cxGrid1DBTableView1CustomDrawCell(c, r, st);
    };
    b_SelecionarTodos->onClick = [this](QObject* s) { b_SelecionarTodosClick(s); };
    b_DesmarcarTodos->onClick = [this](QObject* s) { b_DesmarcarTodosClick(s); };
    b_InverterSelecao->onClick = [this](QObject* s) { b_InverterSelecaoClick(s); };
    chkAtivos->onClick = [this](QObject* s) { chkAtivosClick(s); };
    chkInativos->onClick = [this](QObject* s) { chkInativosClick(s); };

    ordenaTabulacao(this, cxGrid1);
}

// Replacing the whole structure puts every field back to its declared default, so a field added
// later is covered without a change here.
void TF_PesquisaGlobal5Report::ResetaParametros() { parametrosPesquisa = TParametrosPesquisa{}; }

// isHidden() tells whether the panel itself was hidden. isVisible() would also be false while the
// window is not yet on screen, and the answer must be right for a search started as the window
// opens.
bool TF_PesquisaGlobal5Report::filtroAtivoVisivel() const { return !pnlAtivo->isHidden(); }

std::optional<std::vector<std::string>> TF_PesquisaGlobal5Report::Open() {
    std::optional<std::vector<std::string>> lista;
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        const bool multipla = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla);
        cxGrid1->setColumnVisible(kColunaMarca, multipla);

        // Only a caller that named no flag column gets this one. The text is upper-cased for the
        // test alone; the statement keeps its own letter case.
        if (p.nomeCampoAtivo.empty() && db::sql::upperAscii(p.Sql).find("ATIVO") != std::string::npos)
            p.nomeCampoAtivo = "ATIVO";
        const bool ativo = !p.nomeCampoAtivo.empty();
        pnlAtivo->setVisible(ativo);
        cxGrid1->bindColumn(kColunaAtivo, p.nomeCampoAtivo);
        // Hiding the boxes does not switch the filter off: searches still read their state, which
        // FormShow sets to active only.
        chkAtivos->setVisible(!p.EscondeCheckAtivoInativo);
        chkInativos->setVisible(!p.EscondeCheckAtivoInativo);

        // This opening supplies the column names that the binding below needs. The searches made
        // in the window reopen the statement with their filters.
        reabre(MontaConsultaRelatorio(p.Sql));

        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->enabled = true;

        // Binding walks the result's columns: a column beyond the grid's
        // eleven fails the call, as the grid has nowhere to show it.
        for (int c = 0; c < kColunaAtivo; ++c) cxGrid1->bindColumn(c, {});
        std::vector<std::string> nomes = nomesDasColunas(Query);
        int posAtivo = -1;
        for (int i = 0; i < static_cast<int>(nomes.size()); ++i) {
            const std::string& nome = nomes[static_cast<std::size_t>(i)];
            // The flag's name is compared as the caller wrote it.
            if (db::sql::upperAscii(nome) == p.nomeCampoAtivo) posAtivo = i;
            // In multiple mode SEL is column 0 and falls on the check box, so positions match. In
            // plain mode the first result column must skip the check box: column 0 goes to grid
            // position 1.
            cxGrid1->bindColumn(multipla ? i : i + 1, nome);
        }
        if (posAtivo >= 0) nomes.erase(nomes.begin() + posAtivo);
        // Only the data columns stay visible; columns left from a wider
        // statement of an earlier call come back when this one needs them.
        const int visiveis = static_cast<int>(nomes.size()) + (multipla ? 0 : 1);
        // For SEL, COD, NOME, ATIVO in multiple mode, three names remain without the flag, so
        // positions 1 and 2 show and the flag's copy at 3 is hidden. For COD, NOME, ATIVO in plain
        // mode, 2 + 1 gives the same limit.
        for (int c = 1; c <= kColunasDados; ++c) cxGrid1->setColumnVisible(c, c < visiveis);
        if (multipla) grdColunSelecionado->caption.clear();
        // SEL still counts here: in multiple mode, SEL with three data columns makes four and
        // takes the fitted widths.
        if (nomes.size() > 3) {
            cxGrid1->setAutoWidth(false);
            cxGrid1->fitColumnsToContents();
        } else {
            cxGrid1->setAutoWidth(true);
        }
        // SEL leaves the list only now, since the visibility limit and the width choice above
        // counted it. DefaultField is applied afterwards and so counts neither SEL nor the flag.
        if (multipla)
            std::erase_if(nomes, [](const std::string& n) { return db::sql::upperAscii(n) == "SEL"; });
        ComboBox1->setItems(nomes);
        escolhePosicao(ComboBox1, p.DefaultField);
        escolhePosicao(ComboBox2, p.DefaultOperator);
        Tag = 1;
        vcl::alignChildren(this);

        if (showModal() == vcl::ModalResult::Ok) {
            lista.emplace();
            // Plain mode takes the row the person accepted; an empty grid
            // gives an empty list.
            if (Query.active() && !Query.isEmpty()) {
                if (multipla) Query.first();
                if (!multipla || Query.recordCount() == 1) {
                    *lista = textosDaLinha();
                } else {
                    // The marks are read from the query, not from the grid. With ResultField 1 and
                    // rows (1, 10), (0, 20), (1, 30), the list becomes 10, 30. With no row marked
                    // it stays empty, which differs from the nullopt of a cancelled call.
                    db::Field& sel = Query.fieldByName("SEL");
                    for (; !Query.eof(); Query.next())
                        if (marcada(sel.asString())) lista->push_back(Query.field(p.ResultField).asString());
                }
            }
        }
    } catch (...) {
        // The exception stops here, so the clean-up below runs after success, cancellation and
        // failure alike.
        vcl::application().handleCurrentException();
    }
    // This must follow the gathering above, which still reads ResultField through the reference p.
    ResetaParametros();
    Query.close();
    cxGrid1->refresh();
    return lista;
}

std::vector<std::string> TF_PesquisaGlobal5Report::textosDaLinha() {
    std::vector<std::string> textos;
    for (int i = 0; i < Query.fieldCount(); ++i) textos.push_back(Query.field(i).asString());
    return textos;
}

// The guard refreshes the grid even when open throws, so the grid does not go on showing rows of
// the statement just closed.
void TF_PesquisaGlobal5Report::reabre(std::vector<std::string> linhas) {
    const auto sincroniza = qScopeGuard([this] { cxGrid1->refresh(); });
    Query.close();
    Query.setSql(std::move(linhas));
    Query.open();
}

void TF_PesquisaGlobal5Report::FormCreate(QObject*) { ResetaParametros(); }

void TF_PesquisaGlobal5Report::FormShow(QObject*) {
    focaInicio(Tag == 1, Word_Search, cxGrid1);
    // Back to "active only" without a search per box: the one search below
    // sees both boxes as they end up.
    {
        const QSignalBlocker a(chkAtivos);
        const QSignalBlocker b(chkInativos);
        chkInativos->setChecked(false);
        chkAtivos->setChecked(true);
    }
    B_Localiza->click();
}

// Accepting must keep the parameters, because Open still needs ResultField once showModal returns.
// On any other result no list is gathered, so they can go at once.
void TF_PesquisaGlobal5Report::FormCloseQuery(QObject*, bool& CanClose) {
    if (modalResult() != vcl::ModalResult::Ok) ResetaParametros();
    CanClose = true;
}

void TF_PesquisaGlobal5Report::B_OKClick(QObject*) { setModalResult(vcl::ModalResult::Ok); }

void TF_PesquisaGlobal5Report::B_CancelaClick(QObject*) { setModalResult(vcl::ModalResult::Cancel); }

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject*) {
    const bool ativo = filtroAtivoVisivel();
    // With neither situation chosen the search ends before touching the query, and the rows and
    // marks already shown remain.
    if (ativo && !chkAtivos->checked() && !chkInativos->checked()) {
        vcl::messageDlg(kMensagemSituacao, vcl::MsgType::Information, vcl::Buttons::Ok);
        return;
    }
    // Every search starts again from the caller's statement: the previous
    // filter and every mark go.
    std::vector<std::string> linhas = MontaConsultaRelatorio(parametrosPesquisa.Sql);
    {
        vcl::CursorGuard ampulheta(vcl::Cursor::HourGlass);
        // Unlike in TF_PesquisaGlobal5, having no word to apply does not end the search. The
        // result is passed on inverted to tell LinhaFiltroAtivo that no word line comes before its
        // own.
        const bool comPalavra = aplicaPalavra(this, linhas);
        if (ativo)
            linhas.push_back(LinhaFiltroAtivo(parametrosPesquisa.nomeCampoAtivo, chkAtivos->checked(),
                                              chkInativos->checked(), !comPalavra));
        reabre(std::move(linhas));
    }
    concluiBusca(Query, cxGrid1, B_OK);
}

void TF_PesquisaGlobal5Report::Word_SearchChange(QObject*) { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void TF_PesquisaGlobal5Report::Word_SearchKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) B_Localiza->click();
}

void TF_PesquisaGlobal5Report::Localizar1Click(QObject*) {
    B_Localiza->click();
    cxGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal5Report::Pesquisar1Click(QObject*) { B_Localiza->click(); }

void TF_PesquisaGlobal5Report::OK1Click(QObject*) { B_OK->click(); }

void TF_PesquisaGlobal5Report::Cancela1Click(QObject*) { B_Cancela->click(); }

// A double click over no rows must not accept the window. In multiple mode the row is marked
// first, so it joins the rows already marked; recNo counts from 1 and grid rows from 0, so record
// 3 is row 2.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject*) {
    if (!Query.active() || Query.isEmpty()) return;
    if (parametrosPesquisa.utilizaMultiplasSelecao) cxGrid1->setCellChecked(Query.recNo() - 1, kColunaMarca, true);
    B_OK->click();
}

// Selection colours win over the flag. Among the other rows, red marks one whose flag is not 1,
// and only while the situation filter is in use; otherwise the text stays black.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(vcl::GridViewColumn&, int Row, vcl::CellStyle& Style) {
    if (Style.selected) {
        Style.font = Qt::white;
        Style.background = QColor(10, 36, 106);
        return;
    }
    const bool ativa = cxGrid1->cellText(Row, kColunaAtivo) == "1";
    Style.font = ativa || !filtroAtivoVisivel() ? QColor(Qt::black) : QColor(Qt::red);
}

// The first refresh aligns the grid with the query before cells are read by row number. The
// bookmark is taken before the loop and restored after it, so the current row is the same at the
// end.
void TF_PesquisaGlobal5Report::marcaTodas(bool (*marca)(const std::string& atual)) {
    cxGrid1->refresh();
    if (!Query.active() || Query.isEmpty()) return;
    const db::Query::Bookmark atual = Query.bookmark();
    for (int linha = 0; linha < Query.recordCount(); ++linha)
        cxGrid1->setCellChecked(linha, kColunaMarca, marca(cxGrid1->cellText(linha, kColunaMarca)));
    Query.gotoBookmark(atual);
    cxGrid1->refresh();
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(QObject*) {
    marcaTodas([](const std::string&) { return true; });
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(QObject*) {
    marcaTodas([](const std::string&) { return false; });
}

// Only the text 0 becomes checked; 1 or any other text becomes unchecked.
void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(QObject*) {
    marcaTodas([](const std::string& atual) { return atual == "0"; });
}

void TF_PesquisaGlobal5Report::chkAtivosClick(QObject*) { B_Localiza->click(); }

void TF_PesquisaGlobal5Report::chkInativosClick(QObject*) { B_Localiza->click(); }

}  // namespace talmo

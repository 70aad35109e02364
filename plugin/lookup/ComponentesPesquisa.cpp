/*
 * Holds the building blocks the lookup windows share: functions that create and place their
 * controls, and functions that run a query behind a grid. escolheLinha carries a whole single
 * choice, from opening the statement to reading the accepted value, while reabreConsulta replaces
 * the statement when the window is already open. Both refresh the grid from a scope guard, so it
 * follows the query even when opening fails. The functions keep no state of their own and work on
 * the form, grid and query passed in.
 */
#include "plugin/lookup/ComponentesPesquisa.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>

namespace talmo {

// The heights add up: 35 for the tool bar and 2 for the line make the band's 37, which is where
// criaPainelPesquisa places the next panel.
FaixaPesquisa criaFaixaPesquisa(vcl::Form* form, int largura) {
    FaixaPesquisa f{};
    f.Panel_ToolBar = new vcl::Panel(form, "Panel_ToolBar");
    f.Panel_ToolBar->setBevel(vcl::Panel::Bevel::None);
    f.Panel_ToolBar->setColor(Qt::white);
    f.Panel_ToolBar->setBounds(0, 0, largura, 37);
    f.Panel_ToolBar->setAlign(vcl::Align::Top);
    f.ToolBar2 = new vcl::ToolBar(f.Panel_ToolBar, "ToolBar2");
    f.ToolBar2->setBounds(0, 0, largura, 35);
    f.ToolBar2->setAlign(vcl::Align::Client);
    f.Bevel_Panel = new vcl::Bevel(f.Panel_ToolBar, "Bevel_Panel", vcl::Bevel::Shape::BottomLine);
    f.Bevel_Panel->setBounds(0, 35, largura, 2);
    f.Bevel_Panel->setAlign(vcl::Align::Bottom);
    return f;
}

// Buttons stand edge to edge in the order given: with a buttonWidth of 60 they start at 0, 60 and
// 120.
void enfileiraBotoes(vcl::ToolBar* barra, std::initializer_list<vcl::SpeedButton*> botoes) {
    int x = 0;
    for (vcl::SpeedButton* b : botoes) {
        b->setBounds(x, 2, barra->buttonWidth, 31);
        x += barra->buttonWidth;
    }
}

vcl::SpeedButton* criaBotaoOK(vcl::ToolBar* barra) {
    auto* b = new vcl::SpeedButton(barra, "B_OK", "&OK");
    vcl::setFontStyle(b, "MS Sans Serif", 8, true, vcl::navy);
    return b;
}

vcl::Panel* criaPainelPesquisa(vcl::Form* form, int largura, int altura) {
    auto* p = new vcl::Panel(form, "Panel1");
    p->setBounds(0, 37, largura, altura);
    p->setAlign(vcl::Align::Top);
    return p;
}

vcl::SpeedButton* criaBotaoPesquisar(QWidget* pai, QRect lugar) {
    auto* b = new vcl::SpeedButton(pai, "B_Pesquisa", "&Pesquisar");
    b->setGlyph(glifoPesquisa());
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setBounds(lugar.x(), lugar.y(), lugar.width(), lugar.height());
    return b;
}

vcl::DBGrid* criaGradePesquisa(vcl::Form* form, db::Query& query) {
    auto* g = new vcl::DBGrid(form, "DBGrid1");
    g->setAlign(vcl::Align::Client);
    g->setTitlesBold(true);
    g->setTitleHotTrack(true);
    // The grid gets the query's address, so reopening that same query later needs only a refresh,
    // not a new binding.
    g->setQuery(&query);
    return g;
}

// Positions count from 1: in a list of five, 3 selects index 2, while 0 or 6 clears the selection.
// The list must be filled before this call, since the range comes from its count.
void escolhePosicao(vcl::ComboBox* lista, int posicao) {
    const int indice = posicao - 1;
    lista->setItemIndex(indice >= 0 && indice < lista->count() ? indice : -1);
}

std::vector<std::string> nomesDasColunas(db::Query& query) {
    std::vector<std::string> nomes;
    for (int i = 0; i < query.fieldCount(); ++i) nomes.push_back(query.field(i).fieldName());
    return nomes;
}

db::Value escolheLinha(vcl::Form* form, db::Query& query, vcl::DBGrid* grade, std::vector<std::string> linhas,
                       int coluna, const std::function<void()>& prepara) {
    // Runs on every exit, also when open or prepara throws, so no call leaves its rows in the
    // query or the grid. On the normal path the value has already been taken from the row when the
    // query closes.
    const auto fecha = qScopeGuard([&] {
        query.close();
        grade->refresh();
    });
    query.close();
    query.clearSql();
    query.setSql(std::move(linhas));
    query.open();
    grade->refresh();
    // Runs with the query open, so prepara can read the column names, and before alignChildren, so
    // panels it shows or hides are taken into account.
    prepara();
    vcl::alignChildren(form);
    db::Value resultado;
    // Anything but an accepted, non-empty result leaves the default value. coluna counts from 1,
    // so 1 reads field 0.
    if (form->showModal() == vcl::ModalResult::Ok && query.active() && !query.isEmpty())
        resultado = query.field(coluna - 1).value();
    return resultado;
}

void reabreConsulta(db::Query& query, vcl::DBGrid* grade, std::vector<std::string> linhas) {
    const auto sincroniza = qScopeGuard([grade] { grade->refresh(); });
    vcl::CursorGuard ampulheta(vcl::Cursor::HourGlass);
    query.setSql(std::move(linhas));  // closes the query first
    query.open();
}

void focaInicio(bool porPalavra, vcl::Edit* palavra, QWidget* grade) {
    if (porPalavra) {
        palavra->setFocus(Qt::OtherFocusReason);
        palavra->selectAll();
    } else {
        grade->setFocus(Qt::OtherFocusReason);
    }
}

// Upper case is the fallback when neither button given is checked, so its own button need not be
// passed.
ModoCaixa modoDosBotoes(const vcl::RadioButton* minusculas, const vcl::RadioButton* identico) {
    if (minusculas->checked()) return ModoCaixa::Minusculas;
    if (identico->checked()) return ModoCaixa::Identico;
    return ModoCaixa::Maiusculas;
}

// The whole name must match in any letter case: RowId does, ROWID_2 does not.
bool ehRowid(const std::string& nome) {
    return QString::fromStdString(nome).compare(QStringLiteral("ROWID"), Qt::CaseInsensitive) == 0;
}

// Stepping to the second row is enough to tell one from several, without counting them all. The
// cursor ends on the first row, wherever it stood before.
Achados contaAchados(db::Query& query) {
    if (query.isEmpty()) return Achados::Nenhum;
    query.first();
    query.next();
    const bool varios = !query.eof();
    query.first();
    return varios ? Achados::Varios : Achados::Um;
}

QIcon glifoPesquisa() { return QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView); }

// The current style draws the check box, so the glyph matches the check boxes of the application.
// The picture is 2 pixels larger each way, leaving a 1-pixel margin, and a mark that is neither
// Marcada nor Desmarcada gets the style's undecided state.
QIcon glifoMarca(Marca marca) {
    QStyle* estilo = QApplication::style();
    QStyleOptionButton opcao;
    const int w = estilo->pixelMetric(QStyle::PM_IndicatorWidth);
    const int h = estilo->pixelMetric(QStyle::PM_IndicatorHeight);
    QPixmap figura(w + 2, h + 2);
    figura.fill(Qt::transparent);
    opcao.rect = QRect(1, 1, w, h);
    opcao.state = QStyle::State_Enabled;
    opcao.state |= marca == Marca::Marcada     ? QStyle::State_On
                   : marca == Marca::Desmarcada ? QStyle::State_Off
                                                : QStyle::State_NoChange;
    QPainter pintor(&figura);
    estilo->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opcao, &pintor);
    return QIcon(figura);
}

}  // namespace talmo

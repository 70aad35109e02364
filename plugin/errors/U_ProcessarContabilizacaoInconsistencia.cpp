/*
 * Lists recorded accounting inconsistencies in a grid and prints them as a report, both fed by one
 * query. The constructor builds the toolbar and grid, lays out the report once, binds the handlers
 * and opens the query. FormCreate looks up the company name and the period text, which
 * RelatorioBeforePrint copies into the header labels when a print starts. The error window reopens
 * the query after creating the form and shows it only if there are rows.
 */
#include "plugin/errors/U_ProcessarContabilizacaoInconsistencia.h"

#include <QApplication>
#include <QStyle>

#include "db/Format.h"
#include "plugin/framework/U_Preview.h"
#include "plugin/session/U_Rotinas.h"

namespace talmo {

namespace {

// The report's columns, in millimetres from the left margin; the description
// takes the rest of the printable width.
struct ColunaRelatorio {
    const char* titulo;
    const char* campo;
    double esquerda, largura;
    report::Align alinhamento;
};
// The last fixed column ends at 83 + 30 = 113 mm, so the description starts after a 2 mm gap. A
// wider or additional column has to move this value too.
constexpr double kInicioDescricao = 115;
const ColunaRelatorio kColunas[] = {
    {"Empresa", "CODIGO_EMPRESA", 0, 14, report::Align::Right},
    {"Data", "DATA", 16, 18, report::Align::Left},
    {"Chave", "CHAVE", 36, 16, report::Align::Right},
    {"Espécie", "ESPECIE", 55, 26, report::Align::Left},
    {"Documento", "DOCUMENTO", 83, 30, report::Align::Left},
};

// The band creates the element and the caller gets a reference to it, to set text, field or
// alignment afterwards. Positions and sizes are in millimetres, pontos in points.
template <class E>
E& elemento(report::Band& banda, double esquerda, double topo, double largura, double altura, double pontos,
            bool negrito = false, bool italico = false) {
    E& e = banda.add<E>(esquerda, topo, largura, altura);
    e.font.family = "Arial";
    e.font.sizePt = pontos;
    e.font.bold = negrito;
    e.font.italic = italico;
    return e;
}

report::Label& rotulo(report::Band& banda, double esquerda, double topo, double largura, double altura,
                      const char* texto, double pontos, bool negrito = false, bool italico = false) {
    auto& l = elemento<report::Label>(banda, esquerda, topo, largura, altura, pontos, negrito, italico);
    l.text = texto;
    return l;
}

}  // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner) {
    setName("F_ProcessarContabilizacaoInconsistencia");
    setCaption("Inconsistências Contábeis");
    setBorderStyle(vcl::BorderStyle::Sizeable, true, true, true);
    setClientSize(885, 560);

    ToolButton1 = ToolBar1->addDivider("ToolButton1", 66, 8);
    B_Imprime = novoBotao(ToolBar1, "B_Imprime", 74, "&Imprime", "Imprimir o relatório");
    B_Imprime->setGlyph(QApplication::style()->standardIcon(QStyle::SP_FileIcon));

    // The first 250 characters become DESCRICAO for the grid, while i.* still carries the full
    // DESCRICAO_ERRO that the report's memo reads.
    Q_Inconsistencia.setSql({"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
                             "  from talmo_fis.inconsistencia_contabilizacao i", " order by i.data, i.especie"});

    cxGrid1 = new vcl::Grid(this, "cxGrid1");
    const struct {
        const char* nome;
        const char* titulo;
        const char* campo;
        int largura;
    } colunas[] = {
        {"cxGrid1DBTableView1CODIGO_EMPRESA", "Empresa", "CODIGO_EMPRESA", 76},
        {"cxGrid1DBTableView1DATA", "Data", "DATA", 74},
        {"cxGrid1DBTableView1CHAVE", "Chave", "CHAVE", 69},
        {"cxGrid1DBTableView1ESPECIE", "Espécie", "ESPECIE", 126},
        {"cxGrid1DBTableView1DOCUMENTO", "Documento", "DOCUMENTO", 146},
        {"cxGrid1DBTableView1DESCRICAO", "Descrição", "DESCRICAO", 400},
    };
    for (const auto& c : colunas) cxGrid1->addColumn({c.nome, c.titulo, c.campo, c.largura, Qt::AlignCenter});
    cxGrid1->setFooterVisible(true);
    cxGrid1->addFooterSummary({0, "CODIGO_EMPRESA", vcl::SummaryKind::Count, "Total:,0"});
    cxGrid1->setAlign(vcl::Align::Client);

    montaRelatorio();

    // The base constructor has already bound onCreate to its own FormCreate, and that method is
    // not virtual. Binding the event again is what makes this class's version run.
    onCreate = [this](QObject* s) { FormCreate(s); };
    B_Imprime->onClick = [this](QObject* s) { B_ImprimeClick(s); };
    Relatorio.beforePrint = [this](report::Report&) { RelatorioBeforePrint(nullptr); };

    // The listing's rows are there as soon as the window exists.
    Q_Inconsistencia.open();
    cxGrid1->setQuery(&Q_Inconsistencia);
}

// Members go in reverse order of declaration: the report first, then the pipeline it reads from,
// then the query the pipeline refers to. Reordering them in the class would break this.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::montaRelatorio() {
    report::Report& r = Relatorio;
    r.page.paperWidth = 210.079;
    r.page.paperHeight = 296.863;
    r.page.orientation = report::Orientation::Portrait;
    r.page.marginTop = 6.35;
    r.page.marginLeft = 6.35;
    r.page.marginRight = 6.35;
    r.page.marginBottom = 19.05;
    r.page.documentName = "Relação Inconsistências Contabilização";
    r.deviceType = report::Report::Device::Screen;
    r.pipeline = &Q_Relatorio;
    // Read after the paper width and margins are set, since the widths below derive from it. With
    // 6.35 mm taken off each side of 210.079, W is 197.379 and the description gets 82.379.
    const double W = r.page.printableWidth();

    report::Band& cab = r.pageHeader;
    cab.height = 38.1;
    rotulo(cab, 0, 1, W, 8, "Relação Inconsistências Contabilização", 14, true).alignment = report::Align::Right;
    cab.add<report::Line>(0, 10.5, W, 0);
    rotulo(cab, 0, 13, 17, 5, "Empresa:", 9);
    // The label's address is kept so that its text can change at print time; the dash only holds
    // the place.
    pplbEmpresa = &rotulo(cab, 18, 13, W - 18, 5, "-", 9, false, true);
    pplbEmpresa->name = "pplbEmpresa";
    rotulo(cab, 0, 19, 17, 5, "Período:", 9);
    pplbPeriodo = &rotulo(cab, 18, 19, W - 18, 5, "-", 9, false, true);
    pplbPeriodo->name = "pplbPeriodo";
    cab.add<report::Line>(0, 27.5, W, 0);
    for (const ColunaRelatorio& c : kColunas)
        rotulo(cab, c.esquerda, 29, c.largura, 4.5, c.titulo, 8).alignment = c.alinhamento;
    rotulo(cab, kInicioDescricao, 29, W - kInicioDescricao, 4.5, "Descrição", 8);
    cab.add<report::Line>(0, 34.5, W, 0);

    // The detail grows with the description, printed in full.
    report::Band& det = r.detail;
    det.height = 5;
    for (const ColunaRelatorio& c : kColunas) {
        auto& d = elemento<report::DataText>(det, c.esquerda, 0.5, c.largura, 4, 8);
        d.name = std::string("ppDB") + c.campo;
        d.field = c.campo;
        d.alignment = c.alinhamento;
    }
    auto& descricao = elemento<report::Memo>(det, kInicioDescricao, 0.5, W - kInicioDescricao, 4, 8);
    descricao.name = "ppDBDESCRICAO_ERRO";
    descricao.field = "DESCRICAO_ERRO";
    descricao.stretch = true;

    report::Band& rod = r.pageFooter;
    rod.height = 9;
    rotulo(rod, 0, 1, 90, 4.5, "Talmo - Sistemas Corporativos - RB", 9);
    rod.add<report::Line>(0, 6, W, 0);
    rotulo(rod, 0, 6.5, 16, 4.5, "Emissão:", 9);
    auto& emissao = elemento<report::SystemVariable>(rod, 16, 6.5, 30, 4.5, 9);
    emissao.variable = report::SystemVar::PrintDateTime;
    emissao.displayFormat = "dd/mm/yyyy";
    rotulo(rod, W - 30, 6.5, 12, 4.5, "Pag.:", 9);
    auto& pagina = elemento<report::SystemVariable>(rod, W - 18, 6.5, 18, 4.5, 9);
    pagina.variable = report::SystemVar::PageNumber;
    pagina.alignment = report::Align::Right;
}

// Calls the base step itself, since the rebound onCreate no longer reaches it. Company and period
// are kept as finished text, so filling the header at print time needs no further look-up.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    // The print dialog goes through the window framework, modal like every dialog.
    InstalaDialogoImpressao();
    sEmpresaContabil = BuscaNomeEmpresa(EmpresaAtual().asFloat());
    const std::string& formato = db::formatSettings().shortDateFormat;
    const db::DateTime inicio = DataHoraServidor();
    const db::DateTime fim = DataHoraServidor();
    sPeriodoContabil = db::formatDateTime(formato, inicio) + " a " + db::formatDateTime(formato, fim);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*) {
    // The layout starts with the screen as its device, so the printer has to be chosen before
    // print.
    Relatorio.deviceType = report::Report::Device::Printer;
    Relatorio.print();
}

// Overwrites both labels without a test: if FormCreate stopped before filling the strings, the
// header shows blanks instead of dashes.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject*) {
    pplbEmpresa->text = sEmpresaContabil;
    pplbPeriodo->text = sPeriodoContabil;
}

}  // namespace talmo

// The printed report, read back from the PDF that "&Imprime" writes: the
// filter echo, the groups and their captions, every row, the totals tying out
// to the printed rows, and the customer summary section.
#include <QBuffer>
#include <QImage>

#include "JanelaTeste.h"
#include "report/Viewer.h"

using namespace talmo;
using namespace talmo::test;

namespace {

std::string tudo(const std::vector<PaginaPdf>& paginas) {
    std::string s;
    for (const auto& p : paginas) s += p.texto();
    return s;
}

bool contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

TEST_F(Janela, TheFixturesReportTiesOutAndEchoesEveryFilter) {
    periodo("01/01/2026", "30/06/2026", "15/06/2026");
    janela->chkImprimirResumo->setChecked(true);
    const auto paginas = imprime();
    ASSERT_EQ(paginas.size(), 2u) << "the listing, then the summary on a page of its own";
    const Conferencia c = confere(paginas);
    EXPECT_TRUE(c.falhas.empty()) << c.falhas.front();
    EXPECT_EQ(c.grupos, (std::vector<std::string>{"1 - ALFA COMERCIAL LTDA", "2 - BETA SERVIÇOS S.A.",
                                                  "3 - GAMA & FILHOS ME"}));

    // Every row of the run, with the values the statement gives.
    const auto linhas = lerLinhas(janela->qryRelatorio);
    EXPECT_EQ(c.linhasDetalhe, static_cast<int>(linhas.size()));
    Totais esperado{};
    auto& q = janela->qryRelatorio;
    for (q.first(); !q.eof(); q.next())
        for (int i = 0; i < 10; ++i) esperado[i] += std::llround(q.fieldByName(kColunasSomadas[i]).asFloat() * 100);
    EXPECT_EQ(c.somaLinhas, esperado) << "the printed rows are the selection's rows";
    const std::string pagina1 = paginas[0].texto();
    for (q.first(); !q.eof(); q.next()) EXPECT_TRUE(contem(pagina1, q.fieldByName("NUMERO_TITULO").asString()));

    // The filter echo.
    const std::string& cab = c.textoCabecalho;
    for (const char* s : {"Empresa Local: 0 - <Todas>", "Empresa: 1 - TALMO ALIMENTOS S.A.",
                          "Período: Emissão entre 01/01/2026 à 30/06/2026", "Data Base: 15/06/2026",
                          "Grupo: 0 - < Todos >", "Conta Contábil: 0 - < Todos >", "Cliente: 0 - < Todos >",
                          "Espécie Cobrança: 0 - < Todas >", "Borderô: 0 - < Todos >", "Imprimir Títulos Borderô",
                          "Verificar Recebimento pela Data Crédito Conta", "Adiantamento", "Previsões", "Vencidos"})
        EXPECT_TRUE(contem(cab, s)) << s << "\n" << cab;
    EXPECT_TRUE(contem(pagina1, "Usuário: TESTE"));
    EXPECT_TRUE(contem(pagina1, "Página 1 de 2"));

    // The summary: its own header, the period without a prefix, no bordero row,
    // and one row per customer equal to that customer's group.
    const std::string resumo = paginas[1].texto();
    EXPECT_TRUE(contem(resumo, "Resumo Total por Cliente"));
    EXPECT_TRUE(contem(resumo, "Período: 01/01/2026 à 30/06/2026"));
    EXPECT_FALSE(contem(resumo, "Emissão entre"));
    EXPECT_FALSE(contem(resumo, "Borderô:"));
    ASSERT_EQ(c.resumo.size(), 3u);
    EXPECT_EQ(c.resumo.at("1"), c.porGrupo.at("1 - ALFA COMERCIAL LTDA"));
    EXPECT_EQ(c.resumo.at("2"), c.porGrupo.at("2 - BETA SERVIÇOS S.A."));
    EXPECT_EQ(c.resumo.at("3"), c.porGrupo.at("3 - GAMA & FILHOS ME"));
    ASSERT_TRUE(c.totalResumo && c.totalGeral);
    EXPECT_EQ(*c.totalResumo, *c.totalGeral);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Janela, BreakByAccountSwapsCaptionsAndFields) {
    periodo("01/01/2026", "30/06/2026", "15/06/2026");
    janela->rgQuebra->setItemIndex(1);
    janela->rgPeriodo->setItemIndex(1);
    const auto paginas = imprime();
    ASSERT_FALSE(paginas.empty());
    const Conferencia c = confere(paginas);
    EXPECT_TRUE(c.falhas.empty()) << c.falhas.front();
    // Groups follow the break key: the account's description, then its code.
    EXPECT_EQ(c.grupos, (std::vector<std::string>{"1201 - PRESTAÇÃO DE SERVIÇOS", "1101 - VENDA DE MERCADORIAS"}));
    const std::string texto = tudo(paginas);
    EXPECT_TRUE(contem(texto, "Conta Contábil 1101 - VENDA DE MERCADORIAS")) << "group caption, then the account";
    EXPECT_TRUE(contem(texto, "2 - BETA SERVIÇOS S.A.")) << "the customer in the detail column";
    EXPECT_TRUE(contem(c.textoCabecalho, "Período: Baixa entre 01/01/2026 à 30/06/2026"));
    // The column caption says what the column holds now.
    EXPECT_TRUE(contem(c.textoCabecalho, "Emissão Cliente Chave")) << c.textoCabecalho;
    EXPECT_FALSE(contem(texto, "Resumo Total por Cliente")) << "unchecked: the report ends with the grand totals";
    EXPECT_TRUE(contem(paginas.back().texto(), "Página 1 de 1"));
}

TEST_F(Janela, AChosenBorderoPrintsItsNumberAlone) {
    periodo("01/01/2026", "30/06/2026", "15/06/2026");
    janela->ChkBxTituloBordero->setChecked(true);
    digita(janela->NumEdtBordero, "500");
    const auto paginas = imprime();
    ASSERT_FALSE(paginas.empty());
    const Conferencia c = confere(paginas);
    EXPECT_TRUE(contem(c.textoCabecalho, "Borderô: 500\n") || contem(c.textoCabecalho, "Borderô: 500 ")) << c.textoCabecalho;
    EXPECT_EQ(c.linhasDetalhe, 1);
    EXPECT_TRUE(c.falhas.empty()) << c.falhas.front();
}

TEST_F(Janela, ThePreviewHasAnOutlineNodePerGroup) {
    periodo("01/01/2026", "30/06/2026", "15/06/2026");
    std::vector<std::string> grupos;
    script.onForm = [&](vcl::Form& f) {
        auto& preview = dynamic_cast<TF_Preview&>(f);
        preview.ppViewer1->document()->finish();
        for (const auto& n : preview.ppViewer1->document()->outline())
            if (!n.isPage) grupos.push_back(n.caption.toStdString());
        return vcl::ModalResult::Cancel;
    };
    clica(janela->B_Visualiza);
    EXPECT_EQ(grupos, (std::vector<std::string>{"1 - ALFA COMERCIAL LTDA", "2 - BETA SERVIÇOS S.A.",
                                                "3 - GAMA & FILHOS ME"}));
}

// The company's logo is read once per window: a later change on the server
// shows in the next window, never halfway through a session of reports.
TEST_F(Janela, TheLogoIsLoadedOncePerWindow) {
    auto bmp = [](QColor cor) {
        QImage img(40, 14, QImage::Format_RGB32);
        img.fill(cor);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "BMP");
        return db::Blob(bytes.begin(), bytes.end());
    };
    executa("UPDATE TALMO_FIS.EMPRESA SET LOGOTIPO = :L WHERE CODIGO_EMPRESA = 1", {{"L", db::Value(bmp(Qt::red))}});
    periodo("01/01/2026", "30/06/2026", "15/06/2026");
    imprime();
    const auto primeiro = janela->pp.principal.logo->picture;
    EXPECT_FALSE(primeiro.empty());
    executa("UPDATE TALMO_FIS.EMPRESA SET LOGOTIPO = :L WHERE CODIGO_EMPRESA = 1", {{"L", db::Value(bmp(Qt::blue))}});
    imprime();
    EXPECT_EQ(janela->pp.principal.logo->picture, primeiro);

    // An unreadable logo leaves the image empty and the report prints.
    executa("UPDATE TALMO_FIS.EMPRESA SET LOGOTIPO = :L WHERE CODIGO_EMPRESA = 1",
            {{"L", db::Value(db::Blob{1, 2, 3, 4, 5, 6, 7, 8, 9})}});
    janela = vcl::makeForm<TF_RTituloReceberDataMovimentacao>();
    janela->F_PesquisaGlobal5 = pesquisa;
    janela->showForm();
    periodo("01/01/2026", "30/06/2026", "15/06/2026");
    EXPECT_FALSE(imprime().empty());
    EXPECT_TRUE(janela->pp.principal.logo->picture.empty());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace

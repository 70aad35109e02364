// The printed report on a generated database of 100,000 titles (a year of
// them, every situation): the printed totals tie out to the printed rows and
// equal the selection's own sums to the cent, and the customer summary agrees
// with the listing customer by customer.
#include "JanelaTeste.h"

using namespace talmo;
using namespace talmo::test;

namespace {

class Volume : public Janela {
protected:
    Volume() : Janela(100000) {}
};

TEST_F(Volume, PrintedTotalsEqualTheSelectionsSumsAndTheSummaryAgreesWithTheListing) {
    periodo("01/01/2026", "31/12/2026", "15/06/2026");
    janela->chkImprimirResumo->setChecked(true);
    janela->ChkBxTituloBaixaPerda->setChecked(true);
    janela->ChkBxTituloBordero->setChecked(true);
    const auto paginas = imprime();
    ASSERT_GT(paginas.size(), 100u);
    const Conferencia c = confere(paginas);
    for (std::size_t i = 0; i < std::min<std::size_t>(c.falhas.size(), 10); ++i) ADD_FAILURE() << c.falhas[i];

    auto& q = janela->qryRelatorio;
    Totais selecao{};
    std::map<std::string, Totais> porCliente;
    for (q.first(); !q.eof(); q.next()) {
        Totais& cli = porCliente[q.fieldByName("CODIGO_CLIENTE").asString()];
        for (int i = 0; i < 10; ++i) {
            const long long v = std::llround(q.fieldByName(kColunasSomadas[i]).asFloat() * 100);
            selecao[i] += v;
            cli[i] += v;
        }
    }
    EXPECT_EQ(c.linhasDetalhe, q.recordCount());
    ASSERT_TRUE(c.totalGeral);
    EXPECT_EQ(*c.totalGeral, selecao);

    // By emission date and without the credit-date rule, the summary's row of a
    // customer holds the totals of that customer's rows in the listing.
    ASSERT_EQ(c.resumo.size(), porCliente.size());
    int diferentes = 0;
    for (const auto& [codigo, totais] : porCliente) {
        const auto it = c.resumo.find(codigo);
        if (it == c.resumo.end() || it->second != totais) ++diferentes;
    }
    EXPECT_EQ(diferentes, 0);
    ASSERT_TRUE(c.totalResumo);
    EXPECT_EQ(*c.totalResumo, *c.totalGeral);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace

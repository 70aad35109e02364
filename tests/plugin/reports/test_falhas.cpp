// The report window under server faults: every statement that a preview or a
// print executes is failed in turn, through the data-access layer's seam.
// Each such run ends in the library's own error window with a message, shows
// or writes nothing (a PDF already at the target keeps its bytes), and the
// next run shows the right rows again. A lost connection and a fetch that
// stops half-way end the same way, and the run after reconnecting is right.
#include <fstream>
#include <regex>
#include <sstream>

#include "JanelaTeste.h"
#include "db/Faults.h"
#include "plugin/errors/U_Erro.h"

using namespace talmo;
using namespace talmo::test;
namespace faults = db::faults;

namespace {

std::string conteudo(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The page's text without the clock's time (the footer prints it).
std::string semHora(const std::string& texto) {
    static const std::regex hora("[0-9]{2}:[0-9]{2}(:[0-9]{2})?");
    return std::regex_replace(texto, hora, "hh:mm");
}

struct Resultado {
    std::vector<std::string> erros;  // the error window's texts, in order
    std::string saida;               // the preview's pages or the PDF's text
    std::vector<std::string> linhas;  // the selection's rows, when it is open
};

class Falhas : public Janela {
protected:
    void SetUp() override {
        Janela::SetUp();
        // Errors go to the library's error window, as in the ERP.
        vcl::application().onException = [](const std::exception& e) {
            auto* erro = vcl::application().createForm<TF_Erro>(vcl::application().window());
            erro->Translate(nullptr, e);
            erro->free();
        };
        preenche();
        alvo = std::make_unique<ArquivoTemporario>("falhas.pdf");
    }
    void preenche() {
        periodo("01/01/2026", "30/06/2026", "15/06/2026");
        janela->chkImprimirResumo->setChecked(true);
        janela->chkImprimirFaixas->setChecked(true);
    }
    void TearDown() override {
        faults::clear();
        Janela::TearDown();
    }

    // One "&Visualiza" or "&Imprime" into `alvo`, whatever comes up answered.
    Resultado roda(bool imprimir) {
        Resultado r;
        script.onForm = [&](vcl::Form& f) {
            if (auto* erro = dynamic_cast<TF_Erro*>(&f)) {
                r.erros.push_back(erro->Memo1->textValue());
                return vcl::ModalResult::Ok;
            }
            if (auto* preview = dynamic_cast<TF_Preview*>(&f)) {
                report::Document* doc = preview->ppViewer1->document();
                if (doc)
                    for (int p = 1; p <= doc->pageCount(); ++p) r.saida += doc->page(p).text.toStdString() + "\f";
                return vcl::ModalResult::Cancel;
            }
            ADD_FAILURE() << "unexpected window " << f.objectName().toStdString();
            return vcl::ModalResult::Cancel;
        };
        if (imprimir) {
            report::setPrinterSetupHook([this](QPrinter& p) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(QString::fromStdString(alvo->caminho.string()));
            });
            script.onPrint = [](QPrinter&, const vcl::PrintRequest&) { return true; };
        }
        clica(imprimir ? janela->B_Imprime : janela->B_Visualiza);
        script.onForm = nullptr;
        script.onPrint = nullptr;
        report::setPrinterSetupHook({});
        if (imprimir && conteudo(alvo->caminho) != kAnterior)
            for (const auto& p : lePdf(alvo->caminho.string())) r.saida += p.texto() + "\f";
        r.saida = semHora(r.saida);
        if (janela->qryRelatorio.active()) r.linhas = assinaturas(lerLinhas(janela->qryRelatorio));
        return r;
    }
    void poeAnterior() { std::ofstream(alvo->caminho, std::ios::binary) << kAnterior; }
    // After a lost connection the ERP connects again and the person opens the
    // report anew: closing the database closed the window's company lists.
    void reconecta() {
        janela.reset();
        erp.database.close();
        executa("BEGIN TALMO.PKG_TALMO.SET_EMPRESA(1); END;");
        acertaRelogio(dia(15, 6).days() + 0.5, erp.engine());
        janela = vcl::makeForm<TF_RTituloReceberDataMovimentacao>();
        janela->F_PesquisaGlobal5 = pesquisa;
        janela->showForm();
        QApplication::processEvents();
        preenche();
    }

    // Runs the action once per statement it executes, that statement meeting
    // `falha`; checks each run and the one after it.
    void cadaInstrucao(bool imprimir, faults::Kind falha) {
        poeAnterior();
        faults::set({faults::Kind::Count, 0, {}, 0});
        const Resultado limpo = roda(imprimir);
        const long long instrucoes = faults::statements();
        faults::clear();
        ASSERT_TRUE(limpo.erros.empty()) << limpo.erros.front();
        ASSERT_FALSE(limpo.linhas.empty());
        ASSERT_NE(limpo.saida.find("000100/1"), std::string::npos);
        ASSERT_GT(instrucoes, 5);

        int falharam = 0, disparadas = 0;
        for (long long n = 1; n <= instrucoes; ++n) {
            SCOPED_TRACE("statement " + std::to_string(n) + " of " + std::to_string(instrucoes));
            poeAnterior();
            faults::set({falha, n, {}, 1});
            const Resultado r = roda(imprimir);
            const bool disparou = faults::fired();
            faults::clear();
            if (!disparou) {
                // A fetch plan on a statement that fetches nothing (a DELETE): nothing happened.
                EXPECT_EQ(r.saida, limpo.saida);
                continue;
            }
            ++disparadas;
            if (r.erros.empty()) {
                // Only the logo may fail unnoticed: the report prints without it.
                EXPECT_EQ(r.saida, limpo.saida) << "a failure that went unreported changed the report";
            } else {
                ++falharam;
                EXPECT_EQ(r.erros.size(), 1u);
                EXPECT_FALSE(r.erros.front().empty());
                EXPECT_EQ(r.saida, "") << "a failed run showed or wrote a report";
                EXPECT_EQ(conteudo(alvo->caminho), kAnterior) << "the file at the target was touched";
            }
            EXPECT_FALSE(janela->botaoClicado()) << "the toolbar stays locked";
            if (falha != faults::Kind::StatementFails) {
                if (!r.erros.empty()) {
                    // The connection is gone: the next run says so, and nothing else.
                    const Resultado morto = roda(imprimir);
                    ASSERT_EQ(morto.erros.size(), 1u);
                    EXPECT_NE(morto.erros.front().find("ORA-03114"), std::string::npos) << morto.erros.front();
                    EXPECT_EQ(morto.saida, "");
                }
                reconecta();
            }
            const Resultado depois = roda(imprimir);
            EXPECT_TRUE(depois.erros.empty()) << depois.erros.front();
            EXPECT_EQ(depois.linhas, limpo.linhas);
            EXPECT_EQ(depois.saida, limpo.saida);
        }
        EXPECT_GT(falharam, 0);
        EXPECT_LE(disparadas - falharam, 3) << "only the logo lookups (listing, summary, aging) may fail unnoticed";
    }

    static constexpr const char* kAnterior = "%PDF-1.4 o relatório de ontem";
    std::unique_ptr<ArquivoTemporario> alvo;
};

TEST_F(Falhas, EveryStatementOfAPreviewFailsInTurn) { cadaInstrucao(false, faults::Kind::StatementFails); }

TEST_F(Falhas, EveryStatementOfAPrintFailsInTurn) { cadaInstrucao(true, faults::Kind::StatementFails); }

TEST_F(Falhas, TheConnectionDropsAtEveryStatementOfAPrint) { cadaInstrucao(true, faults::Kind::ConnectionDrops); }

TEST_F(Falhas, AFetchStopsAfterItsFirstRowInEveryStatementOfAPreview) {
    cadaInstrucao(false, faults::Kind::FetchStops);
}

}  // namespace

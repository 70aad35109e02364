// What every lookup dialog must do alike, as tables over the dialogs: giving
// up by Cancel, Esc or closing the window; hostile words searched literally
// (or bound) without altering any statement; hot titles in the grids. Also
// the screenshots of the three dialogs (only with ERP_SCREENSHOT_DIR set).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include "plugin/lookup/C_PesquisaGlobal.h"
#include "plugin/lookup/C_PesquisaGlobal2.h"
#include "plugin/lookup/C_PesquisaGlobal5.h"
#include "plugin/lookup/C_PesquisaGlobal5Report.h"
#include "tests/plugin/lookup/BaseClientes.h"
#include "tests/plugin/lookup/PalavrasHostis.h"
#include "vcl/DialogScript.h"

namespace {

using namespace lookuptest;
using talmo::TF_PesquisaGlobal;
using talmo::TF_PesquisaGlobal2;
using talmo::TF_PesquisaGlobal5;
using talmo::TF_PesquisaGlobal5Report;

const char* const kSqlClientes = "select CODIGO as \"Código\", NOME as \"Nome\" from CLIENTE order by CODIGO";
const char* const kSqlPalavra =
    "select CODIGO as \"Código\", NOME as \"Nome\" from CLIENTE where UPPER(NOME) like :WordSearch order by CODIGO";

// One dialog behind one face: open it on the customers with the person's
// actions, and tell whether the call came back empty-handed. `resposta`
// answers the modal display only when the dialog sets no result itself.
struct Dialogo {
    const char* nome;
    std::function<vcl::Form*()> form;
    std::function<QTableView*()> grade;  // the cells as the person sees them
    std::function<int()> tituloQuente;
    std::function<QWidget*()> palavra;
    std::function<bool(const std::function<void(vcl::Form&)>&, vcl::ModalResult resposta)> abreVazio;
};

class Comum : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        baseDeDados();
        auto& app = vcl::application();
        d1 = app.createForm<TF_PesquisaGlobal>(app.window());
        d2 = app.createForm<TF_PesquisaGlobal2>(app.window());
        d5 = app.createForm<TF_PesquisaGlobal5>(app.window());
        dr = app.createForm<TF_PesquisaGlobal5Report>(app.window());
    }
    static void TearDownTestSuite() {
        for (vcl::Form* f : std::initializer_list<vcl::Form*>{d1, d2, d5, dr}) f->free();
    }
    void SetUp() override {
        erros.clear();
        vcl::application().onException = [this](const std::exception& e) { erros.push_back(e.what()); };
    }
    void TearDown() override { vcl::application().onException = nullptr; }

    static bool mostra(const std::function<void(vcl::Form&)>& acoes, vcl::ModalResult resposta,
                       const std::function<bool()>& chamada) {
        vcl::DialogScript script;
        script.onForm = [&](vcl::Form& f) {
            acoes(f);
            return resposta;
        };
        return chamada();
    }

    static std::vector<Dialogo> dialogos() {
        return {
            {"TF_PesquisaGlobal", [] { return d1; }, [] { return d1->DBGrid1; }, [] { return d1->DBGrid1->hotTitle(); },
             [] { return d1->Word_Search; },
             [](const auto& acoes, vcl::ModalResult r) {
                 return mostra(acoes, r, [] {
                     d1->Query.close();
                     d1->Query.setSqlText(kSqlPalavra);
                     d1->WordSearch = true;
                     return d1->Open().isNull();
                 });
             }},
            {"TF_PesquisaGlobal2", [] { return d2; }, [] { return d2->DBGrid1; }, [] { return d2->DBGrid1->hotTitle(); },
             [] { return d2->Word_Search; },
             [](const auto& acoes, vcl::ModalResult r) {
                 return mostra(acoes, r, [] {
                     return d2->Open(kSqlClientes, 1, 2, 1, TF_PesquisaGlobal2::pgWordSearch).isNull();
                 });
             }},
            {"TF_PesquisaGlobal5", [] { return d5; }, [] { return d5->DBGrid1; }, [] { return d5->DBGrid1->hotTitle(); },
             [] { return d5->Word_Search; },
             [](const auto& acoes, vcl::ModalResult r) {
                 return mostra(acoes, r, [] {
                     return d5->Open(kSqlClientes, 1, 2, 3, talmo::pgWordSearch).isNull();
                 });
             }},
            {"TF_PesquisaGlobal5Report", [] { return dr; }, [] { return dr->cxGrid1->site(); },
             [] { return dr->cxGrid1->hotTitle(); }, [] { return dr->Word_Search; },
             [](const auto& acoes, vcl::ModalResult r) {
                 return mostra(acoes, r, [] {
                     dr->parametrosPesquisa.Sql = kSqlClientes;
                     return !dr->Open().has_value();
                 });
             }},
        };
    }

    static inline TF_PesquisaGlobal* d1 = nullptr;
    static inline TF_PesquisaGlobal2* d2 = nullptr;
    static inline TF_PesquisaGlobal5* d5 = nullptr;
    static inline TF_PesquisaGlobal5Report* dr = nullptr;
    std::vector<std::string> erros;
};

// The key itself must end the dialog with Cancel: the display is answered
// with OK, so a key that did nothing would bring a value back.
TEST_F(Comum, CancelEscAndClosingEndEveryDialogWithNothing) {
    struct Gesto {
        const char* nome;
        std::function<void(const Dialogo&)> faz;
    };
    const Gesto gestos[] = {
        {"Cancel button",
         [](const Dialogo& d) {
             auto* b = d.form()->findChild<vcl::SpeedButton*>(QStringLiteral("B_Cancela"));
             ASSERT_NE(b, nullptr);
             QTest::mouseClick(b, Qt::LeftButton);
         }},
        {"Esc in the grid",
         [](const Dialogo& d) {
             d.grade()->setFocus();
             tecla(d.grade(), Qt::Key_Escape);
         }},
        {"closing the window", [](const Dialogo& d) { d.form()->close(); }},
    };
    for (const Dialogo& d : dialogos()) {
        for (const Gesto& g : gestos) {
            SCOPED_TRACE(std::string(d.nome) + ", " + g.nome);
            vcl::ModalResult visto = vcl::ModalResult::None;
            const bool vazio = d.abreVazio(
                [&](vcl::Form& f) {
                    ASSERT_EQ(f.modalResult(), vcl::ModalResult::None) << "the dialog must be waiting";
                    g.faz(d);
                    visto = f.modalResult();
                },
                vcl::ModalResult::Ok);
            EXPECT_EQ(visto, vcl::ModalResult::Cancel);
            EXPECT_TRUE(vazio);
        }
    }
    // Esc in the word field: the dialogs whose menu belongs to the form.
    for (const Dialogo& d : dialogos()) {
        if (d.form() == d1) continue;  // its menu belongs to the grid alone
        SCOPED_TRACE(d.nome);
        vcl::ModalResult visto = vcl::ModalResult::None;
        EXPECT_TRUE(d.abreVazio(
            [&](vcl::Form& f) {
                d.palavra()->setFocus();
                tecla(d.palavra(), Qt::Key_Escape);
                visto = f.modalResult();
            },
            vcl::ModalResult::Ok));
        EXPECT_EQ(visto, vcl::ModalResult::Cancel);
    }
    EXPECT_TRUE(erros.empty());
}

// Each hostile word pasted into each search: the rows found are exactly the
// ones the engine finds with the word as a bound value, and the customer
// table is what it was.
TEST_F(Comum, HostileWordsFindWhatABoundValueFindsAndAlterNoStatement) {
    for (const std::string& palavra : palavrasHostis()) {
        SCOPED_TRACE("[" + palavra + "]");
        // The earlier single-choice dialog: the identical mode, "Contendo".
        mostra([&](vcl::Form&) {
            QTest::mouseClick(d2->RadioIdentico, Qt::LeftButton, {}, QPoint(5, 5));
            cola(d2->Word_Search, palavra);
            QTest::mouseClick(d2->B_Pesquisa, Qt::LeftButton);
            const std::string digitada = d2->Word_Search->text().toStdString();
            EXPECT_EQ(codigosNaGrade(d2->DBGrid1, 0), codigosComo("NOME", "%" + talmo::LimpaValor(digitada) + "%"));
            const auto& l = d2->Query.sql();
            ASSERT_EQ(l.size(), 6u);
            EXPECT_EQ(l[1], kSqlClientes);
            EXPECT_EQ(l[3], talmo::kMarcaWhere);
            EXPECT_EQ(l[5], talmo::kMarcaOrderBy);
        }, vcl::ModalResult::Cancel, [] { return d2->Open(kSqlClientes, 1, 2, 1, TF_PesquisaGlobal2::pgWordSearch).isNull(); });

        // The first generation: the word only ever becomes the bound value.
        mostra([&](vcl::Form&) {
            cola(d1->Word_Search, palavra);
            tecla(d1->Word_Search, Qt::Key_Return);
            const std::string valor =
                talmo::ValorPalavra(d1->Word_Search->text().toStdString(), talmo::ModoPalavra::Conteudo);
            EXPECT_EQ(d1->Query.paramByName("WordSearch").value(), db::Value(valor));
            EXPECT_EQ(codigosNaGrade(d1->DBGrid1, 0), codigosComo("UPPER(NOME)", valor));
            EXPECT_EQ(d1->Query.sqlText(), kSqlPalavra);
        }, vcl::ModalResult::Cancel, [] {
            d1->Query.close();
            d1->Query.setSqlText(kSqlPalavra);
            d1->WordSearch = true;
            return d1->Open().isNull();
        });

        // The multiple-choice dialog's search (plain mode): one row found
        // ends the call with it.
        std::vector<int> achados;
        std::string digitada;
        mostra([&](vcl::Form&) {
            QTest::mouseClick(dr->RadioIdentico, Qt::LeftButton, {}, QPoint(5, 5));
            cola(dr->Word_Search, palavra);
            tecla(dr->Word_Search, Qt::Key_F3);
            digitada = dr->Word_Search->text().toStdString();
            achados = dr->modalResult() == vcl::ModalResult::Ok
                          ? std::vector<int>{static_cast<int>(dr->Query.field(0).asInteger())}
                          : codigosNaGrade(dr->cxGrid1->site(), 1);
            const auto& l = dr->Query.sql();
            ASSERT_EQ(l.size(), 6u);
            EXPECT_EQ(l[1], kSqlClientes);
            EXPECT_EQ(l[3], talmo::kMarcaWhere);
            EXPECT_EQ(l[5], talmo::kMarcaOrderBy);
        }, vcl::ModalResult::Cancel, [] {
            // The search at show must list every row: the word of the
            // previous round could find one and end the call at once.
            dr->Word_Search->clear();
            dr->parametrosPesquisa.Sql = kSqlClientes;
            dr->Open();
            return true;
        });
        EXPECT_EQ(achados, codigosComo("NOME", "%" + talmo::LimpaValor(digitada) + "%"));
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(contaClientes(), static_cast<int>(clientes().size()));
}

// The title under the mouse is drawn hot, in every lookup grid. The mouse
// moves as the window system delivers it: a move over the titles, then a
// leave when it goes elsewhere.
void moveSobre(QWidget* w, QPoint p) {
    QMouseEvent mov(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &mov);
}

TEST_F(Comum, TitlesUnderTheMouseAreHot) {
    for (const Dialogo& d : dialogos()) {
        SCOPED_TRACE(d.nome);
        d.abreVazio(
            [&](vcl::Form&) {
                QTableView* g = d.grade();
                QWidget* titulos = g->horizontalHeader()->viewport();
                const int coluna = d.form() == dr ? 2 : 1;
                const QImage frio = titulos->grab().toImage();
                EXPECT_EQ(d.tituloQuente(), -1);
                moveSobre(titulos, meioDoTitulo(g, coluna));
                EXPECT_EQ(d.tituloQuente(), coluna);
                const QImage quente = titulos->grab().toImage();
                EXPECT_NE(quente, frio) << "the hot title looks different";
                // Only that title changed: the first one is drawn as before.
                const QRect primeiro(g->horizontalHeader()->sectionViewportPosition(0), 0,
                                     g->horizontalHeader()->sectionSize(0) - 2, titulos->height());
                if (coluna > 0 && !g->isColumnHidden(0)) {
                    EXPECT_EQ(quente.copy(primeiro), frio.copy(primeiro));
                }
                QEvent sai(QEvent::Leave);
                QApplication::sendEvent(titulos, &sai);
                EXPECT_EQ(d.tituloQuente(), -1);
                EXPECT_EQ(titulos->grab().toImage(), frio);
            },
            vcl::ModalResult::Cancel);
    }
}

// Regenerable pictures of the three dialogs as a person sees them, drawn
// under a real X server by scripts/screenshots-lookup.sh.
TEST_F(Comum, Screenshots) {
    const QString pasta = qEnvironmentVariable("ERP_SCREENSHOT_DIR");
    if (pasta.isEmpty()) GTEST_SKIP() << "ERP_SCREENSHOT_DIR not set";
    QDir().mkpath(pasta);
    const auto salva = [&](vcl::Form& f, QTableView* g, int titulo, const char* nome) {
        moveSobre(g->horizontalHeader()->viewport(), meioDoTitulo(g, titulo));
        QTest::qWait(100);
        EXPECT_TRUE(f.grab().save(pasta + QLatin1Char('/') + QLatin1String(nome))) << nome;
    };

    talmo::TParametrosPesquisa p;
    p.Sql = "select 0 as SEL, CODIGO as \"Código\", NOME as \"Razão Social\", LIMITE as \"Limite\", ATIVO "
            "from CLIENTE order by CODIGO";
    p.utilizaMultiplasSelecao = true;
    dr->parametrosPesquisa = p;
    dr->Word_Search->clear();
    mostra([&](vcl::Form& f) {
        QTest::mouseClick(dr->chkInativos, Qt::LeftButton, {}, QPoint(5, 5));
        for (int linha : {1, 3, 4}) clicaCelula(dr->cxGrid1->site(), linha, 0);
        dr->cxGrid1->setFocus();
        salva(f, dr->cxGrid1->site(), 2, "pesquisa-multipla.png");
    }, vcl::ModalResult::Cancel, [] { return !dr->Open().has_value(); });

    mostra([&](vcl::Form& f) {
        cola(d2->Word_Search, "a");
        QTest::mouseClick(d2->B_Pesquisa, Qt::LeftButton);
        clicaTitulo(d2->DBGrid1, 1);
        d2->DBGrid1->setColumnWidth(1, 260);
        salva(f, d2->DBGrid1, 1, "pesquisa-global2.png");
    }, vcl::ModalResult::Cancel, [] { return d2->Open(kSqlClientes, 1, 2, 1, TF_PesquisaGlobal2::pgWordSearch).isNull(); });

    mostra([&](vcl::Form& f) {
        QTest::mouseClick(d1->RadioButton2, Qt::LeftButton, {}, QPoint(5, 5));
        cola(d1->Word_Search, "jo");
        tecla(d1->Word_Search, Qt::Key_Return);
        d1->Word_Search->setFocus();
        d1->DBGrid1->setColumnWidth(1, 220);
        salva(f, d1->DBGrid1, 0, "pesquisa-global.png");
    }, vcl::ModalResult::Cancel, [] {
        d1->Query.close();
        d1->Query.setSqlText(kSqlPalavra);
        d1->WordSearch = true;
        return d1->Open().isNull();
    });
}

}  // namespace

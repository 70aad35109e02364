// Hostile text typed and pasted into every field of the panel whose value
// reaches the server: quotes, comment markers, semicolons, NUL, CR LF, a
// 1 MB text, numbers past 64 bits, bytes that are not UTF-8, HTML. A field
// keeps only what it can hold, what it cannot take is refused with the
// panel's own message, no statement goes wrong (no server error reaches
// anybody) and no row changes; then the run either shows the preview or
// refuses in words.
#include <QRegularExpression>

#include "JanelaTeste.h"
#include "vcl/Application.h"

using namespace talmo;
using namespace talmo::test;

namespace {

std::vector<std::string> textosHostis() {
    return {
        "'",
        "x'; DELETE FROM TALMO_FIN.TITULO_RECEBER; --",
        "1 -- resto",
        "1 /* resto",
        "1; 2",
        std::string("1\0' OR 1=1", 10),
        "1\r\n2",
        std::string(1 << 20, '7'),
        "99999999999999999999999",
        "-1",
        "1e308",
        "\xff\xfe\xc3(",
        "<b>1</b><img src=x>",
        "12/__/____",
        "31/02/2026",
        "1.234,5",
    };
}

std::string titulos() {
    db::Query q;
    q.setSqlText("SELECT COUNT(*) || '/' || SUM(VALOR) || '/' || COUNT(DATA_BAIXA) FROM TALMO_FIN.TITULO_RECEBER");
    q.open();
    return q.field(0).asString();
}

TEST_F(Janela, HostileTextInEveryFieldIsRefusedOrTakenAsData) {
    auto& j = *janela;
    const std::string antes = titulos();
    struct Campo {
        const char* nome;
        QLineEdit* campo;
        bool data;
    };
    const Campo campos[] = {
        {"edtPeriodoInicial", j.edtPeriodoInicial, true}, {"edtPeriodoFinal", j.edtPeriodoFinal, true},
        {"edtDataBase", j.edtDataBase, true},             {"edtGrupo", j.edtGrupo, false},
        {"edtConta", j.edtConta, false},                  {"edtCliente", j.edtCliente, false},
        {"edtEspecie", j.edtEspecie, false},              {"NumEdtBordero", j.NumEdtBordero, false},
    };
    const QRegularExpression data(QStringLiteral("^[0-9]{0,2}/[0-9]{0,2}/[0-9]{0,4}$"));
    int previas = 0, recusas = 0;
    for (const Campo& c : campos) {
        for (const std::string& texto : textosHostis()) {
            for (const bool colado : {false, true}) {
                SCOPED_TRACE(std::string(c.nome) + (colado ? " pasted " : " typed ") + "[" + texto.substr(0, 40) + "]");
                periodo("01/01/2026", "30/06/2026", "15/06/2026");
                for (TNumEdit* e : {j.edtGrupo, j.edtConta, j.edtCliente, j.edtEspecie, j.NumEdtBordero})
                    e->setValue(0);
                script.messages.clear();
                errors.clear();
                c.campo->setFocus();
                c.campo->selectAll();
                if (colado) {
                    vcl::setClipboardText(texto);
                    QTest::keyClick(c.campo, Qt::Key_V, Qt::ControlModifier);
                } else {
                    // Typing a megabyte key by key would take minutes: its start says
                    // the same. Control characters, and what the test tool cannot
                    // type (past Latin-1), come by pasting.
                    QString teclas = QString::fromUtf8(texto.substr(0, 200));
                    teclas.removeIf([](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() > 0xFF; });
                    QTest::keyClicks(c.campo, teclas);
                }
                QTest::keyClick(c.campo, Qt::Key_Tab);
                QApplication::processEvents();
                // A date field takes digits only; a code field reads the number in
                // whatever it holds (its digits and first decimal comma).
                const QString ficou = c.campo->text();
                if (c.data)
                    EXPECT_TRUE(data.match(ficou).hasMatch()) << "[" << ficou.left(60).toStdString() << "]";
                else
                    EXPECT_TRUE(std::isfinite(static_cast<double>(static_cast<TNumEdit*>(c.campo)->value())))
                        << "[" << ficou.left(60).toStdString() << "]";

                bool mostrou = false;
                script.onForm = [&](vcl::Form& f) {
                    mostrou = dynamic_cast<TF_Preview*>(&f) != nullptr;
                    EXPECT_TRUE(mostrou) << f.objectName().toStdString();
                    return vcl::ModalResult::Cancel;
                };
                clica(j.B_Visualiza);
                script.onForm = nullptr;
                EXPECT_TRUE(errors.empty()) << errors.front();
                for (const std::string& m : script.messageTexts()) EXPECT_EQ(m.find("ORA-"), std::string::npos) << m;
                EXPECT_TRUE(mostrou || !script.messages.empty()) << "a run that neither showed nor refused";
                previas += mostrou;
                recusas += !mostrou;
                EXPECT_FALSE(j.botaoClicado());
            }
        }
    }
    EXPECT_EQ(titulos(), antes);
    EXPECT_GT(previas, 0);
    EXPECT_GT(recusas, 0);
}

}  // namespace

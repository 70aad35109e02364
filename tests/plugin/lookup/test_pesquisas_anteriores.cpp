// The two earlier single-choice lookup dialogs on real widgets (offscreen)
// over the embedded engine: what they do differently from the current one.
#include <functional>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "db/Faults.h"
#include "plugin/lookup/C_PesquisaGlobal.h"
#include "plugin/lookup/C_PesquisaGlobal2.h"
#include "tests/plugin/lookup/BaseClientes.h"
#include "vcl/DialogScript.h"

namespace {

using namespace lookuptest;
using talmo::TF_PesquisaGlobal;
using talmo::TF_PesquisaGlobal2;

// Grid columns count from 0 in these tests, while result and search fields count from 1: Código is
// grid column 0 and field 1.
const char* const kSqlClientes = "select CODIGO as \"Código\", NOME as \"Nome\" from CLIENTE order by CODIGO";

int inteiro(const db::Value& v) { return static_cast<int>(v.asInteger()); }

// Both dialogs are created once and shared by the tests, so what a call leaves behind is still
// there in the next. Some tests depend on that within one body; between tests, SetUp puts back the
// word and the modes.
class Anteriores : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        baseDeDados();
        dlg2 = vcl::application().createForm<TF_PesquisaGlobal2>(vcl::application().window());
        dlg1 = vcl::application().createForm<TF_PesquisaGlobal>(vcl::application().window());
    }
    static void TearDownTestSuite() {
        dlg2->free();
        dlg1->free();
    }
    void SetUp() override {
        erros.clear();
        // Exceptions that reach the application's handler would not fail a test by themselves.
        // They are gathered in erros, which most of the tests check at their end.
        vcl::application().onException = [this](const std::exception& e) { erros.push_back(e.what()); };
        // The dialog keeps its word from one call to the next, so a word left by an earlier test
        // has to be cleared here.
        dlg2->Word_Search->clear();
        dlg2->RadioMaiuscula->setChecked(true);
        dlg1->RadioButton1->setChecked(true);
    }
    // The handler captures this, and the fixture object is destroyed after each test while the
    // application lives on, so the handler must go first.
    void TearDown() override { vcl::application().onException = nullptr; }

    // resultado and campo are field numbers counted from 1. The returned value comes from field
    // resultado of the accepted row, whichever column was searched or clicked.
    db::Value abre2(const std::string& sql, int resultado, int campo, int operador, TF_PesquisaGlobal2::pgStyle estilo,
                    const std::function<void(TF_PesquisaGlobal2&)>& acoes) {
        vcl::DialogScript script;
        // The actions run while Open is waiting in its modal loop. The Cancel returned afterwards
        // closes a dialog that is still open; where the actions have already accepted a row, that
        // row's value is what Open returns.
        script.onForm = [&](vcl::Form&) {
            acoes(*dlg2);
            return vcl::ModalResult::Cancel;
        };
        return dlg2->Open(sql, resultado, campo, operador, estilo);
    }
    // The usual call: return the code, search by name, with the first operator of the list.
    db::Value abreClientes2(const std::function<void(TF_PesquisaGlobal2&)>& acoes) {
        return abre2(kSqlClientes, 1, 2, 1, TF_PesquisaGlobal2::pgWordSearch, acoes);
    }

    // The first generation: the caller writes the statement into the query.
    db::Value abre1(const std::string& sql, bool palavra, const std::function<void(TF_PesquisaGlobal&)>& acoes,
                    std::vector<std::string>* mensagens = nullptr) {
        // The query belongs to the shared dialog and may still hold the previous call's statement,
        // so it is closed before its text is replaced.
        dlg1->Query.close();
        dlg1->Query.setSqlText(sql);
        dlg1->ResultField = 1;
        dlg1->WordSearch = palavra;
        vcl::DialogScript script;
        script.onForm = [&](vcl::Form&) {
            acoes(*dlg1);
            return vcl::ModalResult::Cancel;
        };
        db::Value v = dlg1->Open();
        // The messages are copied out here because the script that collects them ends with this
        // function.
        if (mensagens) *mensagens = script.messageTexts();
        return v;
    }

    // Static because SetUpTestSuite runs before any fixture object exists; each test gets a new
    // object but the same two dialogs.
    static inline TF_PesquisaGlobal2* dlg2 = nullptr;
    static inline TF_PesquisaGlobal* dlg1 = nullptr;
    std::vector<std::string> erros;
};

// --- TF_PesquisaGlobal2 -----------------------------------------------------

TEST_F(Anteriores, SecondGenerationListsContendoFirst) {
    abre2(kSqlClientes, 1, 2, 3, TF_PesquisaGlobal2::pgWordSearch, [](TF_PesquisaGlobal2& f) {
        EXPECT_EQ(f.caption(), "Pesquisa ");
        EXPECT_EQ(f.ComboBox2->textValue(), "Finalizado") << "operator 3 of this dialog's list";
        EXPECT_EQ(f.ComboBox2->itemText(0), QString("Contendo"));
        EXPECT_TRUE(f.ComboBox2->font().bold());
        EXPECT_TRUE(f.B_Pesquisa->isEnabled()) << "always enabled: the word field has no change handler";
        EXPECT_TRUE(f.Word_Search->hasFocus());
        // SetUp left the upper-case mode on, so "ro" in lower case finds names ending in Ro, ro or
        // RO.
        digita(f.Word_Search, "ro");
        tecla(f.Word_Search, Qt::Key_Return);
        EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{1, 2, 3}));
    });
    EXPECT_TRUE(erros.empty());
}

// Two Enters are needed to accept a row. The first runs the search and moves the focus to the
// grid, the second accepts the current row there. The quote in d'avila also has to survive its way
// into the statement for row 4 to be found.
TEST_F(Anteriores, SecondGenerationNeverAcceptsASearchByItself) {
    const db::Value v = abreClientes2([](TF_PesquisaGlobal2& f) {
        digita(f.Word_Search, "d'avila");
        tecla(f.Word_Search, Qt::Key_Return);
        EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), std::vector<int>{4});
        EXPECT_EQ(f.modalResult(), vcl::ModalResult::None) << "one row found: still open";
        EXPECT_TRUE(f.DBGrid1->hasFocus()) << "Enter in the search panel searches, then moves to the grid";
        tecla(f.DBGrid1, Qt::Key_Return);
        EXPECT_EQ(f.modalResult(), vcl::ModalResult::Ok);
    });
    EXPECT_EQ(inteiro(v), 4);
    // An empty word lists every row with a name; the button works while empty.
    abreClientes2([](TF_PesquisaGlobal2& f) {
        // The search becomes LIKE '%%', which matches any name but not a null one, so the one
        // client without a name is left out of the count. The d'avila of the call above must be
        // gone from the field for this to hold.
        digita(f.Word_Search, "");
        clica(f.B_Pesquisa);
        EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0).size(), clientes().size() - 1);
    });
    EXPECT_TRUE(erros.empty());
}

// The RowId values are the codes times 100, so they can't be mistaken for the codes themselves:
// searching 500 must find client 5, and the call must return 500.
TEST_F(Anteriores, SecondGenerationShowsAndOffersRowid) {
    const std::string sql =
        "select CODIGO * 100 as \"RowId\", CODIGO as \"Código\", NOME as \"Nome\" from CLIENTE order by CODIGO";
    const db::Value v = abre2(sql, 1, 1, 4, TF_PesquisaGlobal2::pgWordSearch, [](TF_PesquisaGlobal2& f) {
        EXPECT_EQ(f.ComboBox1->count(), 3);
        EXPECT_EQ(f.ComboBox1->textValue(), "RowId");
        EXPECT_FALSE(f.DBGrid1->isColumnHidden(0));
        // F3 searches just as Enter does. Código is grid column 1 here because RowId stands before
        // it.
        digita(f.Word_Search, "500");
        tecla(f.Word_Search, Qt::Key_F3);
        EXPECT_EQ(codigosNaGrade(f.DBGrid1, 1), std::vector<int>{5});
        // The double click lands on row 0, column 2, the name, yet the call returns field 1 of
        // that row.
        duploCliqueCelula(f.DBGrid1, 0, 2);
    });
    EXPECT_EQ(inteiro(v), 500);
}

TEST_F(Anteriores, SecondGenerationSearchAndTitleOrderCombine) {
    abreClientes2([](TF_PesquisaGlobal2& f) {
        // The sort by title replaces the order line and the search below replaces the filter line,
        // so either can change without undoing the other.
        clicaTitulo(f.DBGrid1, 1);
        EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0).front(), 10) << "Ação_Social first by name";
        // Identical mode compares letters as typed: "Ferr" leaves out clients 1 and 3, whose names
        // match only when case is ignored.
        clica(f.RadioIdentico);
        digita(f.Word_Search, "Ferr");
        clica(f.B_Pesquisa);
        EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{2, 11}));
        clicaTitulo(f.DBGrid1, 0);
        // Clients 2 and 11 come in this order by name and by code alike, so this check shows that
        // the filter outlives the new ordering, not that the order changed.
        EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{2, 11}));
    });
    EXPECT_TRUE(erros.empty());
}

// The single style has no search: the dialog is just the grid. The calls after it show that the
// hidden panel and the disabled action come back on the same dialog object.
TEST_F(Anteriores, SecondGenerationSingleStyleAndBack) {
    const db::Value v = abre2(kSqlClientes, 2, 2, 1, TF_PesquisaGlobal2::pgSingle, [](TF_PesquisaGlobal2& f) {
        EXPECT_FALSE(f.Panel1->isVisible());
        EXPECT_FALSE(f.B_Pesquisa->isVisible());
        EXPECT_FALSE(f.Pesquisar1->enabled);
        EXPECT_TRUE(f.DBGrid1->hasFocus());
        // F3 would search if its action were enabled, and a search rewrites the statement, so an
        // unchanged text shows that the key did nothing.
        const auto antes = f.Query.sql();
        tecla(f.DBGrid1, Qt::Key_F3);
        EXPECT_EQ(f.Query.sql(), antes);
        // Down moves from the first row to the second, and resultado 2 returns its name instead of
        // its code.
        tecla(f.DBGrid1, Qt::Key_Down);
        tecla(f.DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(v, db::Value("Ferro"));
    // The word the person left stays, unselected, and the panel is back.
    abreClientes2([](TF_PesquisaGlobal2& f) { digita(f.Word_Search, "Maria"); });
    abreClientes2([](TF_PesquisaGlobal2& f) {
        EXPECT_TRUE(f.Panel1->isVisible());
        EXPECT_TRUE(f.Pesquisar1->enabled);
        EXPECT_TRUE(f.Word_Search->hasFocus());
        EXPECT_EQ(f.Word_Search->text(), QString("Maria"));
        EXPECT_TRUE(f.Word_Search->selectedText().isEmpty());
    });
}

// --- TF_PesquisaGlobal ------------------------------------------------------

const char* const kSqlPalavra =
    "select CODIGO as \"Código\", NOME as \"Nome\" from CLIENTE where UPPER(NOME) like :WordSearch order by CODIGO";

// The word reaches the query through the :WordSearch parameter, with the % signs that the chosen
// button asks for, so the statement's text stays the same whatever is typed.
TEST_F(Anteriores, FirstGenerationBindsTheWordAsTheModeAsks) {
    struct Caso {
        // A pointer to member names the button without needing the dialog, so the table can be
        // written before the form opens; f.*c.modo below picks the real button.
        vcl::RadioButton* TF_PesquisaGlobal::*modo;
        const char* palavra;
        const char* parametro;
        std::vector<int> achados;
    };
    // The statement upper-cases NOME but folds no accents, so "JO" finds clients 5 and 6, while
    // "JOÃO" finds only 5. "ab" finds nothing, which still proves the bound value AB%.
    const Caso casos[] = {
        {&TF_PesquisaGlobal::RadioButton1, "jo", "%JO%", {5, 6}},
        {&TF_PesquisaGlobal::RadioButton1, " joão\t", "%JOÃO%", {5}},  // accents stay; blanks go
        {&TF_PesquisaGlobal::RadioButton2, "ab", "AB%", {}},
        {&TF_PesquisaGlobal::RadioButton2, "fe", "FE%", {1, 2, 3}},
        {&TF_PesquisaGlobal::RadioButton3, "ro", "%RO", {1, 2, 3}},
    };
    for (const Caso& c : casos) {
        abre1(kSqlPalavra, true, [&](TF_PesquisaGlobal& f) {
            EXPECT_TRUE(f.Word_Search->text().isEmpty()) << "every call starts with an empty word";
            // The empty word bound as the mode left from the previous call says.
            EXPECT_EQ(f.Query.paramByName("WordSearch").value(),
                      db::Value(f.RadioButton1->checked() ? "%%" : "%"));
            EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0).size(), clientes().size() - 1);
            EXPECT_TRUE(f.Word_Search->hasFocus());
            clica(f.*c.modo);
            cola(f.Word_Search, c.palavra);
            tecla(f.Word_Search, Qt::Key_Return);
            EXPECT_EQ(f.Query.paramByName("WordSearch").value(), db::Value(c.parametro)) << c.palavra;
            EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), c.achados) << c.palavra;
            EXPECT_TRUE(f.DBGrid1->hasFocus());
            // Compared after the search has run, when a word written into the text would show.
            EXPECT_EQ(f.Query.sqlText(), kSqlPalavra) << "the word never enters the statement";
        });
    }
    EXPECT_TRUE(erros.empty());
}

// With WordSearch off, the dialog hides the panel and disables the search action, and the
// statement needs no parameter. Down and Enter from the first row return client 2.
TEST_F(Anteriores, FirstGenerationWithoutWordSearchHasNoPanel) {
    const db::Value v = abre1(kSqlClientes, false, [](TF_PesquisaGlobal& f) {
        EXPECT_FALSE(f.Panel1->isVisible());
        EXPECT_FALSE(f.Pesquisar1->enabled);
        f.DBGrid1->setFocus();
        tecla(f.DBGrid1, Qt::Key_Down);
        tecla(f.DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(inteiro(v), 2);
    EXPECT_TRUE(erros.empty());
}

// GetResults reads the values kept from the last accepted row, not from the grid, so they are
// still there after the dialog has closed.
TEST_F(Anteriores, FirstGenerationKeepsTheLastAcceptedRowThroughACancelledCall) {
    const db::Value v = abre1(kSqlClientes, false, [](TF_PesquisaGlobal& f) {
        // Row 4 counted from 0 is client 5 in a list ordered by code; the cell clicked is the
        // name, but ResultField decides what is returned.
        duploCliqueCelula(f.DBGrid1, 4, 1);
    });
    EXPECT_EQ(inteiro(v), 5) << "ResultField 1: the code";
    EXPECT_EQ(dlg1->GetResults(2), db::Value("João da Silva"));
    EXPECT_EQ(inteiro(dlg1->GetResults(1)), 5);
    // The statement has two columns, so field 3 lies past the end and gives null instead of an
    // error.
    EXPECT_TRUE(dlg1->GetResults(3).isNull());
    // Escape accepts nothing, so the values of client 5 stay. A caller has to look at what Open
    // returned before trusting GetResults, which may hold an older row.
    abre1(kSqlClientes, false, [](TF_PesquisaGlobal& f) {
        f.DBGrid1->setFocus();
        tecla(f.DBGrid1, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg1->GetResults(2), db::Value("João da Silva")) << "a cancelled call leaves them";
}

// The same sort over statements whose pieces end in comments: a "--" comment
// before the condition or the ordering must not swallow what follows it.
TEST_F(Anteriores, FirstGenerationTitleSortToggles) {
    // The expected text is the one after four clicks: name ascending, descending, ascending, then
    // code ascending. The original "order by CODIGO" goes, together with the comment after it,
    // while comments in the head and the condition stay.
    const struct {
        const char* nome;
        const char* sql;
        const char* final_;  // the statement after the last click
    } casos[] = {
        {"plain", kSqlPalavra,
         "select CODIGO as \"Código\", NOME as \"Nome\" from CLIENTE where "
         "UPPER(NOME) like :WordSearch order by \"Código\" ASC /* ORDER ASC */"},
        {"line comments",
         "select CODIGO as \"Código\", NOME as \"Nome\"\r\nfrom CLIENTE -- todos os clientes\r\n"
         "where UPPER(NOME) like :WordSearch -- a palavra\r\norder by CODIGO -- pelo código",
         "select CODIGO as \"Código\", NOME as \"Nome\"\r\nfrom CLIENTE -- todos os clientes\r\n"
         " where UPPER(NOME) like :WordSearch -- a palavra\r\n order by \"Código\" ASC /* ORDER ASC */"},
        {"block comments",
         "select CODIGO as \"Código\", NOME as \"Nome\" from CLIENTE /* todos */ where UPPER(NOME) like :WordSearch "
         "/* a palavra */ order by CODIGO",
         "select CODIGO as \"Código\", NOME as \"Nome\" from CLIENTE /* todos */ where UPPER(NOME) like :WordSearch "
         "/* a palavra */ order by \"Código\" ASC /* ORDER ASC */"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        abre1(c.sql, true, [&](TF_PesquisaGlobal& f) {
            clica(f.RadioButton2);
            cola(f.Word_Search, "j");
            tecla(f.Word_Search, Qt::Key_Return);
            // ASSERT leaves only this lambda, not the test: the dialog is then cancelled and the
            // loop goes on with the next statement.
            ASSERT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{5, 6}));
            // Each click rewrites the statement and opens it again, so the bound J% has to be
            // carried over to the new text, or the reopened query would have no value for
            // :WordSearch.
            clicaTitulo(f.DBGrid1, 1);
            EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{6, 5})) << "by name, ascending";
            EXPECT_EQ(f.Query.paramByName("WordSearch").value(), db::Value("J%")) << "the parameter survives";
            clicaTitulo(f.DBGrid1, 1);
            EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{5, 6})) << "then descending";
            clicaTitulo(f.DBGrid1, 1);
            EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{6, 5})) << "then ascending again";
            // The marker comment at the end of the text names the name column, not this one, so
            // the click starts at ascending instead of turning the direction.
            clicaTitulo(f.DBGrid1, 0);
            EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{5, 6})) << "another title: ascending by it";
            EXPECT_EQ(f.Query.sqlText(), c.final_);
            // The condition is still there: the next search filters.
            f.Word_Search->clear();
            cola(f.Word_Search, "fe");
            tecla(f.Word_Search, Qt::Key_Return);
            EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{1, 2, 3}));
        });
    }
    // The streamed part runs only when the check fails, that is when erros has an element, so
    // front() isn't called on an empty vector.
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// A sort that can't be run must leave the person where they were: the earlier statement back in
// the query, open, with its rows in their earlier order, and one message shown.
TEST_F(Anteriores, FirstGenerationTitleSortTheServerRefusesPutsThePreviousStatementBack) {
    // An inline view ordered inside (names in the session's linguistic order);
    // the server refuses the sorted statement (the layer's seam for faults).
    const std::string sql =
        "select * from (select CODIGO as \"Código\", NOME as \"Nome\" from CLIENTE where CODIGO > 8 order by NOME) V";
    std::vector<std::string> mensagens;
    abre1(sql, false, [&](TF_PesquisaGlobal& f) {
        // By name the rows come as 10, 9, 12, 11; by code they would come as 9, 10, 11, 12. The
        // difference lets the last check in this block tell the restored statement from a sorted
        // one.
        ASSERT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{10, 9, 12, 11}));
        // The fault is set after the dialog has opened its first statement, so it hits the one
        // sent by the title click.
        db::faults::set({db::faults::Kind::StatementFails, 1, "ORA-00907: parêntese direito não encontrado", 0});
        clicaTitulo(f.DBGrid1, 0);
        // Proves that the sorted statement was really sent and refused; without it the checks
        // below would also pass if the click did nothing.
        EXPECT_TRUE(db::faults::fired());
        // The fault state is global to the database layer, so it is cleared here before anything
        // else sends a statement.
        db::faults::clear();
        EXPECT_EQ(f.Query.sqlText(), sql);
        EXPECT_TRUE(f.Query.active());
        EXPECT_EQ(codigosNaGrade(f.DBGrid1, 0), (std::vector<int>{10, 9, 12, 11}));
    }, &mensagens);
    // One message, the dialog's own text, not the server's. Since the dialog handles the error
    // itself, it doesn't reach the application's handler either.
    EXPECT_EQ(mensagens, std::vector<std::string>{talmo::kMensagemErroFiltro});
    EXPECT_TRUE(erros.empty()) << "it ends quietly";
}

}  // namespace

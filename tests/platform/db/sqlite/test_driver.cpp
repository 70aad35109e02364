// Statements of the dialect that change data or session state, and the
// driver's connection-level rules.
#include <gtest/gtest.h>

#include "Fixture.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/sqlite/SqliteDriver.h"

namespace dbtest {
namespace {

using Rows = std::vector<std::vector<db::Value>>;

// The first DELETE has no FROM and binds :Chave from an upper-case "CHAVE", so parameter names
// match whatever their case. Of four titles, key 2 goes and three stay. The second DELETE is in
// lower case, with FROM and an alias used in its condition, and must still remove exactly one row.
TEST_F(SqliteFixture, DeleteWithoutFromDeletesTheRowsOfTheCondition) {
    EXPECT_EQ(exec("DELETE TALMO_FIN.TITULO WHERE CHAVE = :Chave", {{"CHAVE", 2}}), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) N FROM TALMO_FIN.TITULO"), db::Value(3.0));
    EXPECT_EQ(exec("delete from talmo_fin.titulo t where t.chave = 1"), 1);
}

// Values arrive as text and take the type of the column they go to. The decimal separator is the
// comma, so "1.234,5" is refused with 1722 while "1234,5" is stored as 1234.5.
TEST_F(SqliteFixture, InsertAndUpdateConvertTextToTheColumnsType) {
    // The group character is not part of a number without a format.
    EXPECT_EQ(oraCodeOf("INSERT INTO TALMO_FIN.TITULO (CHAVE, VALOR) VALUES (:C, :V)", {{"C", "9"}, {"V", "1.234,5"}}),
              1722);
    // The refused INSERT must not have left a row with key 9, or the next INSERT would be a second
    // one for that key.
    EXPECT_EQ(rows("SELECT VALOR FROM TALMO_FIN.TITULO WHERE CHAVE = 9"), Rows{});
    exec("INSERT INTO TALMO_FIN.TITULO (CHAVE, VALOR, EMISSAO) VALUES (:C, :V, :E)",
         {{"C", "9"}, {"V", "1234,5"}, {"E", "07/03/2024 08:15:00"}});
    // Text is also converted inside arithmetic: 1234.5 plus "0,5" gives 1235. CLIENTE goes the
    // other way, since the number 15 bound to it reads back as the text "15". One column is
    // written with the alias and the other without it.
    exec("UPDATE TALMO_FIN.TITULO T SET T.CLIENTE = :N, VALOR = VALOR + :V WHERE CHAVE = :C",
         {{"C", 9}, {"V", "0,5"}, {"N", 15}});
    // Day comes before month in "07/03/2024 08:15:00", so the expected value is 7 March, not 3
    // July.
    db::CivilDateTime c{2024, 3, 7, 8, 15, 0, 0};
    EXPECT_EQ(rows("SELECT CLIENTE, VALOR, EMISSAO FROM TALMO_FIN.TITULO WHERE CHAVE = 9"),
              (Rows{{db::Value("15"), db::Value(1235.0), db::Value(db::DateTime::fromCivil(c))}}));
}

TEST_F(SqliteFixture, AnonymousBlockCallsProceduresAndRunsDml) {
    // :T appears twice in the block and is bound once, under a lower-case name. The calls log "um"
    // and "dois", then the DELETE removes "um", so "dois" alone is left for the check below. The
    // order matters: a DELETE run before the first call would leave both texts.
    exec("BEGIN TALMO.GRAVA_LOG(:T); TALMO.GRAVA_LOG('dois'); DELETE TALMO.LOG WHERE TEXTO = :T; END;",
         {{"t", "um"}});
    // A procedure may be called without parentheses, and the block may span lines.
    exec("BEGIN\n  TALMO.SET_NLS_PARAMETERS;\nEND;");
    EXPECT_EQ(rows("SELECT TEXTO FROM TALMO.LOG"), (Rows{{db::Value("dois")}}));
}

// Both blocks put working statements before the failing one, so the counts at the end show whether
// a block is all or nothing: four titles and an empty log, as before.
TEST_F(SqliteFixture, FailingBlockLeavesNothingBehind) {
    std::string msg;
    // The last statement names nothing that exists, so the whole block is reported as 6550,
    // although the call and the DELETE before it are valid.
    EXPECT_EQ(oraCodeOf("BEGIN TALMO.GRAVA_LOG('um'); DELETE TALMO_FIN.TITULO; "
                        "SELECT_NAO_EXISTE; END;"),
              6550);
    // Here the failure comes from the procedure itself, called with -1, and its own number and
    // text must reach the caller unchanged.
    EXPECT_EQ(oraCodeOf("BEGIN DELETE TALMO_FIN.TITULO; TALMO_FIN.PKG_TITULO.DOBRO(-1); END;", {}, &msg), 20001);
    EXPECT_EQ(msg, "ORA-20001: valor negativo");
    EXPECT_EQ(scalar("SELECT COUNT(*) N FROM TALMO_FIN.TITULO"), db::Value(4.0));
    EXPECT_EQ(scalar("SELECT COUNT(*) N FROM TALMO.LOG"), db::Value(0.0));
}

TEST_F(SqliteFixture, ClockOffsetMovesSysdate) {
    // Gives the distance in days between the statement's date and the local clock. The clock is
    // read before the statement runs, so the result includes the running time; the checks allow
    // two seconds for that, written as 2.0 / 86400.
    auto later = [&](const std::string& sql) {
        const auto now = db::DateTime::now().days();
        const double d = scalar(sql).asDateTime().days();
        return d - now;
    };
    EXPECT_NEAR(later("SELECT SYSDATE D FROM DUAL"), 0.0, 2.0 / 86400);
    // The offset is in seconds: 10800 is three hours, or 0.125 of a day.
    exec("BEGIN ORA_CLOCK_OFFSET(10800); END;");
    EXPECT_NEAR(later("SELECT SYSDATE D FROM DUAL"), 0.125, 2.0 / 86400);
    // The new offset replaces the earlier one and is not added to it. With -86400 the clock is one
    // day back, and SYSDATE - 1 makes that -2.0; a sum of both offsets would have given -1.875.
    // The function also works from a SELECT, not just from a block.
    exec("SELECT ORA_CLOCK_OFFSET(-86400) X FROM DUAL");
    EXPECT_NEAR(later("SELECT SYSDATE - 1 D FROM DUAL"), -2.0, 2.0 / 86400);

    path_ = path_;  // a new connection starts from its own parameter
    auto driver = db::createDriver("SQLITE");
    // The offset of -86400 set on conn_ must not carry over: this connection is one hour behind,
    // -1/24 of a day, as its CLOCK OFFSET says.
    auto c = driver->connect({{"SERVER NAME", path_}, {"CLOCK OFFSET", "-3600"}});
    auto cur = c->execute("SELECT SYSDATE D FROM DUAL", {});
    std::vector<db::Value> row;
    ASSERT_TRUE(cur->next(row));
    EXPECT_NEAR(row[0].asDateTime().days() - db::DateTime::now().days(), -1.0 / 24, 2.0 / 86400);
}

TEST_F(SqliteFixture, AProgressHandlerCancelsALongStatementAndTheConnectionGoesOn) {
    // Fills the log with 2000 rows. The three-way join below then has 8,000,000,000 combinations,
    // far too many to finish before the handler is asked three times, while the two-way join has
    // 4,000,000 and can run to its end.
    raw("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
        "INSERT INTO TALMO.LOG SELECT 'linha ' || x FROM c");
    const std::string endless = "SELECT COUNT(*) N FROM TALMO.LOG A, TALMO.LOG B, TALMO.LOG C";
    int calls = 0;
    std::string nested;
    // Returning true lets the statement go on and false cancels it. Calls 1 and 2 return true and
    // call 3 returns false, so the count stops at exactly 3. The first call also tries to start a
    // statement on the same connection; its error is caught here, so that the outer statement
    // continues.
    conn_->setProgressHandler([&] {
        if (++calls == 1) {
            try {
                conn_->execute("SELECT 1 X FROM DUAL", {});
            } catch (const db::Error& e) {
                nested = e.what();
            }
        }
        return calls < 3;
    });
    std::string message;
    EXPECT_EQ(oraCodeOf(endless, {}, &message), 1013) << message;
    EXPECT_EQ(calls, 3);
    // rfind with position 0 tests the start of the text, so this also fails if the nested
    // statement raised no error and the string stayed empty.
    EXPECT_EQ(nested.rfind("ORA-00054", 0), 0u) << "no statement may start inside the handler: " << nested;

    const std::string pairs = "SELECT COUNT(*) N FROM TALMO.LOG A, TALMO.LOG B";
    // The handler still holds a reference to this counter. Far below zero it stays under 3, so the
    // answer is true, and it does not reach 1, so the nested statement is not tried again.
    calls = -1000000;  // from here on the handler lets every statement run
    EXPECT_EQ(scalar(pairs), db::Value(4000000.0)) << "the connection goes on";
    EXPECT_GT(calls, -1000000) << "the handler still runs while installed";
    // An empty function removes the handler; the unchanged counter after another long statement
    // proves it.
    conn_->setProgressHandler({});
    const int before = calls;
    EXPECT_EQ(scalar(pairs), db::Value(4000000.0));
    EXPECT_EQ(calls, before) << "removed";
}

// Two connections write rows under the same key 5, so a table shared between them would show up as
// a wrong count on either side.
TEST_F(SqliteFixture, SessionTablesAreSeenByTheirConnectionOnly) {
    auto other = connect("outro");
    // The odd spacing and the line breaks inside the column list are part of the test. :DADOS is
    // bound as text in both statements and is read by its target column: "12,5" as a number for
    // NUMERO, "05/01/2024" as a date for DATA.
    const char* insert =
        "INSERT INTO TALMO.CLAUSULA_IN ( CHAVE , \r\nNUMERO ) \r\nVALUES ( :CHAVE , :DADOS )";
    exec(insert, {{"CHAVE", 5}, {"DADOS", "12,5"}});
    exec("INSERT INTO TALMO.CLAUSULA_IN ( CHAVE , \r\nDATA )\r\nVALUES ( :CHAVE , :DADOS )",
         {{"CHAVE", 5}, {"DADOS", "05/01/2024"}});
    other->execute(insert, {{"CHAVE", 5}, {"DADOS", "1"}});
    // The row holding the date has no NUMERO and nulls sort last, so it comes second. The other
    // connection's NUMERO of 1 must not appear.
    EXPECT_EQ(rows("SELECT NUMERO, DATA FROM TALMO.CLAUSULA_IN WHERE CHAVE = 5 ORDER BY NUMERO"),
              (Rows{{db::Value(12.5), db::Value()}, {db::Value(), db::Value(db::DateTime::fromDate(2024, 1, 5))}}));
    auto cur = other->execute("SELECT COUNT(*) N FROM talmo.clausula_in", {});
    std::vector<db::Value> row;
    ASSERT_TRUE(cur->next(row));
    EXPECT_EQ(row[0], db::Value(1.0));
    // Two rows go, those of this connection; the third row under key 5 belongs to the other one.
    EXPECT_EQ(exec("DELETE TALMO.CLAUSULA_IN WHERE CHAVE = :Chave", {{"Chave", 5}}), 2);
}

// The password may be a bare word, a quoted one or a parameter, and a match gives code 0. A wrong
// one gives 1979 in the bare and the parameter form alike, and the message names the role but not
// the password.
TEST_F(SqliteFixture, SetRoleChecksThePassword) {
    EXPECT_EQ(oraCodeOf("SET ROLE TALMO_USER IDENTIFIED BY Segr3do"), 0);
    EXPECT_EQ(oraCodeOf("set role talmo_user identified by \"Segr3do\""), 0);
    std::string msg;
    EXPECT_EQ(oraCodeOf("SET ROLE TALMO_USER IDENTIFIED BY :SENHA", {{"senha", "Segr3do"}}), 0) << "by parameter";
    EXPECT_EQ(oraCodeOf("SET ROLE TALMO_USER IDENTIFIED BY :SENHA", {{"SENHA", "outra"}}), 1979);
    EXPECT_EQ(oraCodeOf("SET ROLE TALMO_USER IDENTIFIED BY segredo", {}, &msg), 1979);
    EXPECT_EQ(msg, "ORA-01979: missing or invalid password for role 'TALMO_USER'");
}

// A session whose language is Brazilian Portuguese reads the server's
// messages in Portuguese, names and places carried over; English otherwise.
TEST_F(SqliteFixture, MessagesSpeakTheSessionsLanguage) {
    // The rows serve the last case, whose triple join must run long enough for the progress
    // handler to be asked.
    raw("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
        "INSERT INTO TALMO.LOG SELECT 'linha ' || x FROM c");
    // Each statement fails in its own way, and both texts must keep the variable parts. Column 27
    // in the missing expression case is one past the end of the text, since "SELECT 1 N FROM DUAL
    // WHERE" has 26 characters.
    const struct {
        const char* sql;
        const char* english;
        const char* portuguese;
    } cases[] = {
        {"SELECT * FROM TALMO.NAO_EXISTE", "ORA-00942: table or view does not exist",
         "ORA-00942: a tabela ou view não existe"},
        {"SELECT NAO_EXISTE FROM DUAL", "ORA-00904: \"NAO_EXISTE\": invalid identifier",
         "ORA-00904: \"NAO_EXISTE\": identificador inválido"},
        {"SELECT TO_NUMBER('12a') N FROM DUAL", "ORA-01722: invalid number", "ORA-01722: número inválido"},
        {"SELECT 1 N FROM DUAL WHERE", "ORA-00936: missing expression at line 1, column 27",
         "ORA-00936: expressão não encontrada na linha 1, coluna 27"},
        {"SELECT 1 N FROM DUAL WHERE 1 = :NADA", "ORA-01008: not all variables bound: NADA",
         "ORA-01008: nem todas as variáveis são limitadas: NADA"},
        {"SET ROLE TALMO_USER IDENTIFIED BY errada", "ORA-01979: missing or invalid password for role 'TALMO_USER'",
         "ORA-01979: senha ausente ou inválida para a atribuição 'TALMO_USER'"},
        {"SELECT COUNT(*) N FROM TALMO.LOG A, TALMO.LOG B, TALMO.LOG C",
         "ORA-01013: user requested cancel of current operation",
         "ORA-01013: o usuário solicitou o cancelamento da operação atual"},
    };
    // Cancels at the first call. The other cases and the language change must be short enough to
    // end before the handler is asked, or they would report ORA-01013 in place of their own
    // result.
    conn_->setProgressHandler([] { return false; });
    for (const char* language : {"AMERICAN", "BRAZILIAN PORTUGUESE"}) {
        // The language is changed by a function call within the same session, so the second pass
        // also shows that messages follow a change made after statements have already failed in
        // English.
        scalar(std::string("SELECT ORA_NLS_LANGUAGE('") + language + "') X FROM DUAL");
        const bool portuguese = std::string(language) != "AMERICAN";
        for (const auto& c : cases) {
            std::string message;
            oraCodeOf(c.sql, {}, &message);
            EXPECT_EQ(message, portuguese ? c.portuguese : c.english) << language;
        }
    }
    conn_->setProgressHandler({});
    std::string message;
    EXPECT_EQ(oraCodeOf("SELECT ORA_NLS_LANGUAGE('KLINGON') X FROM DUAL", {}, &message), 12705) << message;
}

// SQLite by itself puts nulls first in ascending order, so the order has to be adapted. Title 3
// has no VALOR: it ends the ascending list and starts the descending one, which is the exact
// reverse.
TEST_F(SqliteFixture, NullsSortLastAscendingAndFirstDescending) {
    EXPECT_EQ(rows("SELECT CHAVE FROM TALMO_FIN.TITULO ORDER BY VALOR"),
              (Rows{{db::Value(4)}, {db::Value(1)}, {db::Value(2)}, {db::Value(3)}}));
    EXPECT_EQ(rows("SELECT CHAVE FROM TALMO_FIN.TITULO ORDER BY VALOR DESC"),
              (Rows{{db::Value(3)}, {db::Value(2)}, {db::Value(1)}, {db::Value(4)}}));
}

TEST_F(SqliteFixture, WindowFunctionsFollowTheServersOrderAndFrame) {
    raw("CREATE TABLE TALMO.W(K INTEGER, B NUMBER, V NUMBER);"
        "INSERT INTO TALMO.W VALUES (1, 1, 10), (1, 2, 5), (1, 2, 20), (2, NULL, 1), (2, 1, 7);");
    // For K = 2 the row with B = 1 comes before the one with a null B, so the running sum is 7 and
    // then 7 + 1 = 8. QTD orders by its own partition column, which makes all rows of the
    // partition peers, and the default frame takes in peers: both rows show 2 and not 1 and 2.
    EXPECT_EQ(rows("SELECT K, B, ROW_NUMBER() OVER(PARTITION BY K ORDER BY B) RN, "
                   "SUM(V) OVER(PARTITION BY K ORDER BY B) S, "
                   "COUNT(1) OVER(PARTITION BY K ORDER BY K) QTD "
                   "FROM TALMO.W WHERE K = 2 ORDER BY RN"),
              (Rows{{db::Value(2), db::Value(1.0), db::Value(1.0), db::Value(7.0), db::Value(2.0)},
                    {db::Value(2), db::Value(), db::Value(2.0), db::Value(8.0), db::Value(2.0)}}));
    // With a ROWS frame the two rows tied at B = 2 are added one at a time: 10, then 10 + 5, then
    // 15 + 20. The default frame would count the tied rows together and give 10, 35, 35.
    EXPECT_EQ(rows("SELECT SUM(V) OVER(PARTITION BY K ORDER BY B rows unbounded preceding) S "
                   "FROM TALMO.W WHERE K = 1 ORDER BY S"),
              (Rows{{db::Value(10.0)}, {db::Value(15.0)}, {db::Value(35.0)}}));
}

// A reduced form of the report's selection: marked sections, DECODE filters,
// NVL, nested inline views, analytic counts and USER.
TEST_F(SqliteFixture, ReportShapedStatementRuns) {
    const std::string sql =
        "SELECT X.*, SUM(X.VALOR) OVER (PARTITION BY X.QUEBRA1 ORDER BY X.QUEBRA1, X.CHAVE rows unbounded preceding) VALOR_ACUMULADO,\r\n"
        "       USER USUARIO, :SEQUENCIAL_BORDERO SEQUENCIAL_BORDERO\r\n"
        "  FROM (SELECT L.CLIENTE || ' - ' || L.CHAVE QUEBRA1, L.CHAVE, NVL(L.VALOR, 0) VALOR, L.EMISSAO,\r\n"
        "               COUNT(1) OVER(PARTITION BY L.CHAVE ORDER BY L.CHAVE) QTD_TITULOS\r\n"
        "          FROM (SELECT VT.* FROM TALMO_FIN.V_TITULO VT\r\n"
        "                 WHERE VT.CHAVE = DECODE(:CHAVE, 0 , VT.CHAVE, :CHAVE)\r\n"
        "                   /*BORDERO(I)*/AND VT.CHAVE       = :SEQUENCIAL_BORDERO /*BORDERO(F)*/\r\n"
        "                   AND ((VT.EMISSAO BETWEEN :DATA_INICIAL AND :DATA_FINAL) AND :PERIODO = 0)\r\n"
        "               ) L\r\n"
        "       ) X\r\n"
        " ORDER BY X.QUEBRA1, X.CHAVE";
    // CHAVE = 0 makes DECODE return the row's own key, so that filter passes; the marked section,
    // whose markers are plain comments, then narrows the result to title 2. PERIODO must be 0,
    // because the date condition is joined to it by AND.
    auto cur = conn_->execute(sql, {{"CHAVE", 0.0},
                                    {"SEQUENCIAL_BORDERO", 2.0},
                                    {"DATA_INICIAL", db::DateTime::fromDate(2024, 1, 1)},
                                    {"DATA_FINAL", db::DateTime::fromDate(2024, 12, 31)},
                                    {"PERIODO", 0}});
    std::vector<std::string> names;
    // X.* expands to the inner view's columns in their order, and the computed columns follow
    // under their aliases.
    for (const auto& c : cur->columns()) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"QUEBRA1", "CHAVE", "VALOR", "EMISSAO", "QTD_TITULOS",
                                               "VALOR_ACUMULADO", "USUARIO", "SEQUENCIAL_BORDERO"}));
    std::vector<db::Value> row;
    ASSERT_TRUE(cur->next(row));
    // The key is joined to the text as "2", without decimals. With one row selected, the running
    // sum in row[5] is simply that title's value, 250.5.
    EXPECT_EQ(row[0], db::Value("beta - 2"));
    EXPECT_EQ(row[3], db::Value(db::DateTime::fromDate(2024, 2, 10)));
    EXPECT_EQ(row[5], db::Value(250.5));
    EXPECT_EQ(row[6], db::Value("TALMO_APP"));
    EXPECT_FALSE(cur->next(row));
}

// The lookup dialog wraps a caller's statement and adds its own lines.
TEST_F(SqliteFixture, LookupWrapperFiltersAndOrders) {
    const std::string sql =
        "SELECT * FROM (SELECT CHAVE, CLIENTE FROM TALMO_FIN.TITULO WHERE CHAVE < 4)\r\n"
        "/* Clausula WHERE */\r\nWHERE Upper(\"CLIENTE\") LIKE '%A%' \r\n/* Clausula ORDER BY */\r\n"
        "ORDER BY \"CLIENTE\"";
    // Text sorts linguistically: "Razão" after "gama", not before "beta".
    EXPECT_EQ(rows(sql), (Rows{{db::Value(2), db::Value("beta")},
                               {db::Value(3), db::Value("gama")},
                               {db::Value(1), db::Value("Razão Ágil")}}));
    // A numeric column named in quotes is compared with the text '2' and must still match as a
    // number.
    EXPECT_EQ(rows("SELECT * FROM (SELECT CHAVE FROM TALMO_FIN.TITULO) WHERE \"CHAVE\" = '2' "),
              (Rows{{db::Value(2)}}));
}

TEST_F(SqliteFixture, TransactionStatementsAndSchemaChanges) {
    EXPECT_EQ(oraCodeOf("COMMIT"), 0);
    EXPECT_EQ(oraCodeOf("ROLLBACK WORK"), 0);
    // Titles 3 and 4 go. The CREATE TABLE after it must report 0 rows, not repeat this 2.
    EXPECT_EQ(exec("DELETE TALMO_FIN.TITULO WHERE CHAVE > 2"), 2);
    EXPECT_EQ(exec("CREATE TABLE TALMO.NOVA(ID NUMBER)"), 0);
    EXPECT_EQ(exec("INSERT INTO TALMO.NOVA VALUES (1)"), 1);
    // A schema statement cannot take a bind variable, so :X is refused with 1027.
    EXPECT_EQ(oraCodeOf("CREATE TABLE TALMO.OUTRA(ID NUMBER DEFAULT :X)"), 1027);
}

TEST_F(SqliteFixture, TenMegabyteStatementIsHandled) {
    // 10 * 1024 * 1024 characters inside one literal, so LENGTH must return 10485760.
    const std::string big(10 * 1024 * 1024, 'a');
    EXPECT_EQ(scalar("SELECT LENGTH('" + big + "') N FROM DUAL"), db::Value(10.0 * 1024 * 1024));
    // Longer than SQLite can nest: refused before SQLite sees it.
    std::string sum = "SELECT 1";
    // Each "+1" nests the expression one level deeper, 5000 in all, against SQLite's default limit
    // of 1000.
    for (int i = 0; i < 5000; ++i) sum += "+1";
    std::string msg;
    const int code = oraCodeOf(sum + " N FROM DUAL", {}, &msg);
    EXPECT_EQ(code, 1706) << msg;
}

TEST_F(SqliteFixture, RepeatedOpensReuseTheRewrite) {
    // The counters are compared as differences, so statements run earlier on this connection do
    // not disturb the result.
    const auto before = db::sqlite::translationStats(*conn_);
    // The text stays the same while the value of :B changes, so a cached rewrite must not carry a
    // bound value: the results are x0, x1 and x2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scalar("SELECT NVL(:A, 'x') || :B R FROM DUAL", {{"A", ""}, {"B", i}}),
                  db::Value("x" + std::to_string(i)));
    const auto after = db::sqlite::translationStats(*conn_);
    EXPECT_EQ(after.translated - before.translated, 1) << "rewritten once";
    EXPECT_EQ(after.reused - before.reused, 2) << "then found in the cache";
}

// A parameter compared with a number is a switch: each set of its values
// runs as its own rewrite with the outcome written in, so that a "0 means
// every one" filter on a key column becomes a lookup by the key.
TEST_F(SqliteFixture, SwitchesRunAsTheirOutcome) {
    const std::string sql =
        "SELECT COUNT(*) N FROM TALMO_FIN.TITULO T WHERE T.CHAVE = DECODE(:K, 0, T.CHAVE, :K)"
        " AND ((T.SITUACAO = 'A' AND :SO_ABERTOS = 1) OR :SO_ABERTOS = 0)";
    struct Case {
        db::ParamValues params;
        double count;
    };
    // The expected counts rest on four titles, three of them open. With SO_ABERTOS = 0 the status
    // does not matter; with 1 a title must be open, so key 2 gives 0 and key 3 gives 1. In the
    // last case K is 9007199254740993, which a double cannot hold exactly.
    const Case cases[] = {
        {{{"K", 0.0}, {"SO_ABERTOS", 0}}, 4},    // every title
        {{{"K", 2.0}, {"SO_ABERTOS", 0}}, 1},    // title 2
        {{{"K", 2.0}, {"SO_ABERTOS", 1}}, 0},    // title 2 is settled
        {{{"K", 0.0}, {"SO_ABERTOS", 1}}, 3},    // the open ones
        {{{"K", "3"}, {"SO_ABERTOS", 1}}, 1},    // text stays a test, read as a number
        {{{"K", db::Value()}, {"SO_ABERTOS", 0}}, 0},  // null matches nothing
        {{{"K", 0.0}, {"SO_ABERTOS", 0}}, 4},    // again: from the cache
        {{{"K", db::Value(std::int64_t{(1LL << 53) + 1})}, {"SO_ABERTOS", 0}}, 0},  // past a double's integers: a test
    };
    // Six sets are expected: K and SO_ABERTOS as (0,0), (2,0), (2,1) and (0,1), then SO_ABERTOS
    // alone as 1 for the text K and as 0 for the null K. The repeated (0,0) and the huge K find
    // their rewrites already made.
    const auto before = db::sqlite::translationStats(*conn_);
    for (const Case& c : cases) EXPECT_EQ(scalar(sql, c.params), db::Value(c.count));
    const auto after = db::sqlite::translationStats(*conn_);
    // The plain rewrite, then one per set of numeric values; a text, null or
    // huge K leaves SO_ABERTOS alone to decide (SO_ABERTOS=0 is then cached).
    EXPECT_EQ(after.translated - before.translated, 1 + 6);
}

// The data-access layer's own objects over this driver.
TEST_F(SqliteFixture, QueryAndDatabaseRunOnTheDriver) {
    // Declared first and therefore destroyed last, since the database and the query are both given
    // its address.
    db::Session session;
    db::Database database(&session);
    database.setDatabaseName("Data_Base");
    database.driverName = "ORACLE";
    database.setParams({"SERVER NAME=" + path_, "USER NAME=talmo_app"});
    db::Query q(&session);
    q.setSqlText("select cliente nome, emissao, valor\r\n  from talmo_fin.titulo\r\n where chave = :chave or chave = :CHAVE");
    // :chave and :CHAVE in the text are one parameter, so a single assignment fills both places.
    q.paramByName("CHAVE").setAsFloat(1);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Razão Ágil");
    EXPECT_EQ(q.fieldByName("EMISSAO").dataType(), db::FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("EMISSAO").asDateTime(), db::DateTime::fromDate(2024, 1, 5));
    EXPECT_EQ(q.fieldByName("VALOR").asFloat(), 100.0);
    q.close();
    // No value is set again for the new text: the parameter keeps the 1 given above, which is why
    // the DELETE removes one row.
    q.setSqlText("DELETE TALMO_FIN.TITULO WHERE CHAVE = :chave");
    q.execSQL();
    EXPECT_EQ(q.rowsAffected(), 1);
}

// Uses TEST without the fixture, as no database is needed. The failure must come from connect
// itself, not from the first statement run later.
TEST(SqliteDriver, MissingDatabaseIsAConnectError) {
    auto driver = db::createDriver("ORACLE");
    try {
        driver->connect({{"SERVER NAME", "/nonexistent/erp.db"}});
        // FAIL records the failure and returns from the test, so reaching this line is not
        // mistaken for the expected error.
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.oraCode(), 12154);
    }
}

}  // namespace
}  // namespace dbtest

namespace dbtest {
namespace {

TEST_F(SqliteFixture, ServerCodeIsLoadedFromTheLibraryFolder) {
    raw("INSERT INTO main.ORA_SERVER_CODE VALUES ('liberp_test_server_code.so')");
    // The listed libraries are loaded when a connection opens, so conn_ has to be replaced before
    // the function can be called.
    conn_ = connect();
    EXPECT_EQ(scalar("SELECT TESTE.PKG.RESPOSTA R FROM DUAL"), db::Value(42.0));
    // The first library stays listed, so one entry that cannot be loaded is enough to make the
    // whole connection fail.
    raw("INSERT INTO main.ORA_SERVER_CODE VALUES ('liberp_nao_existe.so')");
    try {
        connect();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.oraCode(), 6508);
    }
}

// The adapter asks of each qualified name whether it is a package function;
// a "no" must not outlive the statement that got it.
TEST_F(SqliteFixture, AFunctionRegisteredLaterIsFoundByTheNextStatement) {
    // While no such function exists the name is taken for an unknown column, hence 904.
    EXPECT_EQ(oraCodeOf("SELECT TESTE.MAIS_TARDE R FROM DUAL"), 904);
    // The dot of the qualified name becomes two underscores in the name SQLite knows. Registering
    // through the native handle goes past the driver, which gets no notice that the function now
    // exists.
    sqlite3_create_function(db::sqlite::nativeHandle(*conn_), "TESTE__MAIS_TARDE", 0, SQLITE_UTF8, nullptr,
                            [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 7); }, nullptr,
                            nullptr);
    // The name is used twice so that both places in one statement must resolve to the function: 7
    // + 7 = 14.
    EXPECT_EQ(scalar("SELECT TESTE.MAIS_TARDE + TESTE.MAIS_TARDE R FROM DUAL"), db::Value(14.0));
}

}  // namespace
}  // namespace dbtest

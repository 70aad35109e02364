// The server functions and the view on the hand-checkable fixture
// (fixture.sql; figures by the rules in erpdb/README.md, base date 15/06/2026).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RawDatabase.h"

using erpdb::test::RawDatabase;

namespace {

// Loads the whole script in one string, so that one exec call can build a database from it.
// ERPDB_FIXTURE is a path that must be defined when the tests are compiled.
std::string fixtureSql() {
    std::ifstream in(ERPDB_FIXTURE);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives each test its own RawDatabase, freshly filled from the fixture, because gtest builds a new
// fixture object per test. Rows, session settings and the current company changed in one test
// therefore never reach the next.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { db.exec(fixtureSql()); }
    // Only puts SELECT in front, so the argument may be a bare call or a longer tail such as
    // "COUNT(*) FROM ... WHERE ...". The answer comes back as text: SQL null reads "NULL", a real
    // keeps its decimal point ("20.0") and an integer has none ("3").
    std::string fn(const std::string& call) { return db.one("SELECT " + call); }
    RawDatabase db;
};

// The single quotes are part of the value, so it can be spliced straight into a call as a SQL
// literal. Being a plain pointer, it needs a std::string on one side of each +.
const char* const kBase = "'2026-06-15 00:00:00'";

}  // namespace

// Each row names one package function, one title and the text expected at kBase. The late charges
// are 2 % once plus 1 % per 30 days, both on the open balance. Title 4 has 2000 open and is 36
// days late: the fine is 40, interest is 2000 * 0.01 * 36 / 30 = 24, and the updated value 2000 +
// 40 + 24 less a rebate of 100 gives 1964. Title 11 shows the rounding: 500 * 0.01 * 14 / 30 =
// 2.333, which reads 2.33.
TEST_F(ServerTest, TitlePackageFiguresAtTheBaseDate) {
    struct Case {
        const char* name;
        int title;
        const char* figure;
        const char* expected;
    } cases[] = {
        {"open, not yet due: no fine", 1, "VALOR_MULTA", "0.0"},
        {"open, not yet due: updated = face", 1, "VALOR_ATUALIZADO", "1000.0"},
        {"30 days late: 2 % fine", 2, "VALOR_MULTA", "20.0"},
        {"30 days late: 1 % interest", 2, "VALOR_MORA", "10.0"},
        {"30 days late: updated; a due-date instruction changes no amount", 2, "VALOR_ATUALIZADO", "1030.0"},
        {"settled: nothing open", 3, "VALOR_ABERTO_MOVIMENTO", "0.0"},
        {"settled: received net of both parts", 3, "VALOR_RECEBIDO", "2040.0"},
        {"settled: updated is 0", 3, "VALOR_ATUALIZADO", "0.0"},
        {"part-paid: open balance", 4, "VALOR_ABERTO_MOVIMENTO", "2000.0"},
        {"part-paid: fine on the balance", 4, "VALOR_MULTA", "40.0"},
        {"part-paid: 36 days of interest", 4, "VALOR_MORA", "24.0"},
        {"part-paid: updated less the rebate", 4, "VALOR_ATUALIZADO", "1964.0"},
        {"part-paid: received", 4, "VALOR_RECEBIDO", "1000.0"},
        {"credited after the base date: still open", 11, "VALOR_ABERTO_MOVIMENTO", "500.0"},
        {"credited after the base date: not received", 11, "VALOR_RECEBIDO", "0.0"},
        {"14 days of interest rounds to the cent", 11, "VALOR_MORA", "2.33"},
        {"full rebate lowers the updated value", 13, "VALOR_ATUALIZADO", "461.67"},
        {"cheque through the title package: no fine", 5, "VALOR_MULTA", "0.0"},
    };
    // The expected figures are compared as text, so a result of integer type ("20" for "20.0")
    // fails as well as a wrong amount.
    for (const auto& c : cases)
        EXPECT_EQ(fn("TALMO_FIN__PKG_TITULO_RECEBER__" + std::string(c.figure) + "(" + std::to_string(c.title) + ", " +
                     kBase + ")"),
                  c.expected)
            << c.name;
}

// Moves the base date while the fixture stays the same, so each difference from the figures at
// kBase comes from the date argument alone. Title 11 goes from 500 open and nothing received on
// 15/06 to nothing open and 511.5 received on 17/06.
TEST_F(ServerTest, ChequePackageAndOtherBaseDates) {
    EXPECT_EQ(fn("TALMO_FIN__PKG_CHEQUE_PRE__VALOR_ATUALIZADO(5, '2026-08-01 00:00:00')"), "750.0");
    EXPECT_EQ(fn("TALMO_FIN__PKG_CHEQUE_PRE__VALOR_ABERTO_MOVIMENTO(5, '2026-08-01 00:00:00')"), "750.0");
    EXPECT_EQ(fn("TALMO_FIN__PKG_CHEQUE_PRE__VALOR_RECEBIDO(5, '2026-08-01 00:00:00')"), "0.0");
    // Once credited, the late settlement counts (any time of the base day).
    EXPECT_EQ(fn("TALMO_FIN__PKG_TITULO_RECEBER__VALOR_RECEBIDO(11, '2026-06-17 00:00:00')"), "511.5");
    // The date without a time of day is accepted and gives the same settled state as midnight of
    // that day.
    EXPECT_EQ(fn("TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ABERTO_MOVIMENTO(11, '2026-06-17')"), "0.0");
    // Before the first part was paid, title 3 was whole.
    EXPECT_EQ(fn("TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ABERTO_MOVIMENTO(3, '2026-03-31 00:00:00')"), "2000.0");
    // The client's own day count (days since 30/12/1899) is accepted too: 46188 = 15/06/2026.
    EXPECT_EQ(fn("TALMO_FIN__PKG_TITULO_RECEBER__VALOR_MULTA(2, 46188.0)"), "20.0");
}

// One statement that asks for thousands of titles, each twice, gets what
// statements of a few hundred titles each get: the figures a statement
// remembers stay those of their own title through every growth of its table.
TEST_F(ServerTest, AStatementOfThousandsOfTitlesRemembersEachOnesOwnFigures) {
    // Copies of the fixture's titles under new keys (without their receipts).
    std::string columns;
    for (const std::string& c : db.rows("SELECT name FROM pragma_table_info('TITULO_RECEBER', 'TALMO_FIN') "
                                        "WHERE name <> 'SEQUENCIAL_TITULO_RECEBER'"))
        columns += ", " + c;
    db.exec("WITH RECURSIVE K(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM K WHERE N < 150) "
            "INSERT INTO TALMO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER" + columns + ") "
            "SELECT SEQUENCIAL_TITULO_RECEBER + 1000 * K.N" + columns + " FROM TALMO_FIN.TITULO_RECEBER, K");
    const std::string figures =
        std::string("SELECT T.SEQUENCIAL_TITULO_RECEBER, ") +
        "TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_RECEBER, " + kBase + "), " +
        "TALMO_FIN__PKG_TITULO_RECEBER__VALOR_RECEBIDO(T.SEQUENCIAL_TITULO_RECEBER, " + kBase + ") " +
        "FROM TALMO_FIN.TITULO_RECEBER T";
    std::vector<std::string> expected;
    for (int part = 0; part < 10; ++part) {
        const auto some = db.rows(figures + " WHERE T.SEQUENCIAL_TITULO_RECEBER % 10 = " + std::to_string(part));
        expected.insert(expected.end(), some.begin(), some.end());
    }
    ASSERT_GT(expected.size(), 2000u);
    std::sort(expected.begin(), expected.end());
    auto both = db.rows("SELECT * FROM (" + figures + ") UNION ALL SELECT * FROM (" + figures + ")");
    ASSERT_EQ(both.size(), 2 * expected.size());
    std::sort(both.begin(), both.end());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(both[2 * i], expected[i]);
        EXPECT_EQ(both[2 * i + 1], expected[i]);
    }
}

// A statement that asks for most titles of a range of keys reads them by the
// block once it has asked for enough of them one by one; every figure is
// the one a title read alone gives.
TEST_F(ServerTest, AStatementOfMostTitlesReadsThemByTheBlockWithTheSameFigures) {
    db.exec("INSERT INTO TALMO_FIN.RECEBIMENTO_TITULO_CHEQUE (SEQUENCIAL_RECEBIMENTO, SEQUENCIAL_TITULO_RECEBER, DATA, "
            "DATA_MOVIMENTACAO, VALOR_BRUTO, ACRESCIMO, DESCONTO1, DESCONTO2, VALOR_LIQUIDO) VALUES "
            "(7, 5, '2026-06-01 00:00:00', '2026-06-02 00:00:00', 250, 0, 0, 0, 250)");
    // Copies of the fixture's titles with their receipts and instructions, 17
    // titles in each stretch of 1000 keys: over 40,000 titles, stored (and so
    // read) in the order of their keys, as a ledger numbers its titles.
    auto columnsOf = [&](const char* table, const char* key) {
        std::string out;
        for (const std::string& c : db.rows(std::string("SELECT name FROM pragma_table_info('") + table +
                                            "', 'TALMO_FIN') WHERE name NOT IN ('" + key +
                                            "', 'SEQUENCIAL_TITULO_RECEBER')"))
            out += ", " + c;
        return out;
    };
    const std::string copies = "WITH RECURSIVE K(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM K WHERE N < 2400) ";
    const std::string titleColumns = columnsOf("TITULO_RECEBER", "");
    db.exec(copies + "INSERT INTO TALMO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER" + titleColumns + ") SELECT " +
            "SEQUENCIAL_TITULO_RECEBER + 1000 * K.N" + titleColumns + " FROM TALMO_FIN.TITULO_RECEBER, K ORDER BY 1");
    for (const char* t : {"RECEBIMENTO_TITULO", "RECEBIMENTO_TITULO_CHEQUE", "RECEBIMENTO_FATURA"}) {
        const std::string cols = columnsOf(t, "SEQUENCIAL_RECEBIMENTO");
        db.exec(copies + "INSERT INTO TALMO_FIN." + t + " (SEQUENCIAL_RECEBIMENTO, SEQUENCIAL_TITULO_RECEBER" + cols +
                ") SELECT SEQUENCIAL_RECEBIMENTO + 1000 * K.N, SEQUENCIAL_TITULO_RECEBER + 1000 * K.N" + cols +
                " FROM TALMO_FIN." + t + ", K");
    }
    const std::string instructionColumns = columnsOf("INSTRUCAO_TITULO", "SEQUENCIAL_INSTRUCAO");
    db.exec(copies + "INSERT INTO TALMO_FIN.INSTRUCAO_TITULO (SEQUENCIAL_INSTRUCAO, SEQUENCIAL_TITULO_RECEBER" +
            instructionColumns + ") SELECT SEQUENCIAL_INSTRUCAO + 1000 * K.N, SEQUENCIAL_TITULO_RECEBER + 1000 * K.N" +
            instructionColumns + " FROM TALMO_FIN.INSTRUCAO_TITULO, K");

    std::string figures = "SELECT T.SEQUENCIAL_TITULO_RECEBER";
    for (const char* f : {"VALOR_ATUALIZADO", "VALOR_ABERTO_MOVIMENTO", "VALOR_RECEBIDO", "VALOR_MULTA", "VALOR_MORA",
                          "VALOR_DESCONTO"})
        figures += std::string(", TALMO_FIN__PKG_TITULO_RECEBER__") + f + "(T.SEQUENCIAL_TITULO_RECEBER, " + kBase +
                   ")";
    figures += std::string(", TALMO_FIN__PKG_CHEQUE_PRE__VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_RECEBER, ") + kBase +
               ") FROM TALMO_FIN.TITULO_RECEBER T";
    // A sixteenth of the titles a statement: each one read alone.
    std::vector<std::string> alone;
    for (int part = 0; part < 16; ++part) {
        const auto some = db.rows(figures + " WHERE T.SEQUENCIAL_TITULO_RECEBER % 16 = " + std::to_string(part));
        alone.insert(alone.end(), some.begin(), some.end());
    }
    std::sort(alone.begin(), alone.end());
    ASSERT_GT(alone.size(), 40000u);

    int runs = 0;
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* n, void*, void*) {
            ++*static_cast<int*>(n);
            return 0;
        },
        &runs);
    auto all = db.rows(figures);
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, alone);
    // Read one at a time, each title would take a run of the figures'
    // statement per package; by the block, the first 16,384 of each package
    // and those with rebates still do, the rest one run a block.
    const int oneByOne = 2 * static_cast<int>(alone.size());
    EXPECT_LT(runs, oneByOne * 3 / 5) << "statements run for " << alone.size() << " titles";
}

// A database made before every channel's receipts were kept in one table
// (it has no such table, and its view reads the channels): the figures come
// from the channels themselves.
TEST_F(ServerTest, ADatabaseWithoutTheOneReceiptsTableReadsTheChannels) {
    std::string figures = "SELECT T.SEQUENCIAL_TITULO_RECEBER";
    for (const char* f : {"VALOR_ATUALIZADO", "VALOR_ABERTO_MOVIMENTO", "VALOR_RECEBIDO"})
        figures += std::string(", TALMO_FIN__PKG_TITULO_RECEBER__") + f + "(T.SEQUENCIAL_TITULO_RECEBER, " + kBase +
                   ")";
    figures += " FROM TALMO_FIN.TITULO_RECEBER T ORDER BY 1";
    const auto before = db.rows(figures);
    db.exec("DELETE FROM TALMO_FIN.RECEBIMENTO_GERAL");  // read from it, every title would be unpaid
    EXPECT_NE(db.rows(figures), before);
    db.exec("DROP TABLE TALMO_FIN.RECEBIMENTO_GERAL");
    EXPECT_EQ(db.rows(figures), before);
}

// Separates two outcomes: an unknown title, a null title or a null date gives SQL null, while a
// date that is present but in the wrong form raises an error. Callers can thus tell "no figure"
// from "bad call".
TEST_F(ServerTest, MissingAndBadArguments) {
    EXPECT_EQ(fn("TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ATUALIZADO(999, '2026-06-15 00:00:00')"), "NULL");
    EXPECT_EQ(fn("TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ATUALIZADO(NULL, '2026-06-15 00:00:00')"), "NULL");
    EXPECT_EQ(fn("TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ATUALIZADO(1, NULL)"), "NULL");
    try {
        fn("TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ATUALIZADO(1, '15/06/2026')");
        FAIL() << "a date in the wrong form must be refused";
    } catch (const std::exception& e) {
        // rfind with position 0 can match only at the start of the text, so this is a prefix test:
        // the message must begin with the code, and whatever follows it is left open.
        EXPECT_EQ(std::string(e.what()).rfind("ORA-01861", 0), 0u) << e.what();
    }
}

TEST_F(ServerTest, RebateComplementReadsAsTheSessionsToNumber) {
    // Title 13 is worth 461.67 after its full rebate of 50; one more rebate
    // instruction lowers that by its complement, read exactly as the report's
    // TO_NUMBER reads it under the session's numeric characters.
    struct Case {
        // The first character is the decimal separator and the second the group separator. Under
        // ",." the text "10,50" is ten and a half, and "10.5" is refused rather than read as 105.
        const char* numericCharacters;
        const char* complement;
        const char* updated;  // nullptr: both refuse it as no number
    } cases[] = {
        {",.", "10,50", "451.17"}, {",.", "10", "451.67"}, {",.", "10.5", nullptr},
        {".,", "10.5", "451.17"},  {".,", "10,50", nullptr},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.numericCharacters) + " " + c.complement;
        // The setting belongs to the connection and stays until changed, so each case sets its own
        // before anything is read.
        fn("ORA_NLS_NUMERIC_CHARACTERS('" + std::string(c.numericCharacters) + "')");
        // The complement is stored as text and gets its numeric meaning only when the function
        // reads it. That is why the insert succeeds even in the cases where the figure is later
        // refused.
        db.exec("INSERT INTO TALMO_FIN.INSTRUCAO_TITULO VALUES (90, 13, 2, '2026-06-01 00:00:00', '" +
                std::string(c.complement) + "')");
        const std::string updated = "TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ATUALIZADO(13, " + std::string(kBase) + ")";
        const std::string toNumber = "ora_to_number('" + std::string(c.complement) + "')";
        if (c.updated) {
            // For "10,50" under ",." this is 461.67 - 10.5 = 451.17.
            EXPECT_EQ(fn(updated), c.updated) << what;
        } else {
            // Both calls must refuse the same text with the same code. If only one did, the
            // package and the report would disagree on what counts as a number.
            for (const std::string& call : {updated, toNumber}) {
                try {
                    fn(call);
                    // ADD_FAILURE records the failure and carries on, where FAIL would return from
                    // the test. The second call still gets its turn and the DELETE below still
                    // runs.
                    ADD_FAILURE() << what << ": " << call << " read a number";
                } catch (const std::exception& e) {
                    EXPECT_EQ(std::string(e.what()).rfind("ORA-01722", 0), 0u) << what << ": " << e.what();
                }
            }
        }
        // Brings title 13 back to 461.67 and frees number 90. Without this the next case's rebate
        // would add to this one.
        db.exec("DELETE FROM TALMO_FIN.INSTRUCAO_TITULO WHERE SEQUENCIAL_INSTRUCAO = 90");
    }
}

// Sets the opposite of the Brazilian settings first and checks that they took effect, so the later
// checks cannot pass on a connection's defaults. In binary order F comes before É, whose first
// UTF-8 byte is above every ASCII letter; in the language order É sorts with E, before F.
TEST_F(ServerTest, SetNlsParametersSetsTheBrazilianSession) {
    const std::string order = "SELECT X FROM (SELECT 'F' X UNION ALL SELECT 'É') ORDER BY X COLLATE ORA_SORT";
    fn("ORA_NLS_NUMERIC_CHARACTERS('.,')");
    fn("ORA_NLS_SORT('BINARY')");
    EXPECT_EQ(db.rows(order), (std::vector<std::string>{"F", "É"}));
    EXPECT_EQ(fn("TALMO__SET_NLS_PARAMETERS()"), "NULL");
    // The query text is unchanged, so the new order shows that ORA_SORT follows the session's
    // current sort setting.
    EXPECT_EQ(db.rows(order), (std::vector<std::string>{"É", "F"}));
    EXPECT_EQ(fn("ora_to_number('1,5')"), "1.5");
}

// The cheque function takes each row's own due date as base date, so its arguments change in both
// places from row to row, not only the title number.
TEST_F(ServerTest, CachedStatementsNeverOutliveTheCallingStatement) {
    // Many rows through every money function; a strict close then finds no
    // statement left behind on the connection.
    db.rows(R"SQL(SELECT TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ATUALIZADO(SEQUENCIAL_TITULO_RECEBER, '2026-06-15 00:00:00'),
                         TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ABERTO_MOVIMENTO(SEQUENCIAL_TITULO_RECEBER, '2026-06-15 00:00:00'),
                         TALMO_FIN__PKG_CHEQUE_PRE__VALOR_RECEBIDO(SEQUENCIAL_TITULO_RECEBER, DATA_VENCIMENTO)
                    FROM TALMO_FIN.TITULO_RECEBER)SQL");
    // SQLite's plain close answers SQLITE_BUSY while a prepared statement is still unfinalized, so
    // a cached statement that is kept too long shows up here.
    EXPECT_EQ(db.closeStrict(), SQLITE_OK);
}

TEST(ServerSessions, ANewStatementSeesWhatAnotherSessionSettled) {
    // A title's figures are computed once for a whole statement, whichever
    // of its calls asks first, and never carried over to the next statement:
    // a settlement that another session commits in between shows at once,
    // though this session changed nothing.
    const auto dir = std::filesystem::temp_directory_path() / ("erpdb-sessions-" + std::to_string(::getpid()));
    // The process id in the folder name keeps test runs going on at the same time out of each
    // other's files.
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "erp.db").string();
    {
        // Both connections live in this inner block, so they are closed before the folder is
        // removed. The fixture is loaded through the first one before the second opens the same
        // file.
        RawDatabase cashier(true, file);
        cashier.exec(fixtureSql());
        RawDatabase report(true, file);
        // Both figures are asked for in one statement, so they have to come from the same state of
        // the title; one() joins the columns with "|".
        const std::string figures = "SELECT TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ABERTO_MOVIMENTO(4, " +
                                    std::string(kBase) + "), TALMO_FIN__PKG_TITULO_RECEBER__VALOR_RECEBIDO(4, " +
                                    kBase + ")";
        EXPECT_EQ(report.one(figures), "2000.0|1000.0");
        // Runs outside an explicit transaction, so SQLite commits it at once and the other
        // connection can see it. The receipt of 500 moves title 4 from 2000 open and 1000 received
        // to 1500 and 1500.
        cashier.exec("INSERT INTO TALMO_FIN.RECEBIMENTO_TITULO (SEQUENCIAL_RECEBIMENTO, SEQUENCIAL_TITULO_RECEBER, DATA, "
                     "DATA_MOVIMENTACAO, VALOR_BRUTO, ACRESCIMO, DESCONTO1, DESCONTO2, VALOR_LIQUIDO) VALUES "
                     "(7, 4, '2026-06-01 00:00:00', '2026-06-01 00:00:00', 500, 0, 0, 0, 500)");
        // This connection has written nothing, so a cache that is dropped only on its own changes
        // would still answer "2000.0|1000.0".
        EXPECT_EQ(report.one(figures), "1500.0|1500.0");
    }
    std::filesystem::remove_all(dir);
}

// The company is null until set, and a real such as 3.0 is read back as the integer 3. The second
// connection, opened while the first holds 3, must still answer null.
TEST_F(ServerTest, CurrentCompanyIsPerConnection) {
    EXPECT_EQ(fn("TALMO__PKG_TALMO__GET_EMPRESA()"), "NULL");
    EXPECT_EQ(fn("TALMO__PKG_TALMO__SET_EMPRESA(3.0)"), "NULL");
    EXPECT_EQ(fn("TALMO__PKG_TALMO__GET_EMPRESA()"), "3");
    RawDatabase other;
    EXPECT_EQ(other.one("SELECT TALMO__PKG_TALMO__GET_EMPRESA()"), "NULL");
    EXPECT_EQ(fn("TALMO__SET_NLS_PARAMETERS()"), "NULL");
}

// Covers how a raised text becomes the text shown. For an ORA-20001 or ORA-20100 error, whatever
// stands before the code, the code itself and the stack lines after the message are dropped.
// ORA-00001 is replaced by a fixed sentence, and anything not recognised passes through unchanged.
TEST_F(ServerTest, UserMessageForAnError) {
    struct Case {
        const char* name;
        const char* raised;
        const char* shown;
    } cases[] = {
        {"application error loses code and stack", "ORA-20001: Cliente bloqueado.\nORA-06512: at line 1",
         "Cliente bloqueado."},
        {"prefixed by the client", "Erro ao abrir: ORA-20100: Período fechado.", "Período fechado."},
        {"known engine error", "ORA-00001: unique constraint (TALMO.PK) violated", "Registro já cadastrado."},
        {"unknown engine error as raised", "ORA-00600: internal error", "ORA-00600: internal error"},
        {"not a server error", "Tipo de dado inválido!", "Tipo de dado inválido!"},
    };
    for (const auto& c : cases) {
        sqlite3_stmt* st = nullptr;
        // The text is bound as a parameter, so line breaks and quotes in a message need no SQL
        // escaping.
        sqlite3_prepare_v2(db.handle(), "SELECT TALMO__PKG_ERRO__MENSAGEM_ERRO(?1)", -1, &st, nullptr);
        // SQLITE_STATIC tells SQLite not to copy the text; that holds because each case points to
        // a string literal, which outlives the statement.
        sqlite3_bind_text(st, 1, c.raised, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        // The column text belongs to the statement, so it has to be compared before
        // sqlite3_finalize.
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), c.shown) << c.name;
        sqlite3_finalize(st);
    }
    EXPECT_EQ(fn("TALMO__PKG_ERRO__MENSAGEM_ERRO(NULL)"), "NULL");
    try {
        // The number and the text come back as one exception message, "ORA-20005: " followed by
        // the text, in the form MENSAGEM_ERRO takes apart.
        fn("TALMO__PKG_ERRO__GERA_ERRO(-20005, 'Saldo insuficiente')");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-20005: Saldo insuficiente", 0), 0u) << e.what();
    }
}

TEST_F(ServerTest, AccountsAndInconsistencies) {
    EXPECT_EQ(fn("TALMO_FIS__PKG_CONTA_CONTABIL__POSSUI_FILHOS(1)"), "1");
    EXPECT_EQ(fn("TALMO_FIS__PKG_CONTA_CONTABIL__POSSUI_FILHOS(2)"), "0");

    // Registering is only the first of three steps: the table of recorded inconsistencies stays
    // empty until GRAVA_INCONSISTENCIA writes to it, and ZERA_INCONSISTENCIA then leaves no
    // pending row.
    fn("TALMO_FIS__PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA(1, '2026-06-15 00:00:00', 4, 'DM', "
       "'000103/1', 'Conta contábil sem contrapartida')");
    EXPECT_EQ(fn("COUNT(*) FROM TALMO_FIS.INCONSISTENCIA_CONTABILIZACAO"), "0");
    fn("TALMO_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA()");
    EXPECT_EQ(fn("DOCUMENTO || '|' || DESCRICAO_ERRO FROM TALMO_FIS.INCONSISTENCIA_CONTABILIZACAO"),
              "000103/1|Conta contábil sem contrapartida");
    fn("TALMO_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()");
    EXPECT_EQ(fn("COUNT(*) FROM TALMO_FIS.INCONSISTENCIA_PENDENTE"), "0");
}

TEST_F(ServerTest, ViewHasPendingAndSettlementRows) {
    // The dot is inside the quotes, so the whole text after temp. is one view name, not a schema
    // and a view.
    EXPECT_EQ(fn("COUNT(*) FROM temp.\"TALMO_FIN.V_TITULO_RECEBER_GERAL\" WHERE TIPO = 'P'"), "17");
    EXPECT_EQ(fn("COUNT(*) FROM temp.\"TALMO_FIN.V_TITULO_RECEBER_GERAL\" WHERE TIPO = 'L'"), "6");
    // A settled title gives one L row per receipt and one P row. Each L row's net is gross plus
    // addition less discount, 1500 + 40 - 0 = 1540 for the second part. The P row carries the date
    // of the last part, 05/05, and null in the movement and amount columns.
    EXPECT_EQ(db.rows("SELECT TIPO, DATA_BAIXA, DATA_LIQUIDACAO, DATA_MOVIMENTACAO, VALOR_BRUTO, ACRESCIMO, DESCONTO, "
                      "VALOR_LIQUIDO FROM temp.\"TALMO_FIN.V_TITULO_RECEBER_GERAL\" WHERE SEQUENCIAL_TITULO_RECEBER = 3 "
                      "ORDER BY TIPO, DATA_BAIXA"),
              (std::vector<std::string>{
                  "L|2026-04-01 00:00:00|2026-04-01 00:00:00|2026-04-01 00:00:00|500|0|0|500",
                  "L|2026-05-05 00:00:00|2026-05-05 00:00:00|2026-05-06 00:00:00|1500|40|0|1540",
                  "P|2026-05-05 00:00:00|2026-05-05 00:00:00|NULL|NULL|NULL|NULL|NULL"}));
    // A part-paid title has no settlement date on its pending row.
    EXPECT_EQ(fn("DATA_BAIXA FROM temp.\"TALMO_FIN.V_TITULO_RECEBER_GERAL\" WHERE SEQUENCIAL_TITULO_RECEBER = 4 AND "
                 "TIPO = 'P'"),
              "NULL");
    // Joins three columns to check them at once. The || operator gives null if one operand is
    // null, so a missing value in any of them fails the comparison.
    EXPECT_EQ(fn("TIPO_DOC || CODIGO_ESPECIE || RAZAO_SOCIAL_CLIENTE FROM temp.\"TALMO_FIN.V_TITULO_RECEBER_GERAL\" "
                 "WHERE SEQUENCIAL_TITULO_RECEBER = 5"),
              "CHECHEGAMA & FILHOS ME");
    EXPECT_EQ(fn("DESCONTO FROM temp.\"TALMO_FIN.V_TITULO_RECEBER_GERAL\" WHERE SEQUENCIAL_TITULO_RECEBER = 12 AND "
                 "TIPO = 'L'"),
              "80");
}

// A view whose arms differ in a column's affinity is read through a
// co-routine that copies every column of every row; a report reads it three
// times over a year of titles.
TEST_F(ServerTest, TheViewIsMergedIntoTheQueryThatReadsIt) {
    for (const char* where : {"TIPO = 'P'", "TIPO = 'L' AND DATA_EMISSAO >= '2026-01-01 00:00:00'"}) {
        const auto plan = db.rows(std::string("EXPLAIN QUERY PLAN SELECT SEQUENCIAL_TITULO_RECEBER, DESCONTO, "
                                              "VALOR_LIQUIDO FROM temp.\"TALMO_FIN.V_TITULO_RECEBER_GERAL\" WHERE ") +
                                  where);
        ASSERT_FALSE(plan.empty());
        for (const std::string& step : plan)
            EXPECT_EQ(step.find("CO-ROUTINE"), std::string::npos) << where << ": " << step;
    }
}

// Every column the view reads of a title is in the index on the issue date,
// so a period's titles are read off the index alone, in each arm; with the
// statistics a database is made with, so are its customer, species and account.
TEST_F(ServerTest, APeriodsTitlesAreReadOffTheIssueDateIndexAlone) {
    db.exec("ANALYZE");
    const auto plan = db.rows(
        "EXPLAIN QUERY PLAN SELECT * FROM temp.\"TALMO_FIN.V_TITULO_RECEBER_GERAL\" "
        "WHERE DATA_EMISSAO BETWEEN '2026-01-01 00:00:00' AND '2026-12-31 23:59:59'");
    int titleSteps = 0;
    for (const std::string& step : plan) {
        if (step.find(" T ") == std::string::npos && step.rfind(" T") != step.size() - 2) continue;
        ++titleSteps;
        EXPECT_NE(step.find("COVERING INDEX TITULO_RECEBER_EMISSAO"), std::string::npos) << step;
    }
    EXPECT_GE(titleSteps, 2) << "a title step in both arms";
    int lookups = 0;
    for (const std::string& step : plan) {
        for (const char* alias : {"SEARCH C ", "SEARCH EC ", "SEARCH E "}) {
            if (step.find(alias) == std::string::npos) continue;
            ++lookups;
            EXPECT_NE(step.find("USING COVERING INDEX"), std::string::npos) << step;
        }
    }
    EXPECT_EQ(lookups, 6) << "the customer, the species and the account in both arms";
}

// The view reads every channel's receipts from one table that the channels'
// triggers keep: after each change to any channel, its settlement rows are the
// channels' own.
TEST_F(ServerTest, TheViewsSettlementsFollowEveryChangeToEveryChannel) {
    const std::string view =
        "SELECT SEQUENCIAL_TITULO_RECEBER, DATA_LIQUIDACAO, DATA_MOVIMENTACAO, VALOR_BRUTO, ACRESCIMO, DESCONTO, "
        "VALOR_LIQUIDO FROM temp.\"TALMO_FIN.V_TITULO_RECEBER_GERAL\" WHERE TIPO = 'L' ORDER BY 1, 2, 3, 4, 7";
    std::string channels;
    for (const char* c : {"RECEBIMENTO_TITULO", "RECEBIMENTO_TITULO_CHEQUE", "RECEBIMENTO_FATURA"})
        channels += std::string(channels.empty() ? "" : " UNION ALL ") +
                    "SELECT SEQUENCIAL_TITULO_RECEBER, DATA, DATA_MOVIMENTACAO, VALOR_BRUTO, ACRESCIMO, "
                    "DESCONTO1 + DESCONTO2, VALOR_LIQUIDO FROM TALMO_FIN." + c;
    const std::string expected = "SELECT * FROM (" + channels + ") ORDER BY 1, 2, 3, 4, 7";
    const char* changes[] = {
        "INSERT INTO TALMO_FIN.RECEBIMENTO_TITULO_CHEQUE VALUES (7, 5, '2026-06-01 00:00:00', '2026-06-02 00:00:00', "
        "250, 0, 0, 0, 250, 237, '000123')",
        "INSERT INTO TALMO_FIN.RECEBIMENTO_FATURA VALUES (7, 1, '2026-06-03 00:00:00', '2026-06-03 00:00:00', 100, 0, "
        "5, 0, 95, 8)",
        "UPDATE TALMO_FIN.RECEBIMENTO_TITULO SET VALOR_BRUTO = 400, VALOR_LIQUIDO = 400 "
        "WHERE SEQUENCIAL_RECEBIMENTO = 1",
        "UPDATE TALMO_FIN.RECEBIMENTO_FATURA SET DATA_MOVIMENTACAO = '2026-06-09 00:00:00' "
        "WHERE SEQUENCIAL_RECEBIMENTO = 7",
        "UPDATE TALMO_FIN.RECEBIMENTO_TITULO_CHEQUE SET SEQUENCIAL_TITULO_RECEBER = 6 WHERE SEQUENCIAL_RECEBIMENTO = 7",
        "DELETE FROM TALMO_FIN.RECEBIMENTO_TITULO WHERE SEQUENCIAL_RECEBIMENTO = 2",
        "DELETE FROM TALMO_FIN.RECEBIMENTO_FATURA WHERE SEQUENCIAL_RECEBIMENTO = 6",
    };
    EXPECT_EQ(db.rows(view), db.rows(expected)) << "as loaded";
    for (const char* c : changes) {
        db.exec(c);
        EXPECT_EQ(db.rows(view), db.rows(expected)) << c;
    }
    EXPECT_EQ(db.rows(view).size(), 6u);
}

// Only the DELETE is run, so clearing DATA_BAIXA on the title is left to the database itself. Of
// the 2000 owed, the part of 500 is still paid, which leaves 1500 open.
TEST_F(ServerTest, ReversingASettlementReopensTheTitle) {
    db.exec("DELETE FROM TALMO_FIN.RECEBIMENTO_TITULO WHERE SEQUENCIAL_RECEBIMENTO = 2");
    EXPECT_EQ(fn("DATA_BAIXA FROM TALMO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 3"), "NULL");
    EXPECT_EQ(fn("TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ABERTO_MOVIMENTO(3, '2026-06-15 00:00:00')"), "1500.0");
}

TEST_F(ServerTest, StorageChecksRefuseWhatTheServerWouldNot) {
    // The two receipts each break one rule. The first is dated the 10th but moved on the 9th; the
    // second has 10 + 1 - 0 - 0 = 11 against a net of 10.
    const char* bad[] = {
        "INSERT INTO TALMO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL) VALUES (9, '')",
        "INSERT INTO TALMO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL) VALUES ('abc', 'X')",
        "UPDATE TALMO_FIN.TITULO_RECEBER SET DATA_VENCIMENTO = '15/06/2026' WHERE SEQUENCIAL_TITULO_RECEBER = 1",
        "INSERT INTO TALMO_FIN.RECEBIMENTO_TITULO VALUES (99, 1, '2026-06-10 00:00:00', '2026-06-09 00:00:00', 1, 0, 0, "
        "0, 1)",
        "INSERT INTO TALMO_FIN.RECEBIMENTO_TITULO VALUES (99, 1, '2026-06-10 00:00:00', '2026-06-10 00:00:00', 10, 1, "
        "0, 0, 10)",
    };
    for (const char* sql : bad) EXPECT_THROW(db.exec(sql), std::runtime_error) << sql;
}

// The lookup dialog's SQL text without widgets or a database: the comparison,
// the wrapped statement and its clauses, and a table of hostile words that
// must never change what the statement is.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/Query.h"
#include "db/SqlLexer.h"
#include "plugin/lookup/PesquisaSQL.h"
#include "tests/plugin/lookup/PalavrasHostis.h"

namespace {

using namespace talmo;
using db::sql::TokenKind;

// The operator is a word or sign picked in the dialog and the value is free text. The value always
// comes back as one quoted literal, numbers too, and the text ends in a blank so that more SQL can
// follow it.
TEST(Predicado, BuildsTheComparisonOfEachOperator) {
    struct Caso {
        const char* operador;
        const char* valor;
        const char* esperado;
    };
    // Quotes inside the value are doubled before the delimiters go on: D'Avila with Iniciado
    // becomes D''Avila, gets its % inside the literal and ends as 'D''Avila%'. A value of two
    // quotes becomes four, six with the delimiters. An empty value still gives a whole literal,
    // '%%' or ''.
    const Caso casos[] = {
        {"Contendo", "ferro", "LIKE '%ferro%' "},
        {"Iniciado", "ferro", "LIKE 'ferro%' "},
        {"Finalizado", "ferro", "LIKE '%ferro' "},
        {"=", "12", "= '12' "},
        {"<", "12", "< '12' "},
        {"<=", "12", "<= '12' "},
        {">", "12", "> '12' "},
        {">=", "12", ">= '12' "},
        {"<>", "12", "<> '12' "},
        {"Contendo", "", "LIKE '%%' "},
        {"=", "", "= '' "},
        // blanks and control characters at the ends go; inside, control
        // characters go and blanks stay
        {"Contendo", " \t ferro velho \r\n", "LIKE '%ferro velho%' "},
        {"=", "a\nb\x01" "c", "= 'abc' "},
        {"Iniciado", "D'Avila", "LIKE 'D''Avila%' "},
        {"=", "''", "= '''''' "},
        // wildcards stay wildcards
        {"Contendo", "10%_x", "LIKE '%10%_x%' "},
        {"Contendo", "São João", "LIKE '%São João%' "},
    };
    for (const Caso& c : casos) EXPECT_EQ(Predicado(c.operador, c.valor), c.esperado) << c.operador << " " << c.valor;
}

// The operator is written outside the literal, where quoting can't contain it, so it must match a
// list entry exactly. "contendo" fails on its case, "=;" shows that a matching start isn't enough,
// and "LIKE" is what three of the entries turn into but is no entry itself.
TEST(Predicado, RefusesAnOperatorOutsideTheList) {
    for (const char* op : {"", "LIKE", "= 1 OR 1 =", "contendo", "=;"})
        EXPECT_THROW(Predicado(op, "x"), std::invalid_argument) << op;
}

// The typed word goes through the same fold as the column in ExpressaoColuna. If one changes
// without the other, words stop matching rows that hold the same letters.
TEST(ConvertePalavra, FoldsCaseAndAccentsOfEveryLetter) {
    struct Caso {
        const char* palavra;
        ModoCaixa modo;
        const char* esperado;
    };
    // joão, JOÃO and joao all meet at JOAO, so a word finds the same rows with or without its
    // accents. Case mapping reaches past the Latin letters (Жук becomes ЖУК), while Identico hands
    // the word back untouched.
    const Caso casos[] = {
        {"joão", ModoCaixa::Maiusculas, "JOAO"},
        {"JOÃO", ModoCaixa::Maiusculas, "JOAO"},
        {"joao", ModoCaixa::Maiusculas, "JOAO"},
        {"JOÃO", ModoCaixa::Minusculas, "joao"},
        {"Ação Çedilha Ñandú Ÿ", ModoCaixa::Maiusculas, "ACAO CEDILHA NANDU Y"},
        {"ÀÁÂÃÄÅ ÈÉÊË ÌÍÎÏ ÒÓÔÕÖ ÙÚÛÜ Ý", ModoCaixa::Minusculas, "aaaaaa eeee iiii ooooo uuuu y"},
        // one letter for one letter: no "SS" for ß
        {"straße", ModoCaixa::Maiusculas, "STRAßE"},
        {"Жук", ModoCaixa::Maiusculas, "ЖУК"},
        {"João D'Ávila 10%_", ModoCaixa::Identico, "João D'Ávila 10%_"},
        {"", ModoCaixa::Maiusculas, ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(ConvertePalavra(c.palavra, c.modo), c.esperado) << c.palavra;
}

// TRANSLATE pairs its two tables by position, so both must hold the same number of letters, 27
// here, in the same order. UPPER or LOWER runs first, which is why each table needs the letters of
// one case.
TEST(LinhaFiltro, FoldsTheColumnWithOneTranslateBehindACheapSieve) {
    const std::string maiusculas = "TRANSLATE(UPPER(\"Nome\"), 'ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝŸ', 'AAAAAACEEEEIIIINOOOOOUUUUYY')";
    const std::string minusculas = "TRANSLATE(LOWER(\"Nome\"), 'àáâãäåçèéêëìíîïñòóôõöùúûüýÿ', 'aaaaaaceeeeiiiinooooouuuuyy')";
    EXPECT_EQ(ExpressaoColuna("Nome", ModoCaixa::Maiusculas), maiusculas);
    EXPECT_EQ(ExpressaoColuna("Nome", ModoCaixa::Minusculas), minusculas);
    // With Identico there is neither case mapping nor fold: the column is just its quoted name.
    EXPECT_EQ(ExpressaoColuna("Nome", ModoCaixa::Identico), "\"Nome\"");
    struct Caso {
        const char* operador;
        const char* palavra;
        ModoCaixa modo;
        std::string esperado;
    };
    // The sieve compares the case-mapped column with the folded word, putting _ where a letter
    // could come from an accented one. For "çl" the folded word is CL; C may be Ç in the column, L
    // can't be anything else, so the sieve is '_L%'. A name starting with "Çl" passes it as ÇL and
    // then matches 'CL%' once folded. "str 12" has no such letter, so the first comparison is
    // already exact and no fold follows. "pÑ" has a P to sieve by, but _ is a wildcard under LIKE
    // and not under =.
    const Caso casos[] = {
        {"Contendo", "x", ModoCaixa::Identico, "WHERE \"Nome\" LIKE '%x%' "},
        // nothing the fold makes in the word: the case-mapped column alone
        {"Contendo", "str 12", ModoCaixa::Maiusculas, "WHERE UPPER(\"Nome\") LIKE '%STR 12%' "},
        {"<>", "pqr", ModoCaixa::Maiusculas, "WHERE UPPER(\"Nome\") <> 'PQR' "},
        // a letter to sieve by: the sieve, then the fold
        {"Iniciado", "çl", ModoCaixa::Maiusculas, "WHERE UPPER(\"Nome\") LIKE '_L%' AND " + maiusculas + " LIKE 'CL%' "},
        // only foldable letters: no sieve
        {"Contendo", "conceicao", ModoCaixa::Maiusculas, "WHERE " + maiusculas + " LIKE '%CONCEICAO%' "},
        {"Finalizado", "Ñ", ModoCaixa::Minusculas, "WHERE " + minusculas + " LIKE '%n' "},
        {"=", "pÑ", ModoCaixa::Maiusculas, "WHERE " + maiusculas + " = 'PN' "},
        // ordering comparisons always fold the whole column
        {">=", "b", ModoCaixa::Maiusculas, "WHERE " + maiusculas + " >= 'B' "},
    };
    // For >= the fold matters even with a word like "b" that holds no foldable letter, because the
    // column may hold one: in a binary comparison Á sorts after B, but folded to A it sorts before
    // it.
    for (const Caso& c : casos) EXPECT_EQ(LinhaFiltro("Nome", c.operador, c.palavra, c.modo), c.esperado) << c.palavra;
    // The operator list guards the complete line as well, with the same exception type as
    // Predicado.
    EXPECT_THROW(LinhaFiltro("Nome", "OR", "b", ModoCaixa::Maiusculas), std::invalid_argument);
}

// Quoting keeps accents and mixed case in the name as they are. A quote inside is doubled, so it
// can't end the identifier early: a"b stays one name.
TEST(IdentificadorSQL, DoublesQuotesInsideTheName) {
    EXPECT_EQ(IdentificadorSQL("Código"), "\"Código\"");
    EXPECT_EQ(IdentificadorSQL("a\"b"), "\"a\"\"b\"");
}

// The result is a list of lines, not one string, because AplicaFiltro and AplicaOrdem later insert
// their clauses after the marker lines.
TEST(MontaConsulta, WrapsTheStatementBetweenTheMarkers) {
    // The statement brings its own "order by 1", which stays inside the parentheses. It also keeps
    // a line to itself, so once the lines are joined with breaks a trailing -- comment in it can't
    // swallow the closing parenthesis.
    const std::string sql = "select CODIGO as \"Código\" from T order by 1";
    // An empty order name gives no ORDER BY line, yet its marker is there, so an ordering can
    // still be added later.
    EXPECT_EQ(MontaConsulta(sql, ""),
              (std::vector<std::string>{"SELECT * FROM (", sql, ")", kMarcaWhere, kMarcaOrderBy}));
    // The order name is trimmed and then quoted as an identifier: "  Descrição " becomes ORDER BY
    // "Descrição".
    EXPECT_EQ(MontaConsulta(sql, "  Descrição "),
              (std::vector<std::string>{"SELECT * FROM (", sql, ")", kMarcaWhere, kMarcaOrderBy,
                                        "ORDER BY \"Descrição\""}));
}

// A clause is the line right after its marker. Applying again must replace that line; a second
// WHERE or ORDER BY line would make the statement invalid.
TEST(AplicaFiltroEOrdem, SearchAndOrderReplaceOnlyTheirOwnClause) {
    std::vector<std::string> l = MontaConsulta("select 1 from dual", "");
    // AplicaFiltro takes the finished clause, while AplicaOrdem takes a bare column name and
    // builds the quoted ORDER BY itself. The calls alternate so that each clause is replaced while
    // the other is present: the WHERE line moves the order marker from index 4 to 5, so it has to
    // be found by its text and not by a fixed position.
    AplicaFiltro(l, "WHERE a");
    AplicaOrdem(l, "B");
    AplicaFiltro(l, "WHERE c");
    AplicaOrdem(l, "D");
    AplicaFiltro(l, "WHERE e");
    EXPECT_EQ(l, (std::vector<std::string>{"SELECT * FROM (", "select 1 from dual", ")", kMarcaWhere, "WHERE e",
                                           kMarcaOrderBy, "ORDER BY \"D\""}));
}

// Without a marker there is no place for the clause, and both calls throw rather than leave the
// lines as they were, which would run a search that filters nothing. EXPECT_THROW also accepts
// types derived from std::logic_error, such as std::invalid_argument.
TEST(AplicaFiltroEOrdem, RefuseLinesWithoutTheMarkers) {
    std::vector<std::string> semMarcas = {"select 1 from dual"};
    EXPECT_THROW(AplicaFiltro(semMarcas, "WHERE a"), std::logic_error);
    EXPECT_THROW(AplicaOrdem(semMarcas, "A"), std::logic_error);
}

// The filter line may hold only the column, the case and fold functions,
// the fold's two letter tables, AND, the operator and the word's own literals.
TEST(PalavrasHostis, NeverLeaveTheirLiteral) {
    for (const std::string& palavra : lookuptest::palavrasHostis()) {
        // The operators come from the list itself, so a new one is tried here at once. If it wraps
        // the word in % signs, it must also be added to valor and like below, which take an
        // unknown operator for a plain comparison.
        for (const std::string& op : kOperadoresPesquisa) {
            for (ModoCaixa modo : {ModoCaixa::Maiusculas, ModoCaixa::Minusculas, ModoCaixa::Identico}) {
                SCOPED_TRACE("word [" + palavra + "] operator " + op);
                const std::string linha = LinhaFiltro("Nome", op, palavra, modo);
                // The expected literal is built in a fixed order: fold, clean, then the % signs.
                // It uses the tested helpers themselves, so this test shows that the word stays
                // inside its literal, while the tables above check what the helpers return.
                const std::string limpo = LimpaValor(ConvertePalavra(palavra, modo));
                const std::string valor = op == "Contendo"     ? "%" + limpo + "%"
                                          : op == "Iniciado"   ? limpo + "%"
                                          : op == "Finalizado" ? "%" + limpo
                                                               : limpo;
                // A word operator must appear as the keyword LIKE and a sign as its own operator
                // token, so the checks below admit one or the other, not both.
                const bool like = op == "Contendo" || op == "Iniciado" || op == "Finalizado";
                // Counts the literals that equal the whole expected value. A word that broke out
                // of its quotes would be cut into several tokens and none would equal valor.
                int comparacoes = 0;
                for (const auto& t : db::sql::tokenize(linha)) {
                    switch (t.kind) {
                    case TokenKind::Space: break;
                    case TokenKind::Ident:
                        EXPECT_TRUE(t.isKeyword("WHERE") || t.isKeyword("UPPER") || t.isKeyword("LOWER") ||
                                    t.isKeyword("TRANSLATE") || t.isKeyword("AND") || (like && t.isKeyword("LIKE")))
                            << t.text << " in " << linha;
                        break;
                    // value() is the name without its quotes, so a quoted identifier made from the
                    // word would show up here as something other than Nome.
                    case TokenKind::QuotedIdent: EXPECT_EQ(t.value(), "Nome") << linha; break;
                    case TokenKind::Operator:
                        EXPECT_TRUE(t.isOp("(") || t.isOp(")") || t.isOp(",") || (!like && t.isOp(op)))
                            << t.text << " in " << linha;
                        break;
                    case TokenKind::String:
                        // the fold's tables, the sieve or the comparison
                        if (t.value() == valor) ++comparacoes;
                        break;
                    // Whatever kind is not named above fails, so a comment or an error token that
                    // came out of the word is reported with its text.
                    default: ADD_FAILURE() << "unexpected token " << t.text << " in " << linha;
                    }
                }
                EXPECT_EQ(comparacoes, 1) << linha;

                // The whole statement: the caller's tokens, the two markers,
                // no parameter, no error token.
                std::vector<std::string> linhas = MontaConsulta("select NOME as \"Nome\" from CLIENTE", "");
                // The filter is applied again after the ordering, as when a person searches, sorts
                // by a title and searches once more.
                AplicaFiltro(linhas, linha);
                AplicaOrdem(linhas, "Nome");
                AplicaFiltro(linhas, linha);
                std::string texto;
                // The lines are joined before being tokenized, because a quote or a comment left
                // open in the filter line would only show by reaching into the lines after it.
                for (const auto& l : linhas) texto += l + "\r\n";
                // The two markers are block comments, so exactly two are expected. A comment
                // opened by the word would raise the count, or swallow a marker and lower it.
                int comentarios = 0;
                for (const auto& t : db::sql::tokenize(texto)) {
                    EXPECT_NE(t.kind, TokenKind::Error) << texto;
                    EXPECT_NE(t.kind, TokenKind::LineComment) << texto;
                    if (t.kind == TokenKind::BlockComment) ++comentarios;
                }
                EXPECT_EQ(comentarios, 2) << texto;
                // A word such as ":x" must not be read as a bind parameter, for which the query
                // would then expect a value.
                EXPECT_TRUE(db::parameterNames(texto).empty()) << texto;
                // Three lines of wrapping, then each marker followed by its one clause: seven,
                // with the markers at 3 and 5. An eighth would mean that the second AplicaFiltro
                // added a line instead of replacing one.
                EXPECT_EQ(linhas.size(), 7u);
                EXPECT_EQ(linhas[3], kMarcaWhere);
                EXPECT_EQ(linhas[5], kMarcaOrderBy);
            }
        }
    }
}

// --- the multiple-choice and the earlier dialogs ----------------------------

TEST(MontaConsultaRelatorio, WrapsTheStatementAsTWithoutAnOrderLine) {
    // The alias T lets clauses added later name the inner columns as T.column. The markers stand
    // at 3 and 4, just as MontaConsulta places them.
    EXPECT_EQ(MontaConsultaRelatorio("select 1 from dual"),
              (std::vector<std::string>{"SELECT T.*  FROM (", "select 1 from dual", ") T ", kMarcaWhere, kMarcaOrderBy}));
}

// The two flags ask for the active rows (= 1) and the inactive ones (= 0). Both or neither means
// no restriction, and the empty result can be appended as it is.
TEST(LinhaFiltroAtivo, OneSituationFiltersBothOrNeitherDoNot) {
    EXPECT_EQ(LinhaFiltroAtivo("ATIVO", true, false), " AND \"ATIVO\" = 1 ");
    // The server reads an unquoted plain name in upper case. The function quotes the name, so it
    // has to upper-case it first, or "ativo" would name another column.
    EXPECT_EQ(LinhaFiltroAtivo("ativo", false, true), " AND \"ATIVO\" = 0 ") << "a plain name means what the server makes of it";
    EXPECT_EQ(LinhaFiltroAtivo("ATIVO", true, true), "");
    EXPECT_EQ(LinhaFiltroAtivo("ATIVO", false, false), "");
    // The fourth argument is for a statement without a condition yet: the text then opens with
    // WHERE instead of AND.
    EXPECT_EQ(LinhaFiltroAtivo("ATIVO", true, false, true), " WHERE \"ATIVO\" = 1 ");
    // Anything but a plain name is taken exactly, as one quoted identifier.
    EXPECT_EQ(LinhaFiltroAtivo("Situação", true, false), " AND \"Situação\" = 1 ");
    // The whole text becomes the name of one column, so the OR in it can't act as a condition.
    EXPECT_EQ(LinhaFiltroAtivo("X = 1 OR 1", true, false), " AND \"X = 1 OR 1\" = 1 ");
    EXPECT_EQ(LinhaFiltroAtivo("A\"B", true, false), " AND \"A\"\"B\" = 1 ");
}

// The result is meant to be bound as a parameter, not written into the statement, so quotes aren't
// doubled: d'av, a line break and ila give D'AVILA%. Accents stay as well, unlike in
// ConvertePalavra: joão becomes JOÃO.
TEST(ValorPalavra, UpperCaseCleanedWithTheModesPercentSigns) {
    struct Caso {
        const char* palavra;
        ModoPalavra modo;
        const char* esperado;
    };
    const Caso casos[] = {
        {"ab", ModoPalavra::IniciadoPor, "AB%"},
        {"ab", ModoPalavra::FinalizadoPor, "%AB"},
        {"ab", ModoPalavra::Conteudo, "%AB%"},
        {"", ModoPalavra::Conteudo, "%%"},
        {" joão\t", ModoPalavra::Conteudo, "%JOÃO%"},
        {"d'av\r\nila", ModoPalavra::IniciadoPor, "D'AVILA%"},
        {"10%_x", ModoPalavra::Conteudo, "%10%_X%"},
    };
    for (const Caso& c : casos) EXPECT_EQ(ValorPalavra(c.palavra, c.modo), c.esperado) << c.palavra;
}

// The text is cut into head, condition and ordering, and joined again with single blanks and
// lower-case keywords. The cuts follow whole tokens and parenthesis depth, so that words in
// literals, names, comments or subqueries don't split it in the wrong place.
TEST(OrdemAlternada, SplitsAtWhereAndOrderByAndTogglesTheDirection) {
    // The direction isn't stored anywhere else: the trailing comment in the statement records it,
    // and the next call reads it back to decide which way to turn.
    const std::string asc = " ASC /* ORDER ASC */";
    const std::string desc = " DESC /* ORDER DESC */";
    struct Caso {
        const char* nome;
        std::string texto;
        // The bare column name; the function quotes it and doubles the quotes in it.
        const char* campo;
        std::string esperado;
    };
    // Sorting by NOME three times gives ASC, then DESC, then ASC; another column starts again at
    // ASC. An ordering by exactly the quoted name without the marker comment is dropped instead of
    // turned. A line break between pieces becomes a blank except after a -- comment, which would
    // otherwise take the next clause into itself.
    const Caso casos[] = {
        {"no clause", "select * from T\r\n", "NOME", "select * from T order by \"NOME\"" + asc},
        {"a condition", "select * from T\r\nwhere A = 1\r\n", "NOME",
         "select * from T where A = 1 order by \"NOME\"" + asc},
        {"a condition and an ordering", "select * from T where A = 1 order by B\r\n", "NOME",
         "select * from T where A = 1 order by \"NOME\"" + asc},
        {"ascending by it: descending",
         "select * from T where A = 1 order by \"NOME\"" + asc + "\r\n", "NOME",
         "select * from T where A = 1 order by \"NOME\"" + desc},
        {"descending by it: ascending", "select * from T order by \"NOME\"" + desc + "\r\n", "NOME",
         "select * from T order by \"NOME\"" + asc},
        {"ascending by another: ascending by this one", "select * from T order by \"COD\"" + asc + "\r\n", "NOME",
         "select * from T order by \"NOME\"" + asc},
        {"ordered by exactly it: the ordering goes", "select * from T where A = 1 order by \"NOME\"\r\n", "NOME",
         "select * from T where A = 1"},
        {"the subquery's WHERE comes first", "select * from (select * from T where A = 1) X where B = 2\r\n", "N",
         "select * from (select * from T where A = 1) X where B = 2 order by \"N\"" + asc},
        {"keywords in any case, quotes in the name", "SELECT * FROM T WHERE A = 1 ORDER  BY B\r\n", "a\"b",
         "SELECT * FROM T where A = 1 order by \"a\"\"b\"" + asc},
        // Letters inside a literal, a name or a comment are no keyword.
        {"where in a literal and a name", "select 'somewhere' as NOWHERE from T where A = 'order by'\r\n", "N",
         "select 'somewhere' as NOWHERE from T where A = 'order by' order by \"N\"" + asc},
        // An ordering inside a subquery before the main condition keeps it.
        {"ordered subquery, then the condition", "select * from (select * from T order by A) X where B = 2\r\n", "N",
         "select * from (select * from T order by A) X where B = 2 order by \"N\"" + asc},
        {"a WHERE glued to its parenthesis", "select * from T where(A = 1)\r\n", "N",
         "select * from T where (A = 1) order by \"N\"" + asc},
        // A piece ending in a line comment keeps its line break.
        {"a comment ends the head", "select * from T -- todos\r\nwhere A = :W\r\n", "N",
         "select * from T -- todos\r\n where A = :W order by \"N\"" + asc},
        {"a comment ends the condition", "select * from T\r\nwhere A = 1 -- ativos\r\norder by B\r\n", "N",
         "select * from T where A = 1 -- ativos\r\n order by \"N\"" + asc},
        {"a comment ends the whole text", "select * from T -- todos\r\n", "N",
         "select * from T -- todos\r\n order by \"N\"" + asc},
        {"toggled after a comment", "select * from T -- todos\r\n order by \"N\"" + asc + "\r\n", "N",
         "select * from T -- todos\r\n order by \"N\"" + desc},
        {"a block comment needs no break", "select * from T /* todos */\r\n", "N",
         "select * from T /* todos */ order by \"N\"" + asc},
        // A subquery's own ordering stays in it.
        {"an ordered subquery and no condition", "select * from (select * from T order by A) X\r\n", "N",
         "select * from (select * from T order by A) X order by \"N\"" + asc},
        {"an ordered subquery in the condition", "select * from T where A in (select B from U order by B)\r\n", "N",
         "select * from T where A in (select B from U order by B) order by \"N\"" + asc},
        // The dialog's own ordering words in a comment or a literal are no ordering.
        {"the marker in a comment", "select * from T -- order by \"N\"" + asc + "\r\n", "N",
         "select * from T -- order by \"N\"" + asc + "\r\n order by \"N\"" + asc},
        {"the marker in a literal", "select * from T where A = ' order by \"N\"" + asc + "'\r\n", "N",
         "select * from T where A = ' order by \"N\"" + asc + "' order by \"N\"" + asc},
    };
    for (const Caso& c : casos) EXPECT_EQ(OrdemAlternada(c.texto, c.campo), c.esperado) << c.nome;
}

}  // namespace

// A GROUP BY whose groups can only be single rows, left out: the rewrite
// itself (in the statement's own dialect), the shapes it must leave alone,
// and the rows, types and errors it must not change.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Fixture.h"
#include "db/sqlite/OracleDialect.h"
#include "db/sqlite/SingleRowGroups.h"

namespace {

using dbtest::replaced;
using db::sqlite::singleRowGroupsUngrouped;

// Each movement numbered within its title, grouped by the title and that
// number, and that grouped again by its columns: a report's shape.
const std::string kNumbered =
    "SELECT M.*, ROW_NUMBER() OVER (PARTITION BY M.CHAVE ORDER BY M.V, M.NOME) N\n"
    "                  FROM (SELECT T.CHAVE, T.NOME, T.V FROM TALMO_FIN.MOV T) M\n"
    "                 WHERE M.V IS NOT NULL OR M.NOME IS NOT NULL";
const std::string kTwice =
    "SELECT G.CHAVE, G.N, G.NOME, SUM(G.V) V, DECODE(G.N, 1, SUM(G.V), NULL) PRIMEIRO\n"
    "  FROM (SELECT X.CHAVE, X.N, X.NOME || '.' NOME, SUM(X.V) V,\n"
    "               DECODE(ROW_NUMBER() OVER (PARTITION BY X.CHAVE ORDER BY X.CHAVE, X.N), 1, SUM(X.V), 0) PRIMEIRA\n"
    "          FROM (" + kNumbered + ") X\n"
    "         GROUP BY X.CHAVE, X.NOME, X.N) G\n"
    " GROUP BY G.CHAVE, G.N, G.NOME, G.V\n"
    " ORDER BY G.CHAVE, G.N";

// One level, for the shapes left alone.
const std::string kOnce =
    "SELECT X.CHAVE, X.N, SUM(X.V) V\n"
    "  FROM (" + kNumbered + ") X\n"
    " GROUP BY X.CHAVE, X.N";

TEST(SingleRowGroups, LeaveOutTheGroupingAndSumTheOneRow) {
    const std::string expected =
        "SELECT G.CHAVE, G.N, G.NOME, ORA_SUM1(G.V) V, DECODE(G.N, 1, ORA_SUM1(G.V), NULL) PRIMEIRO\n"
        "  FROM (SELECT X.CHAVE, X.N, X.NOME || '.' NOME, ORA_SUM1(X.V) V,\n"
        "               DECODE(X.N, 1, ORA_SUM1(X.V), 0) PRIMEIRA\n"
        "          FROM (" + kNumbered + ") X\n"
        "         ) G\n"
        " \n"
        " ORDER BY G.CHAVE, G.N";
    EXPECT_EQ(singleRowGroupsUngrouped(kTwice), expected);

    // Unqualified columns and an unpartitioned number count as well.
    EXPECT_TRUE(singleRowGroupsUngrouped(replaced(kOnce, "GROUP BY X.CHAVE, X.N", "GROUP BY N, CHAVE")));
    EXPECT_TRUE(singleRowGroupsUngrouped(
        replaced(replaced(kOnce, "PARTITION BY M.CHAVE ORDER BY", "ORDER BY"), "GROUP BY X.CHAVE, X.N", "GROUP BY X.N")));
}

// A numbering of the rows that repeats the source's is the source's column.
TEST(SingleRowGroups, ANumberingThatRepeatsTheSourcesIsItsColumn) {
    const std::string renumbered = "ROW_NUMBER() OVER (PARTITION BY X.CHAVE ORDER BY X.CHAVE, X.N) R";
    const std::string sql = replaced(kOnce, "SUM(X.V) V", "SUM(X.V) V, " + renumbered);
    const auto once = singleRowGroupsUngrouped(sql);
    ASSERT_TRUE(once);
    EXPECT_NE(once->find("ORA_SUM1(X.V) V, X.N R\n"), std::string::npos) << *once;

    struct Case {
        const char* why;
        std::string window;
    };
    const Case kept[] = {
        {"numbered the other way", "ROW_NUMBER() OVER (PARTITION BY X.CHAVE ORDER BY X.N DESC) R"},
        {"within another column", "ROW_NUMBER() OVER (PARTITION BY X.NOME ORDER BY X.N) R"},
        {"within fewer columns", "ROW_NUMBER() OVER (ORDER BY X.N) R"},
        {"first by a column that varies", "ROW_NUMBER() OVER (PARTITION BY X.CHAVE ORDER BY X.V, X.N) R"},
        {"by an expression of the number", "ROW_NUMBER() OVER (PARTITION BY X.CHAVE ORDER BY -X.N) R"},
    };
    for (const Case& c : kept) {
        const auto got = singleRowGroupsUngrouped(replaced(kOnce, "SUM(X.V) V", "SUM(X.V) V, " + c.window));
        ASSERT_TRUE(got) << c.why;
        EXPECT_NE(got->find(c.window.substr(0, c.window.size() - 2)), std::string::npos) << c.why << "\n" << *got;
    }
    // A WHERE numbers fewer rows than the source did.
    const auto filtered = singleRowGroupsUngrouped(replaced(sql, ") X\n", ") X\n WHERE X.V > 0\n"));
    ASSERT_TRUE(filtered);
    EXPECT_NE(filtered->find(renumbered), std::string::npos) << *filtered;
}

TEST(SingleRowGroups, LeaveEveryOtherShapeAsWritten) {
    struct Case {
        const char* why;
        std::string sql;
    };
    const Case cases[] = {
        {"the number without what it is partitioned by", replaced(kOnce, "GROUP BY X.CHAVE, X.N", "GROUP BY X.N")},
        {"what is partitioned by without the number", replaced(kOnce, "GROUP BY X.CHAVE, X.N", "GROUP BY X.CHAVE")},
        {"numbered within another column", replaced(kOnce, "PARTITION BY M.CHAVE", "PARTITION BY M.NOME")},
        {"numbered by RANK, which repeats", replaced(kOnce, "ROW_NUMBER()", "RANK()")},
        {"COUNT is no SUM", replaced(kOnce, "SUM(X.V) V", "COUNT(X.V) V")},
        {"SUM of distinct values", replaced(kOnce, "SUM(X.V) V", "SUM(DISTINCT X.V) V")},
        {"HAVING", kOnce + " HAVING SUM(X.V) > 0"},
        {"a function the adapter does not know may aggregate", replaced(kOnce, "SUM(X.V) V", "TOTAL(X.V) V")},
        {"a package function may aggregate", replaced(kOnce, "SUM(X.V) V", "TALMO_FIN.PKG.SOMA(X.V) V")},
        {"an item without a name", replaced(kOnce, "SUM(X.V) V", "SUM(X.V)")},
        {"a subquery among the items", replaced(kOnce, "SUM(X.V) V", "(SELECT SUM(X.V) FROM DUAL) V")},
        {"a join as the source", replaced(kOnce, ") X\n", ") X, TALMO_FIN.MOV Y\n")},
        {"the number's name twice in the source",
         replaced(kOnce, "SELECT T.CHAVE, T.NOME, T.V FROM", "SELECT T.CHAVE, T.NOME, T.V, T.V N FROM")},
        {"the columns of a table are not read here",
         replaced(kOnce, "FROM (SELECT T.CHAVE, T.NOME, T.V FROM TALMO_FIN.MOV T) M", "FROM TALMO_FIN.MOV M")},
    };
    for (const Case& c : cases) EXPECT_EQ(singleRowGroupsUngrouped(c.sql), std::nullopt) << c.why;

    const std::string unionSource = replaced(
        kOnce, "M.NOME IS NOT NULL) X", "M.NOME IS NOT NULL UNION ALL SELECT T.*, 1 FROM TALMO_FIN.MOV T) X");
    EXPECT_EQ(singleRowGroupsUngrouped(unionSource), std::nullopt) << "a union as the source";
    // Where the inner grouping stays, the outer one has nothing to stand on.
    EXPECT_EQ(singleRowGroupsUngrouped(replaced(kTwice, "GROUP BY X.CHAVE, X.NOME, X.N", "GROUP BY X.CHAVE, X.NOME")),
              std::nullopt);
}

class SingleRowGroupsRows : public dbtest::SqliteFixture {
protected:
    void SetUp() override {
        SqliteFixture::SetUp();
        // Titles with one and with several movements, two without a title
        // (one partition of nulls), amounts integer, real, null, negative
        // zero and a text that is no number.
        raw("CREATE TABLE TALMO_FIN.MOV(CHAVE NUMBER, NOME VARCHAR2(10), V);"
            "INSERT INTO TALMO_FIN.MOV VALUES (1, 'a', 10), (1, 'b', 2.5), (1, 'b', 2.5), (2, 'c', NULL),"
            " (2, NULL, 7), (NULL, 'd', 3), (NULL, 'e', -0.0), (3, 'f', 'x'), (4, 'g', '12');");
    }

    std::string shown(const std::string& sql) {
        std::string got;
        for (const auto& row : rows(sql)) {
            for (std::size_t i = 0; i < row.size(); ++i)
                got += (i ? "|" : "") + std::to_string(static_cast<int>(row[i].kind())) + ":" +
                       (row[i].isNull() ? std::string() : row[i].asText());
            got += ";";
        }
        return got;
    }
};

TEST_F(SingleRowGroupsRows, AreTheRowsAndTypesOfTheGrouping) {
    // HAVING 1 = 1 keeps every group and keeps the groupings as written.
    const std::string grouped = replaced(replaced(kTwice, "X.NOME, X.N) G", "X.NOME, X.N HAVING 1 = 1) G"),
                                         "G.NOME, G.V\n", "G.NOME, G.V HAVING 1 = 1\n");
    const std::string asGrouped = shown(grouped);
    EXPECT_EQ(shown(kTwice), asGrouped);

    // The comparison proves something only if one ran grouped and one not.
    const dbtest::NoCatalog catalog;
    EXPECT_EQ(db::sqlite::translate(kTwice, catalog).statements.at(0).find("GROUP BY"), std::string::npos);
    EXPECT_NE(db::sqlite::translate(grouped, catalog).statements.at(0).find("GROUP BY"), std::string::npos);
}

TEST_F(SingleRowGroupsRows, AColumnNeitherGroupedNorSummedFailsAsWritten) {
    std::string msg;
    EXPECT_EQ(oraCodeOf(replaced(kOnce, "SELECT X.CHAVE, X.N,", "SELECT X.CHAVE, X.N, X.NOME,"), {}, &msg), 979)
        << msg;
}

}  // namespace

// A LEFT JOIN of a subquery grouped by its join key, read as a lookup per row:
// the rewrite itself (in the statement's own dialect), the shapes it must
// leave alone, and the rows it must not change.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Fixture.h"
#include "db/sqlite/JoinLookup.h"
#include "db/sqlite/OracleDialect.h"

namespace {

using dbtest::replaced;
using db::sqlite::groupedJoinsAsLookups;

// ABAT1 and ABAT2 are indexed on CHAVE, VINCULO on ABAT; NOTA on nothing.
class Indexes : public dbtest::NoCatalog {
public:
    std::vector<std::string> indexLeads(const std::string&, const std::string& table) const override {
        if (table == "ABAT1" || table == "ABAT2") return {"CHAVE"};
        if (table == "VINCULO") return {"ABAT"};
        return {};
    }
};
const Indexes kIndexes;

// Rebates per title from two sources, one filtered with an OR (the key's
// condition must not bind to half of it); MAIOR is read alone, as a whole
// select item.
const std::string kJoin =
    "SELECT T.CHAVE, NVL(J.TOTAL, 0) TOTAL, J.MAIOR\n"
    "  FROM TALMO_FIN.TITULO T\n"
    "  LEFT OUTER JOIN (SELECT S.CHAVE, SUM(S.V) TOTAL, MAX(S.V) MAIOR\n"
    "                     FROM (SELECT A.CHAVE, A.V FROM TALMO_FIN.ABAT1 A WHERE A.V > 0 OR A.V < -100\n"
    "                           UNION ALL\n"
    "                           SELECT B.CHAVE CHAVE, B.V FROM TALMO_FIN.ABAT2 B) S\n"
    "                    GROUP BY S.CHAVE) J ON J.CHAVE = T.CHAVE\n"
    " ORDER BY T.CHAVE";

TEST(JoinLookup, ReadsTheGroupedJoinAsALookupPerRow) {
    const std::string arms =
        "SELECT A.CHAVE, A.V FROM TALMO_FIN.ABAT1 A WHERE (A.V > 0 OR A.V < -100) AND A.CHAVE = T.CHAVE\n"
        "                           UNION ALL\n"
        "                           SELECT B.CHAVE CHAVE, B.V FROM TALMO_FIN.ABAT2 B WHERE B.CHAVE = T.CHAVE";
    // Only a row with a row in some arm's first table runs the subquery.
    const std::string probe = "CASE WHEN EXISTS (SELECT 1 FROM TALMO_FIN.ABAT1 A WHERE A.CHAVE = T.CHAVE) OR "
                              "EXISTS (SELECT 1 FROM TALMO_FIN.ABAT2 B WHERE B.CHAVE = T.CHAVE) THEN ";
    const std::string expected = "SELECT T.CHAVE, NVL(" + probe + "(SELECT SUM(S.V) FROM (" + arms +
                                 ") S) END, 0) TOTAL, " + probe + "(SELECT MAX(S.V) FROM (" + arms +
                                 ") S) END MAIOR\n"
                                 "  FROM TALMO_FIN.TITULO T\n"
                                 "  \n"
                                 " ORDER BY T.CHAVE";
    EXPECT_EQ(groupedJoinsAsLookups(kJoin, kIndexes), expected);

    // An arm of several tables is read in the order written, from the one
    // the key reaches, each next one through an index.
    const std::string joined = replaced(kJoin, "FROM TALMO_FIN.ABAT2 B)",
                                        "FROM TALMO_FIN.ABAT2 B, TALMO_FIN.VINCULO W WHERE W.ABAT = B.CHAVE)");
    const auto lookups = groupedJoinsAsLookups(joined, kIndexes);
    ASSERT_TRUE(lookups);
    EXPECT_NE(lookups->find("FROM TALMO_FIN.ABAT2 B CROSS JOIN TALMO_FIN.VINCULO W WHERE (W.ABAT = B.CHAVE) AND "
                            "B.CHAVE = T.CHAVE"),
              std::string::npos)
        << *lookups;

    // Arms that start from one table probe it once.
    const auto sameFirst = groupedJoinsAsLookups(
        replaced(kJoin, "SELECT B.CHAVE CHAVE, B.V FROM TALMO_FIN.ABAT2 B", "SELECT A.CHAVE, -A.V FROM TALMO_FIN.ABAT1 A"),
        kIndexes);
    ASSERT_TRUE(sameFirst);
    EXPECT_NE(sameFirst->find("CASE WHEN EXISTS (SELECT 1 FROM TALMO_FIN.ABAT1 A WHERE A.CHAVE = T.CHAVE) THEN "),
              std::string::npos)
        << *sameFirst;
}

TEST(JoinLookup, LeavesEveryOtherShapeAsWritten) {
    struct Case {
        const char* why;
        std::string sql;
    };
    const Case cases[] = {
        {"COUNT of no rows is 0, not the join's null", replaced(kJoin, "SUM(S.V) TOTAL", "COUNT(S.V) TOTAL")},
        {"HAVING drops groups", replaced(kJoin, "GROUP BY S.CHAVE)", "GROUP BY S.CHAVE HAVING SUM(S.V) > 0)")},
        {"the key is read, null when unmatched", replaced(kJoin, "J.MAIOR", "J.CHAVE")},
        {"the ON holds more than the key", replaced(kJoin, "J.CHAVE = T.CHAVE", "J.CHAVE = T.CHAVE AND 1 = 1")},
        {"the ON compares another column", replaced(kJoin, "J.CHAVE = T.CHAVE", "J.TOTAL = T.CHAVE")},
        {"the outer name means another table inside",
         replaced(replaced(kJoin, "TALMO_FIN.ABAT2 B", "TALMO_FIN.ABAT2 T"), "B.CHAVE CHAVE, B.V", "T.CHAVE CHAVE, T.V")},
        {"the enclosing query is grouped",
         replaced(kJoin, " ORDER BY T.CHAVE", " GROUP BY T.CHAVE, J.TOTAL, J.MAIOR ORDER BY T.CHAVE")},
        {"an arm is grouped", replaced(kJoin, "TALMO_FIN.ABAT2 B)", "TALMO_FIN.ABAT2 B GROUP BY B.CHAVE, B.V)")},
        {"the arms intersect", replaced(kJoin, "UNION ALL", "INTERSECT")},
        {"grouped by something else", replaced(kJoin, "GROUP BY S.CHAVE)", "GROUP BY S.V)")},
        {"two columns of one name", replaced(kJoin, "MAX(S.V) MAIOR", "MAX(S.V) TOTAL")},
        {"the alias is used outside the query",
         kJoin + " UNION ALL SELECT J.CHAVE, J.V, J.V FROM TALMO_FIN.ABAT1 J"},
        {"not a query", "CREATE VIEW TALMO_FIN.V AS " + kJoin},
        {"an arm's table no index reaches",
         replaced(kJoin, "FROM TALMO_FIN.ABAT2 B)", "FROM TALMO_FIN.ABAT2 B, TALMO_FIN.NOTA N WHERE N.ABAT = B.CHAVE)")},
        {"an arm that starts from a table the key does not reach",
         replaced(kJoin, "FROM TALMO_FIN.ABAT2 B)", "FROM TALMO_FIN.VINCULO W, TALMO_FIN.ABAT2 B WHERE W.ABAT = B.V)")},
    };
    for (const Case& c : cases) EXPECT_EQ(groupedJoinsAsLookups(c.sql, kIndexes), std::nullopt) << c.why;
}

class JoinLookupRows : public dbtest::SqliteFixture {
protected:
    void SetUp() override {
        SqliteFixture::SetUp();
        // Title 1 has rebates in both sources, 2 only one the filter drops,
        // 3 one source, 4 none; a null key and a key without a title match nothing.
        raw("CREATE TABLE TALMO_FIN.ABAT1(CHAVE NUMBER, V NUMBER);"
            "CREATE TABLE TALMO_FIN.ABAT2(CHAVE NUMBER, V NUMBER);"
            "INSERT INTO TALMO_FIN.ABAT1 VALUES (1, 10), (1, 5), (2, -3), (NULL, 7), (9, 1);"
            "INSERT INTO TALMO_FIN.ABAT2 VALUES (1, 2), (3, 4);"
            "CREATE INDEX TALMO_FIN.ABAT1_CHAVE ON ABAT1 (CHAVE);"
            "CREATE INDEX TALMO_FIN.ABAT2_CHAVE ON ABAT2 (CHAVE);");
    }
};

TEST_F(JoinLookupRows, AreTheRowsOfTheJoin) {
    const std::string asJoin = replaced(kJoin, "J.CHAVE = T.CHAVE", "J.CHAVE = T.CHAVE AND 1 = 1");
    const std::string expected = "1|17|10;2|0|;3|4|4;4|0|;";
    for (const std::string& sql : {kJoin, asJoin}) {
        std::string got;
        for (const auto& row : rows(sql)) {
            for (std::size_t i = 0; i < row.size(); ++i)
                got += (i ? "|" : "") + (row[i].isNull() ? std::string() : row[i].asText());
            got += ";";
        }
        EXPECT_EQ(got, expected) << sql;
    }
    // The first ran as lookups, the second as a join: the comparison above
    // would prove nothing if both had been joins.
    EXPECT_EQ(db::sqlite::translate(kJoin, kIndexes).statements.at(0).find("LEFT"), std::string::npos);
    EXPECT_NE(db::sqlite::translate(asJoin, kIndexes).statements.at(0).find("LEFT"), std::string::npos);
}

TEST_F(JoinLookupRows, AnErrorNamesItsPlaceInTheStatementAsSent) {
    const std::string sql = replaced(kJoin, "FROM TALMO_FIN.ABAT2 B)", "FROM TALMO_FIN.ABAT2 B WHERE B.V = = 1)");
    std::string msg;
    EXPECT_EQ(oraCodeOf(sql, {}, &msg), 936) << msg;
    EXPECT_NE(msg.find("line 6, column 89"), std::string::npos) << msg;
}

}  // namespace

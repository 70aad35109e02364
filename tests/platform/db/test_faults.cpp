// The test seam for faults over a driver that answers everything: which
// statement meets the fault, what the caller sees, what stays broken.
#include <gtest/gtest.h>

#include "MemoryDriver.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Faults.h"
#include "db/Query.h"

namespace {

namespace faults = db::faults;
using db::Value;

// The defaults suit a Count plan, which names no statement; the fetch cases below brace a Plan
// directly, in the same order of kind, statement, message and rows.
faults::Plan plano(faults::Kind kind, long long statement = 0, std::string message = {}, long long rows = 0) {
    return {kind, statement, std::move(message), rows};
}

class Faults : public testing::Test {
protected:
    void SetUp() override {
        testdb::registerMemoryDriver();
        testdb::reset();
        database.setDatabaseName("Data_Base");
        database.driverName = "MEMORY";
        // Four rows give the "4 linhas" expected below, put a fetch stop after 2 inside the result
        // and one after 10 beyond it.
        auto& s = testdb::state();
        s.columns = {{"N", db::FieldType::Float}};
        for (int i = 1; i <= 4; ++i) s.rows.push_back({Value(double(i))});
    }
    // The plan is set through free functions, not on the database, so it would outlive this
    // fixture and reach the next test.
    void TearDown() override { faults::clear(); }

    // The rows of one statement, or the error it raised.
    std::string run() {
        db::Query q;
        q.setSql({"SELECT N FROM T"});
        // Returning the error's text lets one list of strings hold both outcomes. Only open() is
        // guarded, so a fetch fault has to surface there; thrown by recordCount() it would escape
        // and fail the test.
        try {
            q.open();
        } catch (const db::Error& e) {
            return e.what();
        }
        return std::to_string(q.recordCount()) + " linhas";
    }
    db::Database database;
};

TEST_F(Faults, ThePlannedStatementMeetsItsFaultAndOnlyIt) {
    const struct {
        const char* nome;
        faults::Plan p;
        bool dispara;
        std::vector<std::string> esperado;  // statements 1..4
    } casos[] = {
        {"count only", plano(faults::Kind::Count), false, {"4 linhas", "4 linhas", "4 linhas", "4 linhas"}},
        {"the second fails", plano(faults::Kind::StatementFails, 2), true,
         {"4 linhas", faults::kDefaultError, "4 linhas", "4 linhas"}},
        {"a chosen error", plano(faults::Kind::StatementFails, 1, "ORA-00054: recurso ocupado"), true,
         {"ORA-00054: recurso ocupado", "4 linhas", "4 linhas", "4 linhas"}},
        {"a drop stays", plano(faults::Kind::ConnectionDrops, 2), true,
         {"4 linhas", faults::kLostConnection, faults::kNotConnected, faults::kNotConnected}},
        {"a fetch stops half-way and the connection is gone", {faults::Kind::FetchStops, 1, {}, 2}, true,
         {faults::kLostConnection, faults::kNotConnected, faults::kNotConnected, faults::kNotConnected}},
        {"a fetch plan past the rows never fires", {faults::Kind::FetchStops, 1, {}, 10}, false,
         {"4 linhas", "4 linhas", "4 linhas", "4 linhas"}},
    };
    for (const auto& c : casos) {
        database.close();  // a fresh connection: a dropped one stays dropped
        // Setting a plan must also restart the count: a count carried over would read 8 after the
        // second case.
        faults::set(c.p);
        std::vector<std::string> visto;
        for (int i = 0; i < 4; ++i) visto.push_back(run());
        EXPECT_EQ(visto, c.esperado) << c.nome;
        // Statements refused for want of a connection count too: after a drop at 2, statements 3
        // and 4 still bring the total to 4.
        EXPECT_EQ(faults::statements(), 4) << c.nome;
        EXPECT_EQ(faults::fired(), c.dispara) << c.nome;
    }
    // No plan: nothing counted, nothing injected.
    faults::clear();
    // Closed after the plan is cleared, so that run() connects again with no plan in force.
    database.close();
    EXPECT_EQ(run(), "4 linhas");
    EXPECT_EQ(faults::statements(), 0);
    // Both the engine's own connection and the one behind the seam stay reachable.
    EXPECT_EQ(&database.connection().driverConnection(), &database.connection().driverConnection().driverConnection());
}

TEST_F(Faults, TheEnvironmentsTextIsReadStrictly) {
    std::string arquivo;
    const faults::Plan contagem = faults::parse("count:/tmp/n", &arquivo);
    EXPECT_EQ(contagem.kind, faults::Kind::Count);
    EXPECT_EQ(arquivo, "/tmp/n");
    // Only the first two colons separate fields; the one inside the message stays part of it.
    const faults::Plan texto = faults::parse("7:error:ORA-01555: instantâneo antigo demais");
    EXPECT_EQ(texto.kind, faults::Kind::StatementFails);
    EXPECT_EQ(texto.statement, 7);
    EXPECT_EQ(texto.message, "ORA-01555: instantâneo antigo demais");
    EXPECT_EQ(faults::parse("3:drop").kind, faults::Kind::ConnectionDrops);
    const faults::Plan busca = faults::parse("12:fetch:5");
    EXPECT_EQ(busca.kind, faults::Kind::FetchStops);
    EXPECT_EQ(busca.rows, 5);
    // A missing message stays empty here; the default error text appears only when the fault is
    // raised, as in the second case above.
    EXPECT_EQ(faults::parse("1:error").message, "");
    // Statements count from 1, so 0 and -1 are refused, as are a number too large for 64 bits, a
    // space after the number, an unknown kind, and a count or fetch without its argument.
    for (const char* ruim : {"", "count:", "0:error", "-1:error", "x:drop", "3", "3:fail", "3:fetch:", "3:fetch:-2",
                             "99999999999999999999:error", "2 :drop"})
        EXPECT_THROW(faults::parse(ruim), db::Error) << ruim;
}

}  // namespace

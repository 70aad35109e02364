// A report over a db::Query: the pipeline reads the query's buffer, opens it
// when needed and leaves its current record where the caller had it.
#include <gtest/gtest.h>

#include "SampleReport.h"
#include "db/Database.h"
#include "db/Query.h"
#include "report/Layout.h"

using namespace report;

namespace {

// Every statement answers with the same three titles.
class Rows : public db::Cursor {
public:
    const std::vector<db::ColumnInfo>& columns() const override { return cols_; }
    bool next(std::vector<db::Value>& row) override {
        // One static table serves every cursor, and each cursor keeps its own index, so running
        // the statement again starts from the first Alfa. The null in the second row is there for
        // the sum to meet.
        static const std::vector<std::vector<db::Value>> rows = {
            {"Alfa", 10.5}, {"Alfa", db::Value()}, {"Beta", 2.25}};
        if (i_ >= rows.size()) return false;
        row = rows[i_++];
        return true;
    }

private:
    std::vector<db::ColumnInfo> cols_{{"CLIENTE", db::FieldType::Text}, {"VALOR", db::FieldType::Float}};
    std::size_t i_ = 0;
};
struct Conn : db::Connection {
    std::unique_ptr<db::Cursor> execute(const std::string&, const db::ParamValues&) override {
        return std::make_unique<Rows>();
    }
    std::string userName() const override { return "TESTE"; }
};
struct Drv : db::Driver {
    std::string name() const override { return "REPORTROWS"; }
    std::unique_ptr<db::Connection> connect(const std::map<std::string, std::string, db::NameLess>&) override {
        return std::make_unique<Conn>();
    }
};

TEST(QueryPipelineTest, ReportOverAQuery) {
    sample::pinSettings();
    db::registerDriver("REPORTROWS", [] { return std::make_unique<Drv>(); });
    db::Database database;
    database.setDatabaseName("Data_Base_Report");
    database.driverName = "REPORTROWS";
    db::Query q;
    q.databaseName = "Data_Base_Report";
    q.setSqlText("SELECT CLIENTE, VALOR FROM TITULOS");
    QueryPipeline pipe(q);

    Report r;
    r.pipeline = &pipe;
    Group& g = r.addGroup("cliente");  // field names ignore case
    g.footer.height = 5;
    auto& sum = g.footer.add<Sum>(0, 0, 30, 4);
    sum.field = "VALOR";
    sum.resetGroup = &g;
    r.detail.height = 5;
    r.detail.add<DataText>(40, 0, 30, 4).field = "CLIENTE";

    // The closed case has to come first: nothing closes the query between the passes, so after the
    // first one it stays open.
    for (bool openFirst : {false, true}) {
        if (openFirst) {
            q.open();
            // moveTo counts from 0 and recNo from 1, so moving to 2 puts the caller on Beta, the
            // third record, and 3 is expected after the report has read all the rows.
            q.moveTo(2);
        }
        Document doc(r);
        doc.finish();
        // Each group prints its detail names and then its footer sum. Alfa has two rows and 10.5
        // plus a null, giving 10,50; resetting on the group makes Beta show 2,25 and not 12,75.
        EXPECT_EQ(sample::pageTexts(doc, 1).join('|'), "Alfa|Alfa|10,50|Beta|2,25") << openFirst;
        EXPECT_TRUE(q.active()) << "opened on demand";
        if (openFirst) {
            EXPECT_EQ(q.recNo(), 3) << "the caller's record";
        }
    }
}

}  // namespace

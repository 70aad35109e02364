#pragma once
// A small report with everything the engine draws: groups, sums, a memo,
// a check box, a picture, a subreport and "page N of M". Small enough that
// every figure can be checked by hand.
#include <memory>
#include <stdexcept>

#include <QString>
#include <QStringList>

#include "report/Layout.h"
#include "report/Pipeline.h"
#include "report/Report.h"

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace sample {

// Customers "Alfa" (2 titles), "Beta" (3 titles, one without a rebate),
// "Gama" (1 title); face values and rebates chosen so that every sum differs.
std::unique_ptr<report::MemoryPipeline> titles();
// One row per customer, for the subreport.
std::unique_ptr<report::MemoryPipeline> customers();
// `rows` detail lines of `columns` numbers each, grouped every 25 rows.
std::unique_ptr<report::MemoryPipeline> wide(int rows, int columns);

struct Sample {
    std::unique_ptr<report::MemoryPipeline> data = titles();
    std::unique_ptr<report::MemoryPipeline> summary = customers();
    std::unique_ptr<report::Report> report = std::make_unique<report::Report>();
    int reportEvents = 0, headerEvents = 0, subHeaderEvents = 0;
};
// The sample report; `detailHeight` makes pages break sooner.
std::unique_ptr<Sample> makeSample(double detailHeight = 5.0);
// A landscape report of `wide` rows: 21 right-aligned columns a line.
std::unique_ptr<report::Report> makeWide(report::DataPipeline& data, int columns);

// Rows that fail from `failAt` on, as a server error would stop a cursor.
class FailingPipeline : public report::MemoryPipeline {
public:
    FailingPipeline(report::MemoryPipeline&& rows, int failAt) : MemoryPipeline(std::move(rows)), failAt_(failAt) {}
    void next() override {
        MemoryPipeline::next();
        if (position() >= failAt_) throw std::runtime_error("ORA-01013: operação cancelada");
    }

private:
    int failAt_;
};

// The texts of a laid-out page in order (page texts resolved with `total`).
QStringList pageTexts(const report::Document& doc, int page);
// Pins the Brazilian format settings and a Qt application for the tests.
void pinSettings();

}  // namespace sample

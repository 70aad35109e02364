// The 2,000-page report (40 detail lines of 21 columns a page): time to the
// first page on screen, total time to PDF, pages per second and peak memory,
// each beside a bare QPdfWriter program that draws the same text at the same
// places. Every figure comes from a child process of its own, so that peak
// memory is that run's alone. Figures only; nothing here passes or fails.
//
//   report_bench [pages]        (default 2000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include "InChild.h"
#include "db/Format.h"
#include "report/Devices.h"
#include "report/Layout.h"
#include "report/Paint.h"
#include "report/Pipeline.h"

namespace {

// "C1", "Coluna 1": appended rather than concatenated, which keeps GCC 12's
// -Wrestrict false positive on operator+ quiet in optimised builds.
std::string columnName(const char* prefix, int c) {
    std::string s(prefix);
    s += std::to_string(c + 1);
    return s;
}

// Forty lines of 4.5 mm take 180 mm. A landscape A4 page with 6.35 mm margins leaves 197.3 mm, or
// 181.3 mm after the 10 mm header and 6 mm footer, so a 41st line would not fit. A change to any
// of these sizes alters how many rows a page holds, and barePdf would no longer match the engine's
// pages.
constexpr int kLines = 40, kColumns = 21;
constexpr double kLineHeight = 4.5, kHeader = 10, kMargin = 6.35;
// Two sections: the first for positive values and zero, the second puts negative values in
// parentheses. cell() yields both signs, so both are exercised.
const std::string kMoney = "#,0.00;(#,0.00)";

// A repeatable value with two decimals, from -50.00 to 949.99, that depends only on its position,
// so the engine and the bare program print the same figures. Row 1, column 2 gives 37 + 2026 =
// 2063, then 20.63 - 50 = -29.37.
double cell(int row, int col) { return (row * 37 + col * 1013) % 100000 / 100.0 - 50.0; }

// Rows computed as they are read: the engine is measured, not a data store.
class GeneratedRows : public report::DataPipeline {
public:
    // The row buffer gets its 21 slots here and is overwritten by each load, so memory does not
    // grow with the number of rows.
    explicit GeneratedRows(int rows) : rows_(rows), current_(kColumns) {}
    void first() override { load(0); }
    void next() override { load(pos_ + 1); }
    bool eof() const override { return pos_ >= rows_; }
    // Turns a field name made by columnName back into its index: "C21" gives 20. A name that is
    // too short or starts with another letter gives -1.
    int column(const std::string& f) const override { return f.size() > 1 && f[0] == 'C' ? std::stoi(f.substr(1)) - 1 : -1; }
    const db::Value& value(int c) const override { return current_[static_cast<std::size_t>(c)]; }
    int position() const override { return pos_; }
    void setPosition(int p) override { load(p); }

private:
    // Going to any row costs the same, since its values are computed from the position alone. At
    // or past the end only the position moves, which makes eof() true and leaves the last row's
    // values in place.
    void load(int p) {
        pos_ = p;
        if (p < rows_)
            for (int c = 0; c < kColumns; ++c) current_[static_cast<std::size_t>(c)] = db::Value(cell(p, c));
    }
    int rows_, pos_ = 0;
    std::vector<db::Value> current_;
};

// The report keeps only the address of rows, so the caller must keep rows alive as long as the
// report; the engine runs declare it first for that reason.
std::unique_ptr<report::Report> wideReport(report::DataPipeline& rows) {
    using namespace report;
    auto r = std::make_unique<Report>();
    r->page.orientation = Orientation::Landscape;
    r->pipeline = &rows;
    const double w = r->page.printableWidth() / kColumns;
    r->pageHeader.height = kHeader;
    r->pageFooter.height = 6;
    r->detail.height = kLineHeight;
    for (int c = 0; c < kColumns; ++c) {
        auto& cap = r->pageHeader.add<Label>(c * w, 5, w - 0.5, 4);
        cap.text = columnName("Coluna ", c);
        cap.alignment = Align::Right;
        cap.font.sizePt = 6;
        cap.font.bold = true;
        auto& t = r->detail.add<DataText>(c * w, 0.5, w - 0.5, 3.5);
        t.field = columnName("C", c);
        t.displayFormat = kMoney;
        t.alignment = Align::Right;
        t.font.sizePt = 6;
    }
    auto& pg = r->pageFooter.add<SystemVariable>(r->page.printableWidth() - 50, 1, 50, 4);
    // The footer needs the total number of pages, which is known only once the layout has reached
    // the last row.
    pg.variable = SystemVar::PageNofM;
    pg.alignment = Align::Right;
    return r;
}

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

QString outFile(const char* name) { return QDir::temp().filePath(QString::fromLatin1(name)); }

// The bare program: the same strings at the same places, straight into QPdfWriter.
double barePdf(int pages) {
    const auto t0 = std::chrono::steady_clock::now();
    QPdfWriter writer(outFile("bench-bare.pdf"));
    // Zero margins put the origin at the corner of the paper, so kMargin is added by hand to the
    // coordinates below. The layout must be set before the painter starts, or the first page would
    // not have it.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    QPainter p(&writer);
    // Device dots per millimetre; every position and size below is in millimetres until multiplied
    // by it.
    const double s = writer.logicalDpiX() / 25.4;
    QFont caption("Liberation Sans"), body("Liberation Sans");
    caption.setPointSizeF(6);
    caption.setBold(true);
    body.setPointSizeF(6);
    const double w = (297 - 2 * kMargin) / kColumns;
    const int align = Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip;
    for (int pg = 0; pg < pages; ++pg) {
        // The painter starts on a first page of its own, so a new one is asked for only from the
        // second on.
        if (pg) writer.newPage();
        p.setFont(caption);
        for (int c = 0; c < kColumns; ++c)
            p.drawText(QRectF((kMargin + c * w) * s, (kMargin + 5) * s, (w - 0.5) * s, 4 * s), align,
                       QStringLiteral("Coluna %1").arg(c + 1));
        p.setFont(body);
        for (int l = 0; l < kLines; ++l) {
            const int row = pg * kLines + l;
            const double y = kMargin + kHeader + l * kLineHeight + 0.5;
            for (int c = 0; c < kColumns; ++c)
                p.drawText(QRectF((kMargin + c * w) * s, y * s, (w - 0.5) * s, 3.5 * s), align,
                           QString::fromLatin1(db::formatFloat(kMoney, cell(row, c))));
        }
        // The footer text sits 1 mm below the top of the 6 mm footer, hence 5 mm above the bottom
        // margin.
        p.drawText(QRectF((297 - kMargin - 50) * s, (210 - kMargin - 5) * s, 50 * s, 4 * s), align,
                   QStringLiteral("Página %1 de %2").arg(pg + 1).arg(pages));
    }
    // Ending the painter completes the PDF, so it belongs inside the measured time.
    p.end();
    return seconds(t0);
}

double engineFirstPage(int pages) {
    const auto t0 = std::chrono::steady_clock::now();
    GeneratedRows rows(pages * kLines);
    auto r = wideReport(rows);
    report::Document doc(*r);
    doc.ensurePage(1);
    QImage img(1123, 794, QImage::Format_RGB32);  // A4 landscape at 96 dpi, as the viewer draws it
    // 96 dots per inch is 3780 per metre. Point sizes are scaled by this, so without it the 6 pt
    // text could come out at another size.
    img.setDotsPerMeterX(qRound(96 / 0.0254));
    img.setDotsPerMeterY(qRound(96 / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    report::paintPage(p, doc, doc.page(1));
    p.end();
    return seconds(t0);
}

// The page count is ignored and is there only to fit inChild's job type. Only the detail cells of
// the first page are drawn.
double barePage(int) {
    const auto t0 = std::chrono::steady_clock::now();
    QImage img(1123, 794, QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(96 / 0.0254));
    img.setDotsPerMeterY(qRound(96 / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    QFont body("Liberation Sans");
    body.setPointSizeF(6);
    p.setFont(body);
    const double s = 96 / 25.4, w = (297 - 2 * kMargin) / kColumns;
    for (int l = 0; l < kLines; ++l)
        for (int c = 0; c < kColumns; ++c)
            p.drawText(QRectF((kMargin + c * w) * s, (kMargin + kHeader + l * kLineHeight) * s, (w - 0.5) * s, 3.5 * s),
                       Qt::AlignRight, QString::fromLatin1(db::formatFloat(kMoney, cell(l, c))));
    p.end();
    return seconds(t0);
}

double enginePdf(int pages) {
    const auto t0 = std::chrono::steady_clock::now();
    GeneratedRows rows(pages * kLines);
    auto r = wideReport(rows);
    report::writePdf(*r, outFile("bench-engine.pdf").toStdString());
    return seconds(t0);
}

// Layout alone, with nothing painted or written; the document stays alive until the end, so the
// peak includes what it holds.
double engineLayoutAll(int pages) {
    const auto t0 = std::chrono::steady_clock::now();
    GeneratedRows rows(pages * kLines);
    auto r = wideReport(rows);
    report::Document doc(*r);
    doc.finish();
    return seconds(t0);
}

struct Result {
    double secs = 0;
    long peakKb = 0;
};

// Runs one measurement in a child process: its time and its own peak memory.
Result inChild(double (*job)(int), int pages) {
    const auto r = bench::inChild(
        [&] {
            // Qt keeps references to argc and argv for the life of the application, so they are
            // static.
            static int argc = 1;
            static char arg0[] = "report_bench";
            static char* argv[] = {arg0, nullptr};
            // The final 0 leaves a platform already chosen in the environment as it is.
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            QGuiApplication app(argc, argv);
            db::formatSettings() = db::FormatSettings{',', '.', "dd/mm/yyyy"};
            // The job times itself, so starting the application and deleting the files are not
            // counted.
            const double t = job(pages);
            QFile::remove(outFile("bench-bare.pdf"));
            QFile::remove(outFile("bench-engine.pdf"));
            return t;
        },
        -1.0);
    return {r.value, r.peakKb};
}

}  // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::printf("report of %d pages, %d lines of %d columns each\n", pages, kLines, kColumns);
    const Result bare = inChild(barePdf, pages);
    const Result pdf = inChild(enginePdf, pages);
    const Result first = inChild(engineFirstPage, pages);
    const Result bareFirst = inChild(barePage, pages);
    const Result all = inChild(engineLayoutAll, pages);
    std::printf("%-34s %10s %12s\n", "run", "seconds", "peak MiB");
    auto row = [](const char* name, const Result& r) {
        std::printf("%-34s %10.3f %12.1f\n", name, r.secs, r.peakKb / 1024.0);
    };
    row("bare QPdfWriter program", bare);
    row("engine to PDF (count + draw)", pdf);
    row("engine first page on screen", first);
    row("bare first page on screen", bareFirst);
    row("engine layout of every page", all);
    std::printf("\nPDF time / bare PDF time:            %.2f\n", pdf.secs / bare.secs);
    std::printf("first page / full PDF run:           %.4f\n", first.secs / pdf.secs);
    std::printf("first page / bare first page:        %.2f\n", first.secs / bareFirst.secs);
    // The last figure is the inverse of the first ratio: 2000 pages in 4 s against 2 s prints 500
    // / 1000 (0.50).
    std::printf("pages per second, engine / bare:     %.0f / %.0f (%.2f)\n", pages / pdf.secs, pages / bare.secs,
                bare.secs / pdf.secs);
    std::printf("peak memory PDF, engine / bare:      %.2f\n", double(pdf.peakKb) / double(bare.peakKb));
    std::printf("peak memory, all pages kept / bare:  %.2f\n", double(all.peakKb) / double(bare.peakKb));
    return 0;
}

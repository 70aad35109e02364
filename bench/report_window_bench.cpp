// The report window end to end on generated databases: from the click on
// "&Visualiza" to the first page on screen, and from the click on "&Imprime"
// to the whole PDF written, each with the process's peak memory, as a ratio
// to the selection statement's own time on the same data (one year, every
// situation, every company, customer summary on).
//
//   report_window_bench [--stages S,S...] [TITLES...]   default: 10000 100000
//   report_window_bench --stage S --db PATH             one stage in this process
//                              (select | aging | preview | pdf | browse | pages)
//
// "aging" is the aging of the open titles computed over the selection's rows
// (the selection itself not counted).
// "browse" is the preview used as a reader uses it: the next page drawn (the
// median of a few), the rest laid out in the background, every page drawn in
// turn, then a jump to the last page and one back to the first, each drawn;
// its peak memory is taken after all of that.
// "pages" writes the previewed report to PDF twice, both after the selection:
// through the library (layout and writing) and as a bare QPdfWriter program
// that draws the same page content (every text, line, box and picture at its
// place, taken from the laid-out pages beforehand and untimed).
//
// Each stage runs in a process of its own, so its peak memory is its own.
// Databases are created once as /tmp/erp-window-bench-N.db and reused.
// Figures only; nothing here passes or fails.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QPrinter>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include "BenchData.h"
#include "db/Database.h"
#include "db/Format.h"
#include "db/Query.h"
#include "plugin/lookup/C_PesquisaGlobal5.h"
#include "plugin/reports/ConsultasRelatorio.h"
#include "plugin/reports/FaixasVencimento.h"
#include "plugin/reports/U_RTituloReceberDataMovimentacao.h"
#include "plugin/session/U_Rotinas.h"
#include "plugin/framework/U_Preview.h"
#include "report/Devices.h"
#include "report/Paint.h"
#include "vcl/DialogScript.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void exec(const std::string& sql, const db::ParamValues& p = {}) {
    db::Query q;
    q.setSqlText(sql);
    for (const auto& [n, v] : p) q.paramByName(n).setValue(v);
    q.execSQL();
}

// The session as the host leaves it, with the server's clock on the data's today.
void connect(db::Database& d, const std::string& path) {
    d.setDatabaseName("Data_Base");
    d.driverName = "ORACLE";
    d.setParams({"SERVER NAME=" + path, "USER NAME=bench"});
    db::FormatSettings& fs = db::formatSettings();
    fs.decimalSeparator = ',';
    fs.thousandSeparator = '.';
    fs.shortDateFormat = "dd/mm/yyyy";
    exec("BEGIN TALMO.SET_NLS_PARAMETERS; END;");
    exec("BEGIN TALMO.PKG_TALMO.SET_EMPRESA(1); END;");
    const double noon = db::DateTime::fromDate(2026, 6, 15).days() + 0.5;
    exec("BEGIN ORA_CLOCK_OFFSET(:S); END;",
         {{"S", db::Value(static_cast<double>(std::llround((noon - db::DateTime::now().days()) * 86400)))}});
}

void fillPanel(talmo::TF_RTituloReceberDataMovimentacao& w) {
    w.edtPeriodoInicial->setText("01/01/2026");
    w.edtPeriodoFinal->setText("31/12/2026");
    w.edtDataBase->setText("15/06/2026");
    w.chkImprimirResumo->setChecked(true);
    w.cbxEmpresa->setKeyValue(db::Value(std::int64_t{0}));  // every company
}

// Draws one laid-out page with plain QPainter calls, as a program of its own
// would: each text in its font and colour, each line, box and picture. Like
// any careful program it sets a font or a pen only when it changes.
void drawBare(QPainter& p, const report::Document& doc, const report::Page& page, int total) {
    const double s = p.device()->logicalDpiX() / 25.4, pt = p.device()->logicalDpiX() / 72.0;
    const report::FontTable& fonts = doc.fonts();
    int font = -1;
    bool textPen = false;
    const QPen box(Qt::black, std::max(1.0, 0.75 * pt));
    for (const report::Item& it : page.items) {
        const QRectF r(it.x * s, it.y * s, it.w * s, it.h * s);
        const int align = (it.align == report::Align::Right    ? Qt::AlignRight
                           : it.align == report::Align::Center ? Qt::AlignHCenter
                                                               : Qt::AlignLeft) |
                          Qt::AlignTop | (it.wrap ? Qt::TextWordWrap : 0);
        switch (it.kind) {
        case report::Item::Text:
        case report::Item::PageNumber:
        case report::Item::PageCount:
        case report::Item::PageNofM:
            if (font != it.font || !textPen) {
                if (font != it.font) p.setFont(fonts.font(it.font));
                p.setPen(QColor::fromRgba(fonts.key(it.font).color));
                font = it.font;
                textPen = true;
            }
            p.drawText(r, align, it.kind == report::Item::Text
                                     ? page.textOf(it).toString()
                                     : report::pageText(it, page.textOf(it), page.number, total));
            break;
        case report::Item::Line:
            p.setPen(QPen(Qt::black, std::max(1.0, it.weight * pt)));
            textPen = false;
            p.drawLine(QPointF(it.x * s, it.y * s), QPointF((it.x + it.w) * s, (it.y + it.h) * s));
            break;
        case report::Item::Box:
        case report::Item::Check:
            p.setPen(box);
            textPen = false;
            p.drawRect(r);
            break;
        case report::Item::Picture:
            p.drawImage(r, doc.pictures()[static_cast<std::size_t>(it.picture)]);
            break;
        }
    }
}

int stage(const std::string& which, const std::string& path) {
    db::Database d;
    connect(d, path);
    double secs = 0;
    std::string extra;
    if (which == "select" || which == "aging") {
        talmo::FiltrosRelatorio f;
        f.empresa = 0;
        f.dataInicial = db::DateTime::fromDate(2026, 1, 1);
        f.dataFinal = db::DateTime::fromDate(2026, 12, 31);
        f.dataBase = f.hoje = db::DateTime::fromDate(2026, 6, 15);
        talmo::LimpaClausulaIn(5);
        for (const char* o : {"A", "O", "D", "F"}) talmo::InsereClausulaIn(5, db::Value(o));
        db::Query q;
        q.setSql(talmo::SqlRelatorio());
        q.beforeOpen = [&f](db::Query& qq) { talmo::qryRelatorioBeforeOpen(qq, f); };
        talmo::PreencheParametrosRelatorio(q, f);
        auto t0 = Clock::now();
        q.open();
        secs = seconds(t0);
        extra = std::to_string(q.recordCount()) + " rows";
        if (which == "aging") {
            t0 = Clock::now();
            const auto lines = talmo::CalculaFaixas(q, f.dataBase, talmo::kLimitesFaixas);
            secs = seconds(t0);
            extra = std::to_string(lines.size()) + " customers";
        }
    } else {
        vcl::DialogScript script;
        auto* lookup = vcl::application().createForm<talmo::TF_PesquisaGlobal5>(vcl::application().window());
        auto w = vcl::makeForm<talmo::TF_RTituloReceberDataMovimentacao>();
        w->F_PesquisaGlobal5 = lookup;
        w->AtrasoProgresso = std::chrono::hours(1);  // no progress window in the figures
        w->showForm();
        fillPanel(*w);
        Clock::time_point t0;
        if (which == "browse" || which == "pages") {
            script.onForm = [&](vcl::Form& form) {
                auto* preview = dynamic_cast<talmo::TF_Preview*>(&form);
                report::Viewer* v = preview ? preview->ppViewer1 : nullptr;
                if (!v || !v->document()) return vcl::ModalResult::Cancel;
                const double first = seconds(t0);
                if (which == "pages") {
                    report::Document& doc = *v->document();
                    doc.finish();
                    const int total = doc.pageCount();
                    auto t = Clock::now();
                    report::writePdf(*v->report(), path + ".pdf");
                    const double ours = seconds(t);
                    fs::remove(path + ".pdf");
                    double bare = 0;
                    {
                        QPdfWriter writer(QString::fromStdString(path + ".bare.pdf"));
                        const report::Page& one = doc.page(1);
                        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(one.width, one.height), QPageSize::Millimeter),
                                                         QPageLayout::Portrait, QMarginsF()));
                        t = Clock::now();
                        QPainter p(&writer);
                        bare += seconds(t);
                        for (int n = 1; n <= total; ++n) {
                            const report::Page& page = doc.page(n);  // taken from the store, untimed
                            t = Clock::now();
                            if (n > 1) writer.newPage();
                            drawBare(p, doc, page, total);
                            bare += seconds(t);
                        }
                        t = Clock::now();
                        p.end();
                        bare += seconds(t);
                    }
                    fs::remove(path + ".bare.pdf");
                    secs = ours;
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "bare %.3f s, x bare %.2f, %d pages, %.0f pages/s", bare,
                                  bare > 0 ? ours / bare : 0.0, total, total / ours);
                    extra = buf;
                    return vcl::ModalResult::Cancel;
                }
                // Each step as a reader sees it: the page changed and the
                // viewer drawn (page, outline and thumbnails).
                auto shown = [&](auto step) {
                    const auto t = Clock::now();
                    step();
                    (void)v->grab();
                    return seconds(t) * 1000.0;
                };
                std::vector<double> next;
                for (int i = 0; i < 9; ++i) next.push_back(shown([&] { v->nextPage(); }));
                std::sort(next.begin(), next.end());
                const double onePage = next[next.size() / 2];
                auto t = Clock::now();
                while (v->generating()) QCoreApplication::processEvents();
                const double rest = seconds(t);
                const int total = v->document()->pageCount();
                t = Clock::now();
                for (int n = 1; n <= total; ++n) shown([&] { v->gotoPage(n); });
                const double every = seconds(t);
                v->firstPage();
                const double last = shown([&] { v->lastPage(); });
                const double back = shown([&] { v->firstPage(); });
                secs = first;
                char buf[240];
                std::snprintf(buf, sizeof buf,
                              "one page %.1f ms, last %.1f ms (x%.2f), back %.1f ms (x%.2f); %d pages, the rest "
                              "laid out in %.1f s, all drawn in %.1f s",
                              onePage, last, last / onePage, back, back / onePage, total, rest, every);
                extra = buf;
                return vcl::ModalResult::Cancel;
            };
            t0 = Clock::now();
            QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        } else if (which == "preview") {
            script.onForm = [&](vcl::Form&) {
                secs = seconds(t0);  // the preview shows its first page before its loop starts
                return vcl::ModalResult::Cancel;
            };
            t0 = Clock::now();
            QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        } else {
            const std::string pdf = path + ".pdf";
            report::setPrinterSetupHook([&](QPrinter& p) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(QString::fromStdString(pdf));
            });
            script.onPrint = [](QPrinter&, const vcl::PrintRequest&) { return true; };  // the print dialog accepted
            t0 = Clock::now();
            QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
            secs = seconds(t0);
            extra = std::to_string(fs::file_size(pdf) / 1024) + " KiB";
            fs::remove(pdf);
        }
        if (!script.messages.empty()) std::fprintf(stderr, "message: %s\n", script.messages[0].text.c_str());
        w.reset();
        lookup->free();
    }
    std::printf("%.3f %ld %s\n", secs, peakKiB(), extra.c_str());
    return 0;
}

struct Figure {
    double secs = 0;
    long kib = 0;
    std::string extra;
};

Figure runStage(const char* self, const std::string& which, const std::string& path) {
    const std::string cmd = std::string(self) + " --stage " + which + " --db " + path + " 2>/dev/null";
    Figure f;
    FILE* p = ::popen(cmd.c_str(), "r");
    char line[512] = {};
    if (p && std::fgets(line, sizeof line, p)) {
        char extra[400] = {};
        std::sscanf(line, "%lf %ld %399[^\n]", &f.secs, &f.kib, extra);
        f.extra = extra;
    }
    if (p) ::pclose(p);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--stage") == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QApplication app(argc, argv);
        return stage(argv[2], argv[4]);
    }
    std::vector<long long> sizes;
    std::vector<std::string> stages = {"aging", "preview", "pdf", "browse", "pages"};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stages") == 0 && i + 1 < argc) {
            stages.clear();
            std::string list = argv[++i];
            for (std::size_t at = 0; at <= list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                if (comma > at && list.compare(at, comma - at, "select") != 0) stages.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else {
            sizes.push_back(std::atoll(argv[i]));
        }
    }
    if (sizes.empty()) sizes = {10000, 100000};
    std::printf("%-8s %-8s %9s %10s %8s  %s\n", "titles", "stage", "seconds", "peak MiB", "x select", "");
    for (long long n : sizes) {
        const std::string path = "/tmp/erp-window-bench-" + std::to_string(n) + ".db";
        bench::ensureDatabase(path, n);
        const Figure sel = runStage(argv[0], "select", path);
        std::printf("%-8lld %-8s %9.2f %10.1f %8.2f  %s\n", n, "select", sel.secs, sel.kib / 1024.0, 1.0,
                    sel.extra.c_str());
        for (const std::string& s : stages) {
            const Figure f = runStage(argv[0], s, path);
            std::printf("%-8lld %-8s %9.2f %10.1f %8.2f  %s\n", n, s.c_str(), f.secs, f.kib / 1024.0,
                        sel.secs > 0 ? f.secs / sel.secs : 0.0, f.extra.c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}

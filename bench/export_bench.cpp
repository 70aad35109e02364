// The report data exports on a query of 100,000 rows x 30 columns (10 texts,
// 10 numbers, 5 integers, 5 dates) from the embedded engine:
// - the spreadsheet export (the work of exportar_excel2, with its progress
//   and "Cancelar" as a person runs it) against a bare libxlsxwriter program
//   writing the same cells from the same query in constant-memory mode;
// - the CSV export against a bare program writing the same bytes.
// Time is the export alone (the query is opened first, untimed); peak memory
// is each run's own (a child process each), shown beside the query's own.
// Runs at a tenth and three tenths of the rows as well, to show that the
// export's memory does not grow with the rows (the progress window, which
// appears after half a second, costs a few MiB once). Figures only; nothing
// here passes or fails.
//
//   export_bench [rows]        (default 100000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include "InChild.h"
#include "db/Database.h"
#include "db/Format.h"
#include "db/Query.h"
#include "db/sqlite/SqliteDriver.h"
#include "plugin/framework/Exportacao.h"
#include "vcl/Application.h"
#include "vcl/Progress.h"
#include "xlsx/Workbook.h"

namespace {

constexpr int kTexts = 10, kNumbers = 10, kIntegers = 5, kDates = 5;
constexpr int kColumns = kTexts + kNumbers + kIntegers + kDates;

QString gFolder;

std::string columnName(int c) {
    std::string s("C");
    s += std::to_string(c + 1);
    return s;
}

// The database: a file of the engine's format with one table of generated rows.
void createDatabase(const std::string& path, int rows) {
    db::sqlite::createDatabase(path, {});
    sqlite3* h = nullptr;
    if (sqlite3_open(path.c_str(), &h) != SQLITE_OK) std::exit(2);
    std::string ddl = "CREATE TABLE TITULO(", ins = "INSERT INTO TITULO VALUES(";
    for (int c = 0; c < kColumns; ++c) {
        const char* type = c < kTexts ? "VARCHAR2(60)" : c < kTexts + kNumbers ? "NUMBER" : c < kColumns - kDates ? "INTEGER" : "DATE";
        ddl += (c ? ", " : "") + columnName(c) + " " + type;
        ins += c ? ", ?" : "?";
    }
    sqlite3_exec(h, (ddl + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, (ins + ")").c_str(), -1, &st, nullptr);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (c < kTexts) {
                const std::string t = "Cliente " + std::to_string((r * 31 + c * 7) % 5000) + " Comércio Ltda";
                sqlite3_bind_text(st, c + 1, t.c_str(), -1, SQLITE_TRANSIENT);
            } else if (c < kTexts + kNumbers) {
                sqlite3_bind_double(st, c + 1, ((r * 37 + c * 1013) % 1000000) / 100.0 - 500.0);
            } else if (c < kColumns - kDates) {
                sqlite3_bind_int64(st, c + 1, r * 7 + c);
            } else {
                const db::DateTime d(db::DateTime::fromDate(2020, 1, 1).days() + (r + c) % 2000);
                sqlite3_bind_text(st, c + 1, d.toIso().c_str(), -1, SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 0, cpu = 0;
};

// The progress of an export as the printable-report base reports it.
talmo::ProgressoExportacao asAPersonSeesIt(vcl::Progress& progress, const std::string& text) {
    return [&progress, text](long long done, long long total) {
        if (done == 1 || done % 256 == 0 || done == total)
            progress.setText(text + ": " + db::formatFloat("#,0", double(done)) + " de " +
                             db::formatFloat("#,0", double(total)));
        if (!progress.step()) vcl::abortSilently();
    };
}

// The export alone is timed.
template <class F>
Timing timed(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpuSeconds();
    f();
    return {seconds(t0), cpuSeconds() - c0};
}

void openQuery(db::Query& q, int rows) {
    q.setSqlText("select * from TITULO");
    q.open();
    if (q.recordCount() != rows) std::exit(4);
}

// ------------------------------------------------------------------ runs --

Timing queryOnly(db::Query& q, int rows) { return timed([&] { openQuery(q, rows); }); }

Timing oursXlsx(db::Query& q, int rows) {
    openQuery(q, rows);
    xlsx::Workbook XLS;
    return timed([&] {
        vcl::Progress progress("Exportação");
        talmo::gravaPlanilha(XLS, q, (gFolder + "/ours.xlsx").toStdString(), nullptr,
                             asAPersonSeesIt(progress, "Exportando para a planilha"));
    });
}

Timing bareXlsx(db::Query& q, int rows) {
    openQuery(q, rows);
    return timed([&] {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        const std::string out = (gFolder + "/bare.xlsx").toStdString();
        lxw_workbook* wb = workbook_new_opt(out.c_str(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatório");
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "dd/mm/yyyy");
        for (int c = 0; c < kColumns; ++c) worksheet_write_string(ws, 0, lxw_col_t(c), columnName(c).c_str(), nullptr);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const db::Value& v = q.valueAt(r, c);
                const auto row = lxw_row_t(r + 1);
                const auto col = lxw_col_t(c);
                if (c < kTexts)
                    worksheet_write_string(ws, row, col, std::get<std::string>(v.raw()).c_str(), nullptr);
                else if (c < kColumns - kDates)
                    worksheet_write_number(ws, row, col, v.asFloat(), nullptr);
                else
                    worksheet_write_number(ws, row, col, v.asDateTime().days(), date);
            }
        }
        workbook_close(wb);
    });
}

Timing oursCsv(db::Query& q, int rows) {
    openQuery(q, rows);
    std::string map = "[";
    for (int c = 0; c < kColumns; ++c) {
        if (c) map += ',';
        map += "{\"campo\":\"";
        map += columnName(c);
        map += "\",\"descricao\":\"";
        map += columnName(c);
        map += "\"}";
    }
    map += "]";
    q.first();
    return timed([&] {
        vcl::Progress progress("Exportação");
        talmo::gravaCsv(q, (gFolder + "/ours.csv").toStdString(), map,
                        asAPersonSeesIt(progress, "Exportando para o arquivo CSV"));
    });
}

Timing bareCsv(db::Query& q, int rows) {
    openQuery(q, rows);
    return timed([&] {
        std::FILE* f = std::fopen((gFolder + "/bare.csv").toStdString().c_str(), "wb");
        std::string line = "\xEF\xBB\xBF";
        for (int c = 0; c < kColumns; ++c) line += columnName(c) + ";";
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), f);
        for (int r = 0; r < rows; ++r) {
            line.clear();
            for (int c = 0; c < kColumns; ++c) {
                line += q.valueAt(r, c).asText();
                line += ';';
            }
            line += "\r\n";
            std::fwrite(line.data(), 1, line.size(), f);
        }
        std::fclose(f);
    });
}

struct Result {
    Timing t;
    long peakKb = 0;
};

// One run in a child process of its own: its time and its own peak memory.
Result inChild(Timing (*job)(db::Query&, int), const std::string& database, int rows) {
    const auto r = bench::inChild(
        [&] {
            static int argc = 1;
            static char arg0[] = "export_bench";
            static char* argv[] = {arg0, nullptr};
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            QApplication app(argc, argv);
            db::formatSettings() = db::FormatSettings{',', '.', "dd/mm/yyyy"};
            db::Database d;
            d.setDatabaseName("Data_Base");
            d.driverName = "SQLITE";
            d.setParams({"SERVER NAME=" + database, "USER NAME=bench"});
            d.open();
            db::Query q;
            return job(q, rows);
        },
        Timing{-1, -1});
    return {r.value, r.peakKb};
}

QByteArray digest(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    gFolder = dir.path();
    std::printf("query of %d rows x %d columns (%d texts, %d numbers, %d integers, %d dates)\n", rows, kColumns, kTexts,
                kNumbers, kIntegers, kDates);
    std::printf("%-8s %-34s %9s %9s %10s %13s\n", "rows", "run", "wall s", "cpu s", "peak MiB", "over query");
    // A tenth of the rows finishes before the progress window appears; three
    // tenths and all of them show it, so those two compare like with like.
    for (const int n : {rows / 10, rows * 3 / 10, rows}) {
        const std::string database = (gFolder + "/bench" + QString::number(n) + ".db").toStdString();
        createDatabase(database, n);
        const Result query = inChild(queryOnly, database, n);
        const Result ours = inChild(oursXlsx, database, n);
        const Result bare = inChild(bareXlsx, database, n);
        const Result csv = inChild(oursCsv, database, n);
        const Result bareC = inChild(bareCsv, database, n);
        auto row = [&](const char* name, const Result& r) {
            std::printf("%-8d %-34s %9.3f %9.3f %10.1f %13.1f\n", n, name, r.t.wall, r.t.cpu, r.peakKb / 1024.0,
                        (r.peakKb - query.peakKb) / 1024.0);
        };
        row("query opened (no export)", query);
        row("spreadsheet export", ours);
        row("bare libxlsxwriter, constant mem", bare);
        row("CSV export", csv);
        row("bare CSV, same bytes", bareC);
        std::printf("%-8d spreadsheet / bare: time %.2f (cpu %.2f); CSV / bare: time %.2f (cpu %.2f); CSV bytes %s\n", n,
                    ours.t.wall / bare.t.wall, ours.t.cpu / bare.t.cpu, csv.t.wall / bareC.t.wall,
                    csv.t.cpu / bareC.t.cpu,
                    digest(gFolder + "/ours.csv") == digest(gFolder + "/bare.csv") ? "identical" : "DIFFERENT");
        QFile::remove(QString::fromStdString(database));
    }
    return 0;
}

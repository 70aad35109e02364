// erp-report on generated databases (one year, every situation, every
// company): the built program run to PDF, to XLSX and to CSV with --stats,
// its seconds and peak memory per stage (selection, layout, writing), each
// beside the raw library doing the same work in a child process of its own:
// - selection: raw sqlite3 running the statement the adapter produces, with
//   the same server code and parameters;
// - PDF: a bare QPdfWriter program drawing the detail lines' texts (the same
//   values, formatted as printed, at the report's column places and size);
//   report_window_bench's "pages" stage draws the whole page content bare;
// - XLSX: bare libxlsxwriter (constant memory) writing the same typed cells;
// - CSV: a bare program writing the same bytes.
// The raw writers get the rows from the raw statement first, untimed; their
// peak memory includes those rows, as erp-report's includes its selection.
//
//   erp_report_bench [TITLES...]     default: 10000 100000
//
// Databases are created once as /tmp/erp-report-bench-N.db and reused.
// Figures only; nothing here passes or fails.
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <xlsxwriter.h>

#include "BenchData.h"
#include "InChild.h"
#include "RawSqlite.h"
#include "db/DateTime.h"
#include "db/Format.h"
#include "plugin/reports/ConsultasRelatorio.h"
#include "plugin/session/Configuracao.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// For each size, main makes sure the database exists, measures the raw selection once, then runs
// erp-report and the matching bare writer for each output. rawJob forks a child that calls
// rawSelection and, for a writer, passes the kept rows to barePdf, bareXlsx or bareCsv; only the
// seconds and the row count come back through the pipe. runErpReport starts the program through a
// shell and collects its stage lines by name. Both sides depend on the same filters and clock
// offset, and on the directory and connection file that main writes first.
constexpr const char* kRolePassword = "BENCHROLE";
const std::string kOut = "/tmp/erp-report-bench-out";

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The run's filters, as erp-report's options set them below.
talmo::FiltrosRelatorio filters() {
    talmo::FiltrosRelatorio f;
    f.empresa = 0;
    // These dates must stay equal to --from, --to and --base in runErpReport; otherwise the two
    // sides select different rows and the ratios mean nothing.
    f.dataInicial = db::DateTime::fromDate(2026, 1, 1);
    f.dataFinal = db::DateTime::fromDate(2026, 12, 31);
    f.dataBase = f.hoje = db::DateTime::fromDate(2026, 6, 15);
    return f;
}

// Seconds to add to the real clock to reach noon of 15/06/2026: run at noon on 14/06/2026 it gives
// 86400, and after the target it is negative. Aiming at noon leaves twelve hours before the
// shifted clock reaches another day.
long long clockOffset() {
    const double noon = db::DateTime::fromDate(2026, 6, 15).days() + 0.5;
    return std::llround((noon - db::DateTime::now().days()) * 86400.0);
}

// ------------------------------------------------------------ raw side --

struct RawRows {
    // Same order as the cells of each row, so one index serves both.
    std::vector<std::string> names;
    std::vector<std::vector<sqlite3_value*>> rows;  // sqlite3_value_dup copies
    // The copies belong to this struct and do not depend on the connection, which rawSelection
    // closes before the writers read them. Pass it by reference: a copied struct would free the
    // same values again.
    ~RawRows() {
        for (auto& r : rows)
            for (auto* v : r) sqlite3_value_free(v);
    }
};

// A forked child changes its own copy only, so the count has to travel back in rawJob's Answer.
long long gRows = 0;  // rows of the last raw selection

// The selection statement on raw sqlite3; the rows are kept when asked.
double rawSelection(const std::string& path, RawRows* keep) {
    // Declared before the connection and alive until after its close, because openRaw registers
    // the functions with this object's address.
    db::sqlite::SessionState state;
    state.user = "TALMO";
    state.clockOffset = clockOffset();
    sqlite3* h = bench::openRaw(path, state, BENCH_BIN_DIR);
    // The table is temporary and belongs to this connection, so it has to be filled after openRaw
    // and before the statement runs.
    bench::execRaw(h, "INSERT INTO temp.\"TALMO.CLAUSULA_IN\" (CHAVE, CARACTER) VALUES (5,'A'),(5,'O'),(5,'D'),(5,'F')");
    const talmo::FiltrosRelatorio f = filters();
    // This query is never opened. It only supplies the final text and the parameter values, so
    // sqlText() is read after the before-open step has run.
    db::Query q;
    q.setSql(talmo::SqlRelatorio());
    talmo::PreencheParametrosRelatorio(q, f);
    talmo::qryRelatorioBeforeOpen(q, f);
    bench::RawCatalog catalog(h);
    const auto tr = db::sqlite::translate(q.sqlText(), catalog);
    // Opening the database and translating the statement are left out of the time; preparing,
    // binding, fetching and finalizing are in it.
    const auto t0 = Clock::now();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, tr.statements.at(0).c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(h));
        // Ends the child before it has written an answer, so the parent falls back to the failed
        // value.
        std::exit(3);
    }
    bench::bindRaw(st, tr, q);
    const int cols = sqlite3_column_count(st);
    if (keep)
        for (int c = 0; c < cols; ++c) keep->names.emplace_back(sqlite3_column_name(st, c));
    gRows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++gRows;
        std::vector<sqlite3_value*> row;
        for (int c = 0; c < cols; ++c) {
            // Read even when nothing is kept, so that the timed selection also touches every
            // column.
            sqlite3_value* v = sqlite3_column_value(st, c);
            // The column's value is valid only until the next step, hence the copy.
            if (keep) row.push_back(sqlite3_value_dup(v));
        }
        if (keep) keep->rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    const double secs = seconds(t0);
    sqlite3_close(h);
    return secs;
}

// NULL becomes an empty string, and a number comes back in SQLite's own text form. That conversion
// can change what the value holds, so callers check its type first.
std::string text(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return t ? reinterpret_cast<const char*>(t) : "";
}
// Searching backwards from position 0 can match only there, which makes this a prefix test:
// DATA_EMISSAO passes, a name with DATA_ further in does not.
bool isDate(const std::string& name) { return name.rfind("DATA_", 0) == 0; }
// "2026-05-01 00:00:00" as the report prints it.
std::string brazilianDate(const std::string& iso) {
    // The example gives 01/05/2026. Text shorter than ten characters is returned unchanged.
    return iso.size() >= 10 ? iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) : iso;
}
std::string money(double v) { return db::formatFloat("#,0.00;(#,0.00)", v); }

// The detail band's fields, left edge and width (mm from the margin), right-aligned or not.
struct Column {
    const char* field;
    double left, width;
    bool right;
};
// The fields must be spelled as the statement names its columns, since barePdf looks them up by
// name. The last column ends at 272.0 + 12.7 = 284.7 mm, or 291.05 mm with the margin, inside the
// 297 mm of landscape A4.
const Column kDetail[] = {
    {"CODIGO_EMPRESA", 0.0, 6.6, true},          {"ESPECIE", 7.1, 4.8, false},
    {"ESPECIE_COBRANCA", 10.3, 6.5, true},       {"DATA_EMISSAO", 20.1, 10.8, false},
    {"CONTA_CONTABIL", 31.8, 30.4, false},       {"CHAVE", 63.0, 11.9, true},
    {"NUMERO_TITULO", 75.7, 14.8, false},        {"DATA_VENCIMENTO", 91.3, 12.2, false},
    {"VALOR_TITULO", 108.7, 13.8, true},         {"VALOR_ABATIMENTO", 123.3, 14.0, true},
    {"VALOR_PENDENTE", 138.1, 12.2, true},       {"VALOR_DESCONTO_TITULO", 151.1, 11.9, true},
    {"VALOR_ACRESCIMO_TITULO", 163.8, 11.9, true}, {"VALOR_ATUALIZADO_TITULO", 176.5, 15.1, true},
    {"DATA_LIQUIDACAO", 192.6, 12.2, false},     {"DATA_MOVIMENTACAO", 205.6, 12.2, false},
    {"VALOR_BRUTO_LIQUIDACAO", 218.3, 13.5, true}, {"VALOR_DESCONTO_LIQUIDACAO", 232.6, 10.8, true},
    {"VALOR_ACRESCIMO_LIQUIDACAO", 244.2, 10.8, true}, {"VALOR_LIQUIDO_LIQUIDACAO", 255.9, 15.3, true},
    {"VALOR_ACUMULADO", 272.0, 12.7, true},
};

double barePdf(const RawRows& r) {
    // Runs parallel to kDetail: the position of each field in a row, or -1 when the statement has
    // no such column, which is then skipped. Looked up once, before the clock starts.
    std::vector<int> index;
    for (const Column& c : kDetail) {
        int i = -1;
        for (std::size_t k = 0; k < r.names.size(); ++k)
            if (r.names[k] == c.field) i = static_cast<int>(k);
        index.push_back(i);
    }
    const auto t0 = Clock::now();
    QPdfWriter writer(QString::fromStdString(kOut + "/bare.pdf"));
    // Set before the painter starts, with no margins, so that positions count from the paper's
    // corner and the margin is added by hand below.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    QPainter p(&writer);
    // s turns millimetres into device units: at 1200 dpi it is about 47.2. The other values are in
    // millimetres.
    const double s = writer.logicalDpiX() / 25.4, margin = 6.35, header = 52.4, line = 6.1;
    QFont body("Liberation Sans");
    body.setPointSizeF(6);
    p.setFont(body);
    // (210 - 12.7 - 52.4 - 5.6) / 6.1 = 22.8, cut down to 22 lines on a page.
    const int perPage = static_cast<int>((210 - 2 * margin - header - 5.6) / line);
    for (std::size_t row = 0; row < r.rows.size(); ++row) {
        const int l = static_cast<int>(row % static_cast<std::size_t>(perPage));
        // The painter has already opened the first page, so row 0 must not ask for one; row 22 is
        // the first that does.
        if (row && l == 0) writer.newPage();
        const double y = margin + header + l * line;
        for (std::size_t c = 0; c < std::size(kDetail); ++c) {
            if (index[c] < 0) continue;
            sqlite3_value* v = r.rows[row][static_cast<std::size_t>(index[c])];
            if (sqlite3_value_type(v) == SQLITE_NULL) continue;
            const std::string name = kDetail[c].field;
            // The column's name picks the form: DATA_ as a date, VALOR_ as money, anything else as
            // plain text.
            const std::string t = isDate(name) ? brazilianDate(text(v))
                                  : name.rfind("VALOR_", 0) == 0 ? money(sqlite3_value_double(v))
                                                                 : text(v);
            p.drawText(QRectF((margin + kDetail[c].left) * s, y * s, kDetail[c].width * s, line * s),
                       (kDetail[c].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextDontClip,
                       QString::fromStdString(t));
        }
    }
    // Ending the painter completes the file, so it has to come before the clock is read.
    p.end();
    return seconds(t0);
}

double bareXlsx(const RawRows& r) {
    const auto t0 = Clock::now();
    lxw_workbook_options options{};
    // In this mode each row is flushed when the next begins, so cells must be written row by row,
    // never back in an earlier row.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt((kOut + "/bare.xlsx").c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatório");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    for (std::size_t c = 0; c < r.names.size(); ++c) worksheet_write_string(ws, 0, lxw_col_t(c), r.names[c].c_str(), nullptr);
    for (std::size_t row = 0; row < r.rows.size(); ++row) {
        for (std::size_t c = 0; c < r.names.size(); ++c) {
            sqlite3_value* v = r.rows[row][c];
            // Row 0 holds the column names, so the data starts one row down.
            const auto rr = lxw_row_t(row + 1);
            const auto cc = lxw_col_t(c);
            switch (sqlite3_value_type(v)) {
            // A NULL leaves the cell unwritten.
            case SQLITE_NULL: break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: worksheet_write_number(ws, rr, cc, sqlite3_value_double(v), nullptr); break;
            default:
                if (isDate(r.names[c])) {
                    // The day count is stored as a number, and the format makes it show as a date.
                    // Text that does not parse is written as 0.
                    const auto d = db::DateTime::parseIso(text(v));
                    worksheet_write_number(ws, rr, cc, d ? d->days() : 0.0, date);
                } else {
                    worksheet_write_string(ws, rr, cc, text(v).c_str(), nullptr);
                }
            }
        }
    }
    // Closing assembles the file and frees the workbook, so it is part of the time.
    workbook_close(wb);
    return seconds(t0);
}

double bareCsv(const RawRows& r) {
    const auto t0 = Clock::now();
    std::FILE* f = std::fopen((kOut + "/bare.csv").c_str(), "wb");
    // Starts with the UTF-8 byte order mark, which tells a spreadsheet how to read the accents.
    std::string line = "\xEF\xBB\xBF";
    for (const auto& n : r.names) line += n + ";";
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
    for (const auto& row : r.rows) {
        line.clear();
        for (std::size_t c = 0; c < row.size(); ++c) {
            // A NULL writes nothing but still gets its separator, so the columns stay aligned: 7,
            // NULL, x becomes "7;;x;", with a separator after the last field too.
            if (sqlite3_value_type(row[c]) != SQLITE_NULL)
                line += isDate(r.names[c]) ? brazilianDate(text(row[c])) : text(row[c]);
            line += ';';
        }
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), f);
    }
    // Closing flushes what is still buffered, so it counts as writing.
    std::fclose(f);
    return seconds(t0);
}

struct Figure {
    double secs = 0;
    double mib = 0;
    long long rows = 0;  // raw selection only
};

// One raw job in a child of its own: its time and its own peak memory.
Figure rawJob(const std::string& job, const std::string& path) {
    // Plain numbers only, because inChild sends the result as raw bytes.
    struct Answer {
        double secs;
        long long rows;
    };
    const auto r = bench::inChild(
        [&] {
            // Braces evaluate from left to right, so gRows is read after the selection has set it.
            if (job == "selection") return Answer{rawSelection(path, nullptr), gRows};
            RawRows rows;
            rawSelection(path, &rows);
            double secs = 0;
            if (job == "pdf") {
                // QGuiApplication keeps references to argc and argv, so they must outlive it;
                // static storage ensures that.
                static int argc = 1;
                static char arg0[] = "erp_report_bench";
                static char* argv[] = {arg0, nullptr};
                // Has to be set before the application object is created, which reads it to choose
                // its platform; offscreen needs no display.
                setenv("QT_QPA_PLATFORM", "offscreen", 1);
                QGuiApplication app(argc, argv);
                secs = barePdf(rows);
            } else if (job == "xlsx") {
                secs = bareXlsx(rows);
            } else {
                secs = bareCsv(rows);
            }
            return Answer{secs, gRows};
        },
        Answer{-1, 0});
    Figure f;
    f.secs = r.value.secs;
    f.rows = r.value.rows;
    // Linux gives the peak in KiB, so 204800 becomes 200 MiB.
    f.mib = static_cast<double>(r.peakKb) / 1024.0;
    return f;
}

// ------------------------------------------------------ erp-report side --

// The stages erp-report reports with --stats ("etapa NAME SECS s MIB MiB").
std::map<std::string, Figure> runErpReport(const std::string& path, const std::string& output,
                                           const std::string& file, int* status) {
    // The variables set in front of the command reach that process alone. Error output is merged
    // into the pipe, so messages and stage lines are read by the same loop.
    const std::string cmd = "ERPDB_CLOCK_OFFSET=" + std::to_string(clockOffset()) + " TALMO_CONFIG=" + kOut +
                            "/conexao.ini " + BENCH_BIN_DIR + "/erp-report --database " + path +
                            " --company 0 --from 01/01/2026 --to 31/12/2026 --base 15/06/2026 --quiet --stats --" +
                            output + " " + file + " 2>&1";
    std::map<std::string, Figure> stages;
    FILE* p = ::popen(cmd.c_str(), "r");
    char line[512];
    // When the pipe could not be opened the loop is skipped, the map stays empty and the status
    // becomes -1.
    while (p && std::fgets(line, sizeof line, p)) {
        char name[64] = {};
        Figure f;
        // "etapa layout 1.25 s 80.5 MiB" is stored under "layout" as 1.25 and 80.5. The width of
        // 63 leaves room for the terminator in name.
        if (std::sscanf(line, "etapa %63s %lf s %lf MiB", name, &f.secs, &f.mib) == 3)
            stages[name] = f;
        else
            std::fprintf(stderr, "erp-report: %s", line);
    }
    // pclose waits for the program and returns its wait status. A program ended by a signal, or a
    // failed call, gives -1 below instead of an exit code.
    const int rc = p ? ::pclose(p) : -1;
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return stages;
}

void print(long long titles, const char* output, const char* stage, const Figure& ours, const Figure* raw) {
    std::printf("%-8lld %-6s %-10s %9.2f %9.1f", titles, output, stage, ours.secs, ours.mib);
    // Stages without a raw counterpart pass null and leave the last three columns blank.
    if (raw)
        std::printf(" %9.2f %9.1f %7.2f", raw->secs, raw->mib, raw->secs > 0 ? ours.secs / raw->secs : 0.0);
    std::printf("\n");
    // Shows each row as soon as it is known, even when the output goes to a file or pipe.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000};
    fs::create_directories(kOut);
    // Set before the first fork, so that the children inherit it.
    db::formatSettings() = db::FormatSettings{',', '.', "dd/mm/yyyy"};
    // erp-report finds this file through TALMO_CONFIG. Its password must match the one the
    // database was created with, and a database left by an earlier run keeps its old one: after
    // changing kRolePassword, delete those in /tmp.
    talmo::gravarConfiguracao({"", "TALMO", "x", kRolePassword}, kOut + "/conexao.ini");

    std::printf("%-8s %-6s %-10s %9s %9s %9s %9s %7s\n", "titles", "output", "stage", "seconds", "peak MiB",
                "raw s", "raw MiB", "x raw");
    for (long long n : sizes) {
        const std::string path = "/tmp/erp-report-bench-" + std::to_string(n) + ".db";
        bench::ensureDatabase(path, n, kRolePassword);
        // Measured once for each size and shown beside the selection of all three outputs.
        const Figure rawSelect = rawJob("selection", path);
        std::printf("%-8lld (%lld rows selected)\n", n, rawSelect.rows);
        for (const char* output : {"pdf", "xlsx", "csv"}) {
            int status = 0;
            const std::string file = kOut + "/report." + output;
            const auto stages = runErpReport(path, output, file, &status);
            if (status != 0) std::fprintf(stderr, "erp-report ended with status %d\n", status);
            const Figure rawWrite = rawJob(output, path);
            // A stage the program did not report gives zeros instead of an exception, so the table
            // is still printed after a failed run.
            auto at = [&](const char* s) { return stages.count(s) ? stages.at(s) : Figure{}; };
            print(n, output, "selection", at("selection"), &rawSelect);
            if (std::string(output) == "pdf") {
                // Layout is the counting pass; the writing pass lays out again and draws.
                print(n, output, "layout", at("layout"), nullptr);
                // The bare PDF writer places and draws in a single pass, so it is compared with
                // the sum: 2 s of layout and 3 s of writing count as 5 s. The memory is the
                // writing stage's figure, since peaks do not add up.
                const Figure both{at("layout").secs + at("pdf").secs, at("pdf").mib};
                print(n, output, "writing", at("pdf"), nullptr);
                print(n, output, "lay+write", both, &rawWrite);
            } else {
                // For these two formats the writing stage carries the output's own name.
                print(n, output, "writing", at(output), &rawWrite);
            }
            fs::remove(file);
        }
    }
    return 0;
}

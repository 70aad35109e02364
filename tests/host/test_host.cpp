// erp-host on a machine without a display: its options are read before any
// window system starts, so --help and option errors work, and the missing
// display is reported in one line (not Qt's platform-plugin failure). Its
// first run, as a person on a server without a display makes it: the demo
// database around today and the settings file, then the README's erp-report
// examples on them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "judges/Judges.h"

namespace {

struct HostRun {
    int exitCode = -1;
    QString out, err;
};

// A program of the build, with no display and the settings file `config`.
HostRun runProgram(const QString& program, const QStringList& args, const QString& config = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    if (!config.isEmpty()) env.insert("TALMO_CONFIG", config);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("ERP_BIN_DIR") + "/" + program, args);
    HostRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

HostRun runHost(const QStringList& args) { return runProgram("erp-host", args); }

TEST(HostWithoutADisplay, HelpPrintsTheUsage) {
    const HostRun r = runHost({"--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* option : {"Usage:", "--database", "--language", "--open", "--screenshot"})
        EXPECT_TRUE(r.out.contains(option)) << option << "\n" << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST(HostWithoutADisplay, SaysSoInOneLineAndTouchesNothing) {
    QTemporaryDir dir;
    const QString db = dir.filePath("demo.db");
    const HostRun r = runHost({"--database", db, "--titles", "20"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("erp-host: no display")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(db)) << "no demo database is created for a host that cannot start";
}

TEST(HostWithoutADisplay, AnUnknownOptionIsNamed) {
    const HostRun r = runHost({"--titels", "20"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.trimmed(), "erp-host: Unknown option 'titels'.") << r.err.toStdString();
}

// ------------------------------------------------------------- first run --

// The settings file's lines by name.
std::map<QString, QString> settings(const QString& file) {
    std::map<QString, QString> out;
    for (const QString& line : QString::fromStdString(judges::bytes(file)).split('\n')) {
        const auto eq = line.indexOf('=');
        if (eq > 0 && !line.startsWith(';')) out[line.left(eq)] = line.mid(eq + 1);
    }
    return out;
}

int mode(const QString& file) {
    struct stat st {};
    return ::stat(file.toLocal8Bit().constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// One number the stand-in server answers.
QString answer(const QString& db, const QString& sql) {
    const HostRun r = runProgram("erpdb", {"sql", db, sql});
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    return r.exitCode == 0 && lines.size() == 3 ? lines[2] : "<" + r.err + ">";
}

QString brazilian(const QDate& d) { return d.toString("dd/MM/yyyy"); }

TEST(HostFirstRun, APreparedDatabaseIsBuiltAroundTodayWithItsOwnSecrets) {
    QTemporaryDir dir;
    const QString db = dir.filePath("demo.db"), config = dir.filePath("conexao.ini");
    const HostRun r = runProgram("erp-host", {"--prepare", "--database", db, "--titles", "3000"}, config);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(db) && r.out.contains(config)) << r.out.toStdString();

    // The settings: the owner's alone, the database's name, fresh secrets.
    EXPECT_EQ(mode(config), 0600);
    const auto s = settings(config);
    EXPECT_EQ(s.at("SERVER NAME"), db);
    EXPECT_EQ(s.at("USER NAME"), "TALMO");
    EXPECT_GE(s.at("PASSWORD").size(), 16);
    EXPECT_GE(s.at("ROLE PASSWORD").size(), 16);

    // Titles emitted this month, due before and after today.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString month = QDate::currentDate().toString("yyyy-MM");
    EXPECT_GT(answer(db, "select count(*) N from talmo_fin.titulo_receber where to_char(data_emissao, 'YYYY-MM') = '" +
                             month + "'").toInt(), 0);
    EXPECT_GT(answer(db, "select count(*) N from talmo_fin.titulo_receber where data_vencimento < to_date('" + today +
                             "', 'YYYY-MM-DD')").toInt(), 0);
    EXPECT_GT(answer(db, "select count(*) N from talmo_fin.titulo_receber where data_vencimento > to_date('" + today +
                             "', 'YYYY-MM-DD')").toInt(), 0);

    // A second run changes nothing: the database and its secrets stay.
    const std::string before = judges::bytes(config);
    const HostRun again = runProgram("erp-host", {"--prepare", "--database", db}, config);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(judges::bytes(config), before);

    // Another database gets secrets of its own.
    QTemporaryDir other;
    const QString otherConfig = other.filePath("conexao.ini");
    ASSERT_EQ(runProgram("erp-host", {"--prepare", "--database", other.filePath("demo.db"), "--titles", "10"}, otherConfig)
                  .exitCode, 0);
    EXPECT_NE(settings(otherConfig).at("ROLE PASSWORD"), s.at("ROLE PASSWORD"));
    EXPECT_NE(settings(otherConfig).at("PASSWORD"), s.at("PASSWORD"));
}

// A database made elsewhere (erpdb create, with a role password nobody knows)
// is adopted: settings written and the role password re-keyed to match, so
// the report runs on it.
TEST(HostFirstRun, AnExistingDatabaseIsAdoptedAndReKeyed) {
    QTemporaryDir dir;
    const QString db = dir.filePath("erp.db"), config = dir.filePath("conexao.ini");
    ASSERT_EQ(runProgram("erpdb", {"create", db, "--titles", "300"}).exitCode, 0);
    const HostRun refused = runProgram("erp-report", {"--database", db, "--from", "01/01/2000", "--to", "31/12/2099",
                                                      "--base", brazilian(QDate::currentDate()), "--quiet", "--csv",
                                                      dir.filePath("x.csv")},
                                       config);
    EXPECT_EQ(refused.exitCode, 1) << "no settings yet";
    ASSERT_EQ(runProgram("erp-host", {"--prepare", "--database", db}, config).exitCode, 0);
    EXPECT_EQ(mode(config), 0600);
    const HostRun report = runProgram("erp-report", {"--database", db, "--from", "01/01/2000", "--to", "31/12/2099",
                                                     "--base", brazilian(QDate::currentDate()), "--quiet", "--csv",
                                                     dir.filePath("x.csv")},
                                      config);
    EXPECT_EQ(report.exitCode, 0) << report.err.toStdString();
    EXPECT_GT(judges::bytes(dir.filePath("x.csv")).size(), 500u);
}

// The README's examples, with this year's dates, on a database prepared from
// an empty folder without a display: each one writes rows.
TEST(HostFirstRun, TheReadmeExamplesWriteRows) {
    QTemporaryDir dir;
    const QString db = dir.filePath("demo.db"), config = dir.filePath("conexao.ini");
    ASSERT_EQ(runProgram("erp-host", {"--prepare", "--database", db, "--titles", "3000"}, config).exitCode, 0);
    const QDate today = QDate::currentDate();
    const QDate monthStart(today.year(), today.month(), 1);
    // The overdue titles of "the year" are those of the last twelve months: in
    // the first days of January the calendar year has none yet.
    const QString yearStart = brazilian(today.addYears(-1).addDays(1)), yearEnd = brazilian(today);

    // Month-end PDF, every company, with the customer summary.
    const HostRun pdf = runProgram("erp-report", {"--database", db, "--company", "0", "--from", brazilian(monthStart),
                                                  "--to", brazilian(monthStart.addMonths(1).addDays(-1)), "--base",
                                                  brazilian(today), "--summary", "--pdf", dir.filePath("mes.pdf")},
                                   config);
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    const QString text = judges::pdfText(dir.filePath("mes.pdf"));
    // The header and footer print four dates of the month; every row prints more.
    EXPECT_GT(text.count(today.toString("/MM/yyyy")), 8) << text.toStdString();
    EXPECT_TRUE(text.contains("Resumo Total por Cliente"));

    // The overdue titles, as a spreadsheet and as CSV.
    const HostRun overdue = runProgram("erp-report", {"--database", db, "--from", yearStart, "--to", yearEnd, "--base",
                                                      brazilian(today), "--situations", "overdue", "--xlsx",
                                                      dir.filePath("vencidos.xlsx"), "--csv", dir.filePath("vencidos.csv")},
                                       config);
    ASSERT_EQ(overdue.exitCode, 0) << overdue.err.toStdString();
    const auto sheets = judges::readXlsx(dir.filePath("vencidos.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_GT(sheets[0].maxRow, 1);
    EXPECT_EQ(QString::fromStdString(judges::bytes(dir.filePath("vencidos.csv"))).count("\r\n"), sheets[0].maxRow);

    // The weekday job, from its filters file.
    judges::writeBytes(dir.filePath("vencidos.json"), "{\"company\": 0, \"from\": \"" + yearStart.toStdString() +
                                                          "\", \"to\": \"" + yearEnd.toStdString() +
                                                          "\", \"situations\": [\"overdue\"]}");
    const HostRun cron = runProgram("erp-report", {"--database", db, "--filters", dir.filePath("vencidos.json"), "--base",
                                                   brazilian(today), "--xlsx", dir.filePath("cron.xlsx")},
                                    config);
    ASSERT_EQ(cron.exitCode, 0) << cron.err.toStdString();
    EXPECT_TRUE(cron.out.isEmpty() && cron.err.isEmpty()) << "silent off a terminal";
    const auto cronSheets = judges::readXlsx(dir.filePath("cron.xlsx"));
    ASSERT_EQ(cronSheets.size(), 1u);
    EXPECT_GT(cronSheets[0].maxRow, 1);
}

}  // namespace

// erp-host on a machine without a display: its options are read before any
// window system starts, so --help and option errors work, and the missing
// display is reported in one line (not Qt's platform-plugin failure).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct HostRun {
    int exitCode = -1;
    QString out, err;
};

HostRun runHost(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("ERP_BIN_DIR") + "/erp-host", args);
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

}  // namespace

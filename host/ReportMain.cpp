// erp-report: the receivables report from the command line. It runs the
// report window's own code with no display, on the ERP database and settings
// of erp-host, and writes the printed report as PDF and the selection's rows
// as a spreadsheet and as CSV. See ReportRun.h for what a run does and the
// exit statuses.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>

#include "ReportOptions.h"
#include "ReportRun.h"

namespace {

// Qt's own notes (fonts, the offscreen platform's limits) mean nothing to the
// person reading a scheduled run's mail; its critical errors still go out.
void qtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "erp-report: %s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    host::ReportOptions options;
    try {
        options = host::parseReportOptions(args);
    } catch (const host::UsageError& e) {
        std::fprintf(stderr, "erp-report: %s\n%s", e.what(), host::reportUsage());
        return host::kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erp-report: %s\n%s", e.what(), host::reportUsage());
        return host::kExitUsage;
    }
    if (options.help) {
        std::fputs(host::reportHelp(), stdout);
        return host::kExitOk;
    }
    // Widgets exist, nobody sees them: never a display, whatever the session has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(qtMessages);
    QApplication app(argc, argv);
    QApplication::setApplicationName("erp-report");
    return host::runReport(options);
}

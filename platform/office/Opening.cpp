#include "office/Opening.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace office {

namespace {

std::optional<Started> startDetached(const QString& program, const QStringList& arguments) {
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, QString(), &pid)) return std::nullopt;
    Started s;
    s.program = program.toStdString();
    for (const QString& a : arguments) s.arguments.push_back(a.toStdString());
    s.pid = pid;
    return s;
}

QString absolute(const std::string& path) { return QFileInfo(QString::fromStdString(path)).absoluteFilePath(); }

}  // namespace

std::optional<Started> openWithDesktop(const std::string& path) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // What the desktop's own file managers do; it does not depend on the
    // window system, so a program without a display opens files the same way.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return std::nullopt;
    return startDetached(opener, {absolute(path)});
#else
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(absolute(path)))) return std::nullopt;
    Started s;
    s.program = "desktop";
    s.arguments = {absolute(path).toStdString()};
    return s;
#endif
}

std::optional<std::string> findOfficeSuite() {
    QStringList extra;
#ifdef Q_OS_WIN
    for (const char* env : {"ProgramFiles", "ProgramFiles(x86)"}) {
        const QString base = qEnvironmentVariable(env);
        if (!base.isEmpty()) extra << base + QStringLiteral("/LibreOffice/program") << base + QStringLiteral("/OpenOffice 4/program");
    }
#endif
    for (const char* name : {"soffice", "libreoffice"}) {
        QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (found.isEmpty() && !extra.isEmpty()) found = QStandardPaths::findExecutable(QString::fromLatin1(name), extra);
        if (!found.isEmpty()) return found.toStdString();
    }
    return std::nullopt;
}

std::optional<Started> openWithOfficeSuite(const std::string& program, const std::string& path) {
    return startDetached(QString::fromStdString(program), {QString::fromStdString(documentUrl(path))});
}

std::string documentUrl(const std::string& path) {
    // Windows paths use "\"; elsewhere it is an ordinary character of a name.
    const QString p = QDir::fromNativeSeparators(QString::fromStdString(path));
    return QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()).toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace office

#pragma once
// Judges of the files the library writes, none of them ours: python3-openpyxl
// for .xlsx, pdfinfo and pdftotext for PDF, the bytes themselves for text.
// Plus two ways to make writing fail for real: a file size limit (a full
// disk) and a folder the test cannot write.
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace judges {

// Runs a program to its end; its standard output, or "<program failed: ...>".
inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Cell {
    std::string type;  // "number", "date" (yyyy-mm-dd hh:mm:ss), "text", "bool"
    std::string value;
    std::string format;  // the number format the reader sees
};
struct Sheet {
    std::string name;
    int maxRow = 0, maxColumn = 0;
    std::map<std::string, Cell> cells;     // by address ("A1")
    std::map<std::string, double> widths;  // columns given a width ("A")
    bool has(const std::string& address) const { return cells.count(address) > 0; }
    const Cell& at(const std::string& address) const {
        static const Cell none{"empty", "", ""};
        auto it = cells.find(address);
        return it == cells.end() ? none : it->second;
    }
};

// The sheets of an .xlsx file as openpyxl reads them; empty when it cannot.
inline std::vector<Sheet> readXlsx(const QString& file, std::string* error = nullptr) {
    const QString script = qEnvironmentVariable("ERP_SOURCE_DIR") + QStringLiteral("/tests/judges/xlsx_dump.py");
    // The system's interpreter, where the package manager put openpyxl (a
    // python3 earlier on PATH may be another installation without it).
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                            : QStringLiteral("python3");
    const QString out = run(python, {script, file});
    const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8());
    std::vector<Sheet> sheets;
    if (!doc.isArray()) {
        if (error) *error = out.toStdString();
        return sheets;
    }
    for (const auto& v : doc.array()) {
        const QJsonObject o = v.toObject();
        Sheet s;
        s.name = o["name"].toString().toStdString();
        s.maxRow = o["maxRow"].toInt();
        s.maxColumn = o["maxColumn"].toInt();
        const QJsonObject cells = o["cells"].toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QJsonArray c = it.value().toArray();
            s.cells[it.key().toStdString()] = {c[0].toString().toStdString(), c[1].toString().toStdString(),
                                               c[2].toString().toStdString()};
        }
        const QJsonObject widths = o["widths"].toObject();
        for (auto it = widths.begin(); it != widths.end(); ++it) s.widths[it.key().toStdString()] = it.value().toDouble();
        sheets.push_back(std::move(s));
    }
    return sheets;
}

inline int pdfPages(const QString& file) {
    for (const QString& line : run(QStringLiteral("pdfinfo"), {file}).split('\n'))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}
inline QString pdfText(const QString& file) { return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}); }

inline std::string bytes(const QString& file) {
    std::ifstream in(file.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void writeBytes(const QString& file, const std::string& data) {
    std::ofstream out(file.toStdString(), std::ios::binary | std::ios::trunc);
    out << data;
}

// The names in a folder (hidden ones included), to see that nothing was left behind.
inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Files of this process may grow to `bytes` at most while it lives: writing
// beyond fails as on a full disk (EFBIG instead of the signal).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit l = previous_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

// While it lives, this thread's file access is checked as an ordinary user's
// ("nobody" when the tests run as root, who may write anywhere), so that a
// folder without write permission is one.
class OrdinaryUser {
public:
    OrdinaryUser() : root_(geteuid() == 0) {
        if (root_) setfsuid(65534), setfsgid(65534);
    }
    ~OrdinaryUser() {
        if (root_) setfsuid(0), setfsgid(0);
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

private:
    bool root_;
};

}  // namespace judges

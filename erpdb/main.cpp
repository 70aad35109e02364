// erpdb: create a demo ERP database, or run one statement on it.
//
//   erpdb create PATH|odbc:CONNECTION [--titles N] [--seed S] [--date dd/mm/yyyy]
//   erpdb sql PATH|odbc:CONNECTION STATEMENT [--param NAME=TYPE:VALUE ...] [--json]
//             [--user NAME] [--company N] [--clock-offset SECONDS]
//
// `sql` runs on a database file of the embedded engine, or on a server
// through ODBC (odbc:<connection string> or odbc:<DSN>) with the user name
// and password of the library's settings file, never from the command line.
// `create odbc:...` builds the PostgreSQL edition of the ERP database on such
// a server (erpdb/pg/PgCreate.h), with the same rows as a database file.
//
// Exit status: 0 done, 1 the server or the file system refused, 2 bad usage.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "db/Database.h"
#include "db/Error.h"
#include "db/Format.h"
#include "db/Query.h"
#include "db/SqlLexer.h"
#include "erpdb/Create.h"
#include "erpdb/Days.h"
#include "erpdb/pg/PgCreate.h"
#include "plugin/session/Configuracao.h"

namespace {

// Goes to standard output for --help or an empty command line, and to standard error after a
// UsageError, so redirected results do not receive it.
constexpr const char* kUsage =
    "usage: erpdb create PATH|odbc:CONNECTION [--titles N] [--seed S] [--date dd/mm/yyyy]\n"
    "       erpdb sql PATH|odbc:CONNECTION STATEMENT [--param NAME=TYPE:VALUE ...] [--json]\n"
    "                 [--user NAME] [--company N] [--clock-offset SECONDS]\n"
    "TYPE is int, float, date (dd/mm/yyyy[ hh:nn:ss]) or text; NAME=null binds a null.\n"
    "odbc:CONNECTION is an ODBC connection string or DSN name; the user name and password\n"
    "come from the settings file ($TALMO_CONFIG, else ~/.config/talmo/conexao.ini).\n"
    "The role password of TALMO_USER comes from the environment variable ERPDB_ROLE_PASSWORD\n"
    "(for a server, else from the settings file's ROLE PASSWORD).\n";

// Marks a mistake in the command line. main catches it ahead of std::exception, its indirect base,
// and so gives it status 2 and the usage text instead of status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Accepts the text only if std::stoll consumes it to the end: "12x" stops with used = 2 against a
// size of 3 and is refused. Leading blanks and a sign pass, as std::stoll takes them; a number too
// large for long long ends in the same UsageError.
std::int64_t parseInteger(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(text, &used);
    } catch (...) {
        used = 0;
    }
    // The empty text needs its own test: there used and size are both 0 and would count as a full
    // match.
    if (used != text.size() || text.empty()) throw UsageError(what + ": not a whole number: " + text);
    return v;
}

// NAME=int:5, NAME=float:1.5, NAME=date:31/12/2026, NAME=text:abc, NAME=null
std::pair<std::string, db::Value> parseParam(const std::string& text) {
    // Splits at the first '=', so the value may hold more of them: A=text:x=y binds "x=y" to A.
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("--param " + text + ": expected NAME=TYPE:VALUE");
    std::string name = text.substr(0, eq);
    // The name may be written as it stands in the statement: :ID=int:5 and ID=int:5 both bind ID.
    if (name[0] == ':') name.erase(0, 1);
    const std::string rest = text.substr(eq + 1);
    // Only the bare word is a null; NAME=text:null binds the four letters.
    if (rest == "null") return {name, db::Value()};
    // Only the first colon separates the type, so date:31/12/2026 10:30:00 keeps the colons of its
    // time.
    const auto colon = rest.find(':');
    if (colon == std::string::npos) throw UsageError("--param " + name + ": expected TYPE:VALUE or null");
    const std::string type = rest.substr(0, colon), value = rest.substr(colon + 1);
    if (type == "int") return {name, db::Value(parseInteger(value, "--param " + name))};
    if (type == "float") {
        std::size_t used = 0;
        double d = 0;
        try {
            d = std::stod(value, &used);
        } catch (...) {
            used = 0;
        }
        // As with whole numbers, a tail such as the x of "1.5x" is refused, and a failed or
        // overflowing conversion arrives here with used = 0.
        if (value.empty() || used != value.size()) throw UsageError("--param " + name + ": not a number: " + value);
        return {name, db::Value(d)};
    }
    if (type == "date") {
        auto d = db::DateTime::parseBrazilian(value);
        if (!d) throw UsageError("--param " + name + ": not a date (dd/mm/yyyy): " + value);
        return {name, db::Value(*d)};
    }
    if (type == "text") return {name, db::Value(value)};
    throw UsageError("--param " + name + ": unknown type " + type + " (int, float, date, text)");
}

// Formats one cell of the tab-separated output. A null comes out as nothing, just like an empty
// text; --json tells the two apart. Integers, booleans and texts share the path through asText at
// the end.
std::string plainText(const db::Value& v) {
    switch (v.kind()) {
    case db::ValueKind::Null: return {};
    case db::ValueKind::Float: {
        char buf[64];
        // Fifteen significant digits hide the binary tail of a double: 6830.7700000000004 prints
        // as 6830.77.
        std::snprintf(buf, sizeof buf, "%.15g", v.asFloat());
        return buf;
    }
    case db::ValueKind::DateTime: return v.asDateTime().toBrazilian();
    case db::ValueKind::Blob: return "<blob " + std::to_string(v.asBlob().size()) + " bytes>";
    default: break;
    }
    std::string out;
    for (char c : v.asText()) {
        // A raw tab or line break would shift the columns or split the row. The backslash is
        // doubled as well, so a backslash and a t in the data do not read as an escaped tab.
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    // Unsigned, because where char is signed the bytes of accented UTF-8 letters are negative and
    // would pass the c < 0x20 test below. As it is, they are copied unchanged.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Turns each three bytes into four characters of six bits, so a blob fits in a JSON string: 77,
// 97, 110 gives "TWFu". A remainder of one or two bytes is padded with '=' to a full group of
// four.
std::string base64(const db::Blob& b) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 is unsigned and would wrap around for a blob of
    // fewer than two bytes.
    for (; i + 2 < b.size(); i += 3) {
        const unsigned v = b[i] << 16 | b[i + 1] << 8 | b[i + 2];
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
    }
    // One byte left fills two characters, the second with four zero bits: 77 gives "TQ==". Two
    // bytes left fill three: 77, 97 gives "TWE=".
    if (i + 1 == b.size()) {
        const unsigned v = b[i] << 16;
        out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == b.size()) {
        const unsigned v = b[i] << 16 | b[i + 1] << 8;
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
    }
    return out;
}

// Numbers, booleans and null are written bare; dates, blobs and texts all become strings, so a
// reader needs the type in the "columns" list to tell them apart.
std::string jsonValue(const db::Value& v) {
    switch (v.kind()) {
    case db::ValueKind::Null: return "null";
    case db::ValueKind::Integer: return std::to_string(v.asInteger());
    case db::ValueKind::Float: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v.asFloat());
        return buf;
    }
    case db::ValueKind::Boolean: return v.asBoolean() ? "true" : "false";
    case db::ValueKind::DateTime: {
        const db::DateTime d = v.asDateTime();
        if (!d.hasTime()) return jsonString(d.toIsoDate());
        std::string iso = d.toIso();
        // Index 10 is the character right after a ten-character date such as 2026-12-31, where ISO
        // 8601 puts a T before the time.
        iso[10] = 'T';
        return jsonString(iso);
    }
    case db::ValueKind::Blob: return jsonString(base64(v.asBlob()));
    case db::ValueKind::Text: return jsonString(v.asText());
    }
    return "null";
}

// The prefix counts in upper or lower case, and anything else is a file path. A file whose own
// name begins with odbc: can still be reached as ./odbc:name.
bool isOdbc(const std::string& database) {
    return database.size() >= 5 && db::sql::upperAscii(database.substr(0, 5)) == "ODBC:";
}

// Decides in runSql between open and execSQL by the first token that matters. Blanks, comments and
// opening parentheses are skipped, so "(SELECT 1)" counts as a query; a statement with no such
// token does not.
bool returnsRows(const std::string& sql) {
    for (const auto& tok : db::sql::tokenize(sql)) {
        if (tok.isTrivia() || tok.isOp("(")) continue;
        return tok.isKeyword("SELECT") || tok.isKeyword("WITH");
    }
    return false;
}

// Reads the whole command line before it touches a file or a server, so a UsageError leaves both
// as they were. Options may stand before or after PATH.
int runCreate(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("create: no PATH given");
    erpdb::CreateOptions opt;
    const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    // A day number counted from 1970-01-01, taken from the UTC clock, so around midnight it can
    // differ from the local date. --date replaces it.
    opt.data.today = now.time_since_epoch().count();
    std::string path;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        // Steps k onto the value, so the loop does not read it again as an argument. The value is
        // taken whatever it looks like, which lets --seed -5 work.
        auto value = [&]() -> const std::string& {
            if (k + 1 >= args.size()) throw UsageError(a + ": a value is missing");
            return args[++k];
        };
        if (a == "--titles") {
            opt.data.titles = parseInteger(value(), "--titles");
            if (opt.data.titles < 0) throw UsageError("--titles: cannot be negative");
        } else if (a == "--seed") {
            // A negative seed wraps modulo 2^64: -1 becomes 18446744073709551615.
            opt.data.seed = static_cast<std::uint64_t>(parseInteger(value(), "--seed"));
        } else if (a == "--date") {
            const std::string& v = value();
            auto d = db::DateTime::parseBrazilian(v);
            if (!d) throw UsageError("--date: not a date (dd/mm/yyyy): " + v);
            const auto c = d->civil();
            opt.data.today = erpdb::days::fromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day));
        } else if (a.rfind("--", 0) == 0) {
            // This test must follow the known options, since it matches any argument that starts
            // with two dashes.
            throw UsageError("create: unknown option " + a);
        } else if (path.empty()) {
            path = a;
        } else {
            throw UsageError("create: more than one PATH");
        }
    }
    if (path.empty()) throw UsageError("create: no PATH given");
    if (const char* pw = std::getenv("ERPDB_ROLE_PASSWORD")) opt.rolePassword = pw;
    // On a terminal, the titles written so far on one line; then what comes
    // after them (indexes, or the copy to the server).
    const bool server = isOdbc(path);
    // Without a terminal no callback is set, so a log file does not fill up with carriage returns.
    if (isatty(STDERR_FILENO)) {
        // last starts at -1 so that a first report of 0 is still shown; later reports that repeat
        // a number are dropped.
        opt.data.progress = [total = opt.data.titles, server, last = std::int64_t{-1}](std::int64_t done) mutable {
            if (done == last) return;
            last = done;
            std::fprintf(stderr, "\rerpdb: %lld of %lld titles", static_cast<long long>(done), static_cast<long long>(total));
            if (done >= total) std::fprintf(stderr, server ? "; copying to the server\n" : "; indexing\n");
            std::fflush(stderr);
        };
    }
    const auto t0 = std::chrono::steady_clock::now();
    erpdb::GeneratorCounts counts;
    if (server) {
        const std::string settings = talmo::caminhoConfiguracao();
        if (!std::filesystem::exists(settings)) {
            std::cerr << "erpdb: " << settings << ": no settings file; the user name and password of "
                      << "an ODBC server come from it (TALMO_CONFIG names another)\n";
            return 1;
        }
        const talmo::ConfiguracaoConexao cfg = talmo::lerConfiguracao();
        // A variable that is set but empty still wins over the settings file; createOnServer then
        // makes up a random password.
        if (!std::getenv("ERPDB_ROLE_PASSWORD")) opt.rolePassword = cfg.rolePassword;
        counts = erpdb::pg::createOnServer({path, cfg.userName, cfg.password}, opt);
    } else {
        counts = erpdb::createDatabase(path, opt);
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cout << path << ": " << counts.titles << " titles, " << counts.receipts << " settlements, "
              << counts.customers << " customers, " << counts.borderos << " borderos, " << counts.instructions
              << " instructions (" << secs << " s)\n";
    return 0;
}

int runSql(const std::vector<std::string>& args) {
    std::string path, statement, user = "ERPDB";
    // Tells an explicit --user from the default name, so that only the explicit one is refused for
    // a server.
    bool json = false, userGiven = false;
    std::vector<std::pair<std::string, db::Value>> params;
    // Kept as text so that empty means "not given" while 0 remains a usable value.
    std::string company, clockOffset;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        auto value = [&]() -> const std::string& {
            if (k + 1 >= args.size()) throw UsageError(a + ": a value is missing");
            return args[++k];
        };
        if (a == "--param") params.push_back(parseParam(value()));
        else if (a == "--json") json = true;
        else if (a == "--user") {
            user = value();
            userGiven = true;
        }
        else if (a == "--company") company = std::to_string(parseInteger(value(), "--company"));
        else if (a == "--clock-offset") clockOffset = std::to_string(parseInteger(value(), "--clock-offset"));
        else if (a.rfind("--", 0) == 0) throw UsageError("sql: unknown option " + a);
        else if (path.empty()) path = a;
        else if (statement.empty()) statement = a;
        else throw UsageError("sql: more than one STATEMENT (quote it)");
    }
    if (path.empty()) throw UsageError("sql: no PATH given");
    if (statement.empty()) throw UsageError("sql: no STATEMENT given");
    std::vector<std::string> lines = {"SERVER NAME=" + path};
    if (isOdbc(path)) {
        if (userGiven) throw UsageError("--user: a server's user name comes from the settings file");
        if (!clockOffset.empty()) throw UsageError("--clock-offset: only for a database file");
        const std::string settings = talmo::caminhoConfiguracao();
        if (!std::filesystem::exists(settings)) {
            std::cerr << "erpdb: " << settings << ": no settings file; the user name and password of "
                      << "an ODBC server come from it (TALMO_CONFIG names another)\n";
            return 1;
        }
        const talmo::ConfiguracaoConexao cfg = talmo::lerConfiguracao();
        lines.push_back("USER NAME=" + cfg.userName);
        lines.push_back("PASSWORD=" + cfg.password);
    } else {
        // Stops a mistyped path or a folder here, before the engine is asked to open it.
        if (!std::filesystem::is_regular_file(path)) {
            std::cerr << "erpdb: " << path << ": no such database\n";
            return 1;
        }
        lines.push_back("USER NAME=" + user);
        if (!clockOffset.empty()) lines.push_back("CLOCK OFFSET=" + clockOffset);
    }

    // The queries below find this object by the name "erpdb". It is declared before them and so
    // outlives them.
    db::Database database;
    database.setDatabaseName("erpdb");
    database.driverName = "ORACLE";
    database.setParams(lines);

    // Runs ahead of the statement, on the same named database, so the company is already set when
    // the statement executes.
    if (!company.empty()) {
        db::Query set;
        set.databaseName = "erpdb";
        set.setSqlText("BEGIN TALMO.PKG_TALMO.SET_EMPRESA(:EMPRESA); END;");
        set.paramByName("EMPRESA").setAsInteger(std::stoll(company));
        set.execSQL();
    }

    db::Query q;
    q.databaseName = "erpdb";
    q.setSqlText(statement);
    for (auto& [name, v] : params) {
        // Looked up before the statement runs, so a misspelled name ends in a UsageError and the
        // statement is not executed.
        db::Param* p = q.findParam(name);
        if (!p) throw UsageError("--param " + name + ": the statement has no such parameter");
        p->setValue(v);
    }
    if (!returnsRows(statement)) {
        q.execSQL();
        if (json) std::cout << "{\"rowsAffected\":" << q.rowsAffected() << "}\n";
        else std::cout << q.rowsAffected() << " row(s) affected\n";
        return 0;
    }
    q.open();
    const int n = q.fieldCount();
    if (json) {
        std::cout << "{\"columns\":[";
        for (int c = 0; c < n; ++c)
            std::cout << (c ? "," : "") << "{\"name\":" << jsonString(q.field(c).fieldName())
                      << ",\"type\":" << jsonString(db::fieldTypeName(q.field(c).dataType())) << "}";
        std::cout << "],\"rows\":[";
        // Each row is an array in column order, not an object, so two columns of the same name
        // both survive. Separators go before every item but the first, which keeps an empty result
        // valid: "rows":[].
        for (int r = 0; r < q.recordCount(); ++r) {
            std::cout << (r ? ",\n" : "\n") << "[";
            for (int c = 0; c < n; ++c) std::cout << (c ? "," : "") << jsonValue(q.valueAt(r, c));
            std::cout << "]";
        }
        std::cout << "]}\n";
        return 0;
    }
    for (int c = 0; c < n; ++c) std::cout << (c ? "\t" : "") << q.field(c).fieldName();
    std::cout << "\n";
    // The second line holds the column types, so the data starts on the third.
    for (int c = 0; c < n; ++c) std::cout << (c ? "\t" : "") << db::fieldTypeName(q.field(c).dataType());
    std::cout << "\n";
    for (int r = 0; r < q.recordCount(); ++r) {
        for (int c = 0; c < n; ++c) std::cout << (c ? "\t" : "") << plainText(q.valueAt(r, c));
        std::cout << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file-size limit (ulimit -f) is a full disk to the engine: a write that
    // fails, a message and the half-built files removed, not a killed process
    // that leaves them behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        // The same text serves both cases, but a missing command is bad usage and asking for help
        // is not.
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    try {
        if (command == "create") return runCreate(args);
        if (command == "sql") return runSql(args);
        throw UsageError("unknown command " + command);
    } catch (const UsageError& e) {
        std::cerr << "erpdb: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        // The command line was understood, so only the message is printed, without the usage text.
        std::cerr << "erpdb: " << e.what() << "\n";
        return 1;
    }
}

#include "HostSession.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include <cstdio>

#include "erpdb/Create.h"

#include "db/Error.h"
#include "db/Query.h"
#include "plugin/session/Configuracao.h"

namespace host {
namespace {

// A secret of capital letters and digits from the system's random source. It
// starts with a letter: the server reads an unquoted password as an identifier.
std::string randomSecret(std::size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rd;
    std::uniform_int_distribution<std::size_t> letter(0, 25), any(0, sizeof kAlphabet - 2);
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += kAlphabet[i == 0 ? letter(rd) : any(rd)];
    return s;
}

void exec(db::Database& d, const std::string& sql, const std::string& name = {}, const db::Value& v = {}) {
    db::Query q(&d.session());
    q.databaseName = d.databaseName();
    q.setSql({sql});
    if (!name.empty()) q.paramByName(name).setValue(v);
    q.execSQL();
}

}  // namespace

std::string defaultDatabasePath() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/talmo/demo.db";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/talmo/demo.db";
}

HostSession::HostSession(HostOptions options) : options_(std::move(options)) {
    if (options_.databasePath.empty()) options_.databasePath = defaultDatabasePath();
}

HostSession::~HostSession() {
    if (database_) database_->close();
}

void HostSession::prepare() {
    talmo::ConfiguracaoConexao cfg = talmo::lerConfiguracao();
    const bool fresh = !std::filesystem::exists(options_.databasePath);
    const bool newSecrets = fresh || cfg.serverName != options_.databasePath || cfg.rolePassword.empty();
    if (newSecrets) {
        cfg.serverName = options_.databasePath;
        if (cfg.userName.empty()) cfg.userName = "TALMO";
        if (cfg.password.empty()) cfg.password = randomSecret(16);
        if (cfg.rolePassword.empty()) cfg.rolePassword = randomSecret(29);
    }
    if (fresh) {
        const auto parent = std::filesystem::path(options_.databasePath).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        std::fprintf(stderr, "erp-host: creating the demo database %s (%d titles)...\n", options_.databasePath.c_str(),
                     options_.titles);
        erpdb::CreateOptions create;
        create.data.titles = options_.titles;
        create.rolePassword = cfg.rolePassword;
        erpdb::createDatabase(options_.databasePath, create);
    } else if (newSecrets) {
        // An existing database with settings that do not know its role
        // password: the demo server takes a fresh one from the new settings.
        db::Database admin(&session_);
        admin.setDatabaseName("ERP_ADMIN");
        admin.driverName = "SQLITE";
        admin.setParams({"SERVER NAME=" + cfg.serverName, "USER NAME=" + cfg.userName});
        exec(admin, "UPDATE ORA_ROLE SET PASSWORD = :P WHERE NAME = 'TALMO_USER'", "P", db::Value(cfg.rolePassword));
        admin.close();
    }
    if (newSecrets) talmo::gravarConfiguracao(cfg);
    rolePassword_ = cfg.rolePassword;
    database_ = std::make_unique<db::Database>(&session_);
    database_->setDatabaseName("ERP");
    database_->driverName = "ORACLE";
    database_->setParams({"SERVER NAME=" + cfg.serverName, "USER NAME=" + cfg.userName, "PASSWORD=" + cfg.password});
    database_->afterConnect = [this](db::Database& d) {
        exec(d, "SET ROLE TALMO_USER IDENTIFIED BY " + rolePassword_);
        exec(d, "BEGIN TALMO.SET_NLS_PARAMETERS; END;");
        exec(d, "BEGIN TALMO.PKG_TALMO.SET_EMPRESA(:EMPRESA); END;", "EMPRESA", db::Value(double(options_.company)));
    };
}

db::Handle* HostSession::connect() { return database_->handle(); }

void HostSession::writeSessionRows() {
    struct Row {
        const char* name;
        std::string value;
    };
    const Row rows[] = {
        {"*BDE*SERVER NAME", options_.databasePath},
        {"*BDE*USER NAME", database_->paramValue("USER NAME")},
        {"*BDE*LANGUAGE", std::to_string(options_.language)},
        {"*BDE*DEFAULT COMPANY", std::to_string(options_.company)},
    };
    exec(*database_, "delete talmo.talmo_session where name like '*BDE*%'");
    int n = 1;
    for (const Row& r : rows) {
        db::Query q(&session_);
        q.databaseName = database_->databaseName();
        q.setSql({"INSERT INTO TALMO.TALMO_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:NAME, :C_VALUE, :N_VALUE)"});
        q.paramByName("NAME").setAsString(r.name);
        q.paramByName("C_VALUE").setAsString(r.value);
        q.paramByName("N_VALUE").setAsFloat(n++);
        q.execSQL();
    }
}

}  // namespace host

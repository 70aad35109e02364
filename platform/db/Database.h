#pragma once
// Database and Session: databases are found by alias in a session; a query
// that needs an unconnected database connects it on demand and its
// after-connect event runs then. A database can instead adopt an outside
// connection handle (the host's): adoption runs no after-connect event, and
// closing an adopted database only forgets the handle.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/Driver.h"

namespace db {

class Query;
class Session;

// The opaque connection handle passed across the host/plug-in boundary. It is
// only ever a pointer to a live handle of this layer; anything else is refused.
struct Handle;

class Database {
public:
    explicit Database(Session* session = nullptr);  // nullptr: the default session
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The alias by which queries find this database (e.g. "Data_Base").
    void setDatabaseName(const std::string& alias);
    const std::string& databaseName() const { return alias_; }

    std::string driverName = "ORACLE";
    bool loginPrompt = false;
    bool sharedHandle = false;

    // NAME=value lines. Changing them while connected is refused, as with the
    // server's own client layer.
    const std::vector<std::string>& params() const { return params_; }
    void setParams(std::vector<std::string> lines);
    void setParamsText(const std::string& text);  // CR LF or LF separated
    std::string paramValue(const std::string& name) const;  // "" when absent

    std::function<void(Database&)> afterConnect;

    bool connected() const { return conn_ != nullptr; }
    void open();   // connects with the parameter list, then runs afterConnect
    void close();  // closes its queries; forgets an adopted handle
    void closeDataSets();

    // The handle of this database's connection (connects first when needed).
    Handle* handle();
    // Adopts a live handle of another database. Error for an unknown handle.
    void adoptHandle(Handle* h);
    bool adopted() const { return adopted_; }

    Connection& connection();  // connects on demand
    Session& session() { return *session_; }

    // While it lives, `step` runs every so often during the statements of the
    // database's connection; returning false cancels the running statement,
    // which then fails with ORA-01013. Scopes do not nest.
    class ProgressScope {
    public:
        ProgressScope(Database& db, std::function<bool()> step);
        ~ProgressScope();
        ProgressScope(const ProgressScope&) = delete;
        ProgressScope& operator=(const ProgressScope&) = delete;

    private:
        std::shared_ptr<Connection> conn_;
    };

private:
    friend class Query;
    void attach(Query* q);
    void detach(Query* q);

    Session* session_;
    std::string alias_;
    std::vector<std::string> params_;
    std::shared_ptr<Connection> conn_;
    std::unique_ptr<Handle> ownHandle_;
    Handle* adoptedHandle_ = nullptr;
    bool adopted_ = false;
    std::vector<Query*> queries_;
};

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static Session& defaultSession();
    Database* findDatabase(const std::string& alias);  // ignoring case
    const std::vector<Database*>& databases() const { return databases_; }

private:
    friend class Database;
    std::vector<Database*> databases_;
};

}  // namespace db

#pragma once
// The small interface behind which every database engine sits: the sqlite
// driver (embedded engine with the Oracle-dialect adapter, sqlite/) and the
// ODBC driver (a real server, odbc/).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/Value.h"

namespace db {

enum class FieldType { Unknown, Float, Integer, Text, Date, DateTime, Blob, Boolean };
const char* fieldTypeName(FieldType t);

struct ColumnInfo {
    std::string name;  // as the server reports it
    FieldType type = FieldType::Unknown;
    friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
};

// Names compare without regard to ASCII case (:empresa and :EMPRESA are one).
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using ParamValues = std::map<std::string, Value, NameLess>;

// A forward-only stream of rows of one executed statement.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo>& columns() const = 0;
    // Fills row with the next row's values; false at the end.
    virtual bool next(std::vector<Value>& row) = 0;
    // Rows changed by a DML statement (0 for a select).
    virtual long long rowsAffected() const { return 0; }
};

class Connection {
public:
    virtual ~Connection() = default;
    // Runs one statement written in the server's dialect. `sql` may hold
    // :NAME parameters (and :: for a plain colon); every parameter must have a
    // value in `params`, else Error naming it.
    virtual std::unique_ptr<Cursor> execute(const std::string& sql, const ParamValues& params) = 0;
    // The name the server knows the session user by (Oracle's USER).
    virtual std::string userName() const = 0;
    // Runs `handler` every so often while a statement executes or fetches;
    // when it returns false the statement stops with ORA-01013 (cancelled by
    // the user). An empty handler removes it. The handler must not use the
    // connection: a statement started from inside it is refused.
    virtual void setProgressHandler(std::function<bool()> handler) { (void)handler; }
    // The driver's own connection behind any wrapper of this layer (the test
    // seam for faults wraps every connection), for a driver's native calls.
    virtual Connection& driverConnection() { return *this; }
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual std::string name() const = 0;
    // `params` is the database's parameter list (NAME=value lines).
    virtual std::unique_ptr<Connection> connect(const std::map<std::string, std::string, NameLess>& params) = 0;
};

// Drivers register themselves by name ("SQLITE", "ODBC"). The stored setting
// "ORACLE" chooses by the database's SERVER NAME: one starting with "odbc:"
// connects through ODBC, any other is a file of the embedded engine.
void registerDriver(const std::string& name, std::function<std::unique_ptr<Driver>()> factory);
std::unique_ptr<Driver> createDriver(const std::string& name);

}  // namespace db

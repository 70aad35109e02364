#pragma once
// A stand-in engine for window tests: every statement returns the columns
// and rows set here; a statement containing `failOn` fails with a server-like
// message. It records the statements it ran. Register once per process under
// a name of the test's choice and point a database's driverName at it.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/Driver.h"

namespace testgrid {

struct Table {
    std::vector<db::ColumnInfo> columns;
    std::vector<std::vector<db::Value>> rows;
    std::vector<std::string> executed;
    std::string failOn = "FALHA";
};

inline Table& table() {
    static Table t;
    return t;
}

class Rows : public db::Cursor {
public:
    const std::vector<db::ColumnInfo>& columns() const override { return table().columns; }
    bool next(std::vector<db::Value>& row) override {
        if (i_ >= table().rows.size()) return false;
        row = table().rows[i_++];
        return true;
    }

private:
    std::size_t i_ = 0;
};

class Conn : public db::Connection {
public:
    std::unique_ptr<db::Cursor> execute(const std::string& sql, const db::ParamValues&) override {
        table().executed.push_back(sql);
        if (!table().failOn.empty() && sql.find(table().failOn) != std::string::npos)
            throw std::runtime_error("ORA-00904: \"" + table().failOn + "\": invalid identifier");
        return std::make_unique<Rows>();
    }
    std::string userName() const override { return "TESTE"; }
};

class Driver : public db::Driver {
public:
    explicit Driver(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    std::unique_ptr<db::Connection> connect(const std::map<std::string, std::string, db::NameLess>&) override {
        return std::make_unique<Conn>();
    }

private:
    std::string name_;
};

inline void registerDriver(const std::string& name) {
    db::registerDriver(name, [name] { return std::make_unique<Driver>(name); });
}

}  // namespace testgrid

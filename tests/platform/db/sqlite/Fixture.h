#pragma once
// A small database in a temporary folder: schemas TALMO and TALMO_FIN, one
// per-connection table, a role with a password, and a package function
// registered on each connection.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "db/Driver.h"
#include "db/Error.h"
#include "db/sqlite/OracleDialect.h"

namespace dbtest {

class SqliteFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<db::Connection> connect(const std::string& user = "talmo_app");
    // Runs on conn_ and returns all rows.
    std::vector<std::vector<db::Value>> rows(const std::string& sql, const db::ParamValues& p = {});
    db::Value scalar(const std::string& sql, const db::ParamValues& p = {});
    long long exec(const std::string& sql, const db::ParamValues& p = {});
    void raw(const std::string& sql);  // SQLite directly, for setting up
    // The ORA code of the error the statement raises (0 when none).
    int oraCodeOf(const std::string& sql, const db::ParamValues& p = {}, std::string* message = nullptr);

    std::filesystem::path dir_;
    std::string path_;
    std::unique_ptr<db::Connection> conn_;
};

// `s` with the first `from` replaced by `to`: a variant of a test's
// statement. Throws when `from` is not there, so a variant never silently
// equals its original.
inline std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    if (at == std::string::npos) throw std::logic_error("not in the statement: " + from);
    return s.replace(at, from.size(), to);
}

// A catalog for the adapter alone, without a database: it knows no function,
// session table, column or index; a test overrides what it needs.
class NoCatalog : public db::sqlite::DialectCatalog {
public:
    bool isFunction(const std::string&) const override { return false; }
    std::optional<std::string> sessionTable(const std::string&, const std::string&) const override { return std::nullopt; }
    std::vector<std::pair<std::string, std::string>> columns(const std::string&, const std::string&) const override {
        return {};
    }
};

}  // namespace dbtest

#pragma once
// The Oracle-dialect adapter: turns one statement written for the server into
// SQLite text with the server's semantics (see README.md beside this file for
// every rule). It works on the shared tokenizer's tokens and parses the
// statement with the server's operator precedence, emitting fully
// parenthesised SQLite. What it cannot rewrite faithfully is a db::Error that
// names the place, never a silently different statement.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace db::sqlite {

// What the adapter needs to know about the connection it rewrites for.
class DialectCatalog {
public:
    virtual ~DialectCatalog() = default;
    // A SQL function registered on the connection (name upper-case ASCII).
    virtual bool isFunction(const std::string& upperName) const = 0;
    // The SQLite name of a per-connection table SCHEMA.TABLE (both upper-case),
    // e.g. temp."TALMO.CLAUSULA_IN"; nullopt for ordinary tables.
    virtual std::optional<std::string> sessionTable(const std::string& schema, const std::string& table) const = 0;
    // Column names and declared types of a table given as written in the
    // statement (schema may be empty); empty when unknown.
    virtual std::vector<std::pair<std::string, std::string>> columns(const std::string& schema,
                                                                     const std::string& table) const = 0;
    // The first column of each index of a table given as written (schema may
    // be empty), upper-case; empty when unknown.
    virtual std::vector<std::string> indexLeads(const std::string& /*schema*/, const std::string& /*table*/) const {
        return {};
    }
};

enum class StatementKind {
    Query,     // returns rows
    Dml,       // INSERT, UPDATE, DELETE
    Block,     // BEGIN ... END; : several statements run atomically
    SetRole,   // SET ROLE name IDENTIFIED BY password
    Commit,
    Rollback,
    Ddl        // CREATE, DROP, ALTER: passed on unchanged
};

struct Translation {
    StatementKind kind = StatementKind::Query;
    // SQLite statements; parameters appear as ?N where N-1 indexes `params`.
    std::vector<std::string> statements;
    // Parameter names (upper-case ASCII) in order of first occurrence.
    std::vector<std::string> params;
    // The parameters that act as switches: compared with a number, or the
    // subject of a DECODE over numbers. Translated again with their values
    // (translate's `switches`), the statement carries the outcome instead of
    // the test; its parameters stay numbered as here, some maybe unused.
    std::vector<std::string> switches;
    // SET ROLE: the role (upper-case unless quoted) and its password, or the
    // parameter that carries the password (passwordParam non-empty).
    std::string role;
    std::string password;
    std::string passwordParam;
    bool roleHasPassword = false;
};

// Numeric values of switch parameters, by name (upper-case ASCII).
using SwitchValues = std::map<std::string, double>;

// Rewrites one statement. Throws db::Error ("ORA-nnnnn: ... at line L, column C").
// With `switches`, the tests on those parameters' values are decided in the
// text (for one execution with those values).
Translation translate(std::string_view sql, const DialectCatalog& catalog, const SwitchValues* switches = nullptr);

// The name a column heading takes for an unquoted identifier (upper-cased
// with the server's simple Unicode mapping).
std::string headingOf(std::string_view unquotedIdent);

}  // namespace db::sqlite

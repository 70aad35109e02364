#pragma once
// Query: SQL text as a list of lines, a parameter list rebuilt from the text
// whenever it changes (values kept by name), and a client-side buffer of the
// result with a current row.
//
// Error policy: every failure is a db::Error (see Error.h). A parameter
// without a value at open fails with an error naming it. Navigation on a
// closed query fails with "A consulta não está aberta.".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/Driver.h"
#include "db/Value.h"

namespace db {

class Database;
class Session;
class Query;

// One named parameter. Names compare without regard to case; the name keeps
// the spelling of its first occurrence in the text.
class Param {
public:
    explicit Param(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    void setValue(Value v) { value_ = std::move(v); bound_ = true; }
    void setAsFloat(double v) { setValue(Value(v)); }
    void setAsInteger(std::int64_t v) { setValue(Value(v)); }
    void setAsString(std::string v) { setValue(Value(std::move(v))); }
    void setAsDate(DateTime v) { setValue(Value(v.datePart())); }
    void setAsDateTime(DateTime v) { setValue(Value(v)); }
    void setNull() { setValue(Value()); }
    void clear() { value_ = Value(); bound_ = false; }

    bool isBound() const { return bound_; }  // a value (possibly null) was given
    const Value& value() const { return value_; }

private:
    std::string name_;
    Value value_;
    bool bound_ = false;
};

class Field {
public:
    Field(Query* owner, int index, ColumnInfo info) : owner_(owner), index_(index), info_(std::move(info)) {}
    const std::string& fieldName() const { return info_.name; }
    FieldType dataType() const { return info_.type; }
    int index() const { return index_; }

    // The label shown to people: the display label when set, else the name.
    std::string displayName() const { return displayLabel.empty() ? info_.name : displayLabel; }
    std::string displayLabel;
    std::string displayFormat;  // picture for numbers and dates; empty: default form

    const Value& value() const;  // of the current row; null when there is none
    bool isNull() const { return value().isNull(); }
    double asFloat() const { return value().asFloat(); }
    std::int64_t asInteger() const { return value().asInteger(); }
    std::string asString() const { return value().asText(); }
    DateTime asDateTime() const { return value().asDateTime(); }
    bool asBoolean() const { return value().asBoolean(); }
    // The value formatted by displayFormat (or its ordinary text form).
    std::string displayText() const;

    // Local edit of the current row (the query must be in edit state).
    void setValue(Value v);

private:
    Query* owner_;
    int index_;
    ColumnInfo info_;
};

class Query {
public:
    explicit Query(Session* session = nullptr);  // nullptr: the default session
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    std::string databaseName = "Data_Base";

    // --- SQL text ---------------------------------------------------------
    const std::vector<std::string>& sql() const { return lines_; }
    std::string sqlText() const;  // lines joined by "\r\n"
    void setSql(std::vector<std::string> lines);
    void setSqlText(const std::string& text);  // split at line breaks
    void addLine(std::string line);
    void clearSql();

    // --- parameters -------------------------------------------------------
    std::vector<Param>& params() { return params_; }
    const std::vector<Param>& params() const { return params_; }
    Param& paramByName(const std::string& name);  // Error when absent
    Param* findParam(const std::string& name);

    // --- events -----------------------------------------------------------
    std::function<void(Query&)> beforeOpen;
    std::function<void(Query&)> afterOpen;

    // --- running ----------------------------------------------------------
    void open();
    void close();
    void execSQL();
    bool active() const { return active_; }
    long long rowsAffected() const { return rowsAffected_; }

    // --- navigation -------------------------------------------------------
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return rows_.empty(); }
    int recordCount() const { return static_cast<int>(rows_.size()); }
    int recNo() const { return current_ + 1; }  // 1-based; 0 when empty
    void moveTo(int rowIndex);                   // 0-based

    using Bookmark = int;
    Bookmark bookmark() const { return current_; }
    void gotoBookmark(Bookmark b);

    // --- fields -----------------------------------------------------------
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index);
    Field& fieldByName(const std::string& name);  // ignoring case; Error when absent
    Field* findField(const std::string& name);
    const Value& valueAt(int row, int column) const;

    // --- cached local edits (nothing reaches the server) --------------------
    bool cachedUpdates = false;
    void edit();
    void post();
    void cancel();
    bool editing() const { return editing_; }

private:
    friend class Field;
    Database& database();
    void rebuildParams();
    void checkOpen() const;
    void run(bool select);

    friend class Database;
    Session* session_;
    Database* attachedDb_ = nullptr;  // the database whose CloseDataSets reaches this query
    std::vector<std::string> lines_;
    std::vector<Param> params_;
    std::vector<Field> fields_;
    std::vector<std::vector<Value>> rows_;
    std::vector<Value> editRow_;
    int current_ = -1;
    bool active_ = false, eof_ = true, bof_ = true, editing_ = false;
    long long rowsAffected_ = 0;
};

// The parameter names of a statement, in order of first occurrence, one per
// name (case-insensitive). `::` and colons in literals, quoted identifiers and
// comments make none.
std::vector<std::string> parameterNames(std::string_view sql);

}  // namespace db

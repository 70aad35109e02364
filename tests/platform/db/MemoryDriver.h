#pragma once
// A driver for the layer's own tests: it answers every statement with the
// rows it was given and records what it was asked, so that Query and Database
// behaviour is checked without an engine. Engine behaviour is tested against
// the real embedded engine elsewhere.
#include <string>
#include <vector>

#include "db/Driver.h"

namespace testdb {

struct Recorded {
    std::string sql;
    db::ParamValues params;
};

struct MemoryState {
    std::vector<db::ColumnInfo> columns;
    std::vector<std::vector<db::Value>> rows;
    std::vector<Recorded> executed;
    int connects = 0;
    std::string failOn;  // a statement containing this text fails
};

MemoryState& state();
void reset();
void registerMemoryDriver();  // as "MEMORY"

}  // namespace testdb

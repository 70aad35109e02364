#pragma once
// The generated data the report benchmarks share: titles of 2026 in every
// situation, the server's "today" on 15/06/2026. A database is kept in /tmp
// between runs, since a million titles take minutes to create.
#include <filesystem>
#include <string>

#include "erpdb/Create.h"
#include "erpdb/Days.h"

namespace bench {

// Creates `path` with `titles` titles unless an earlier run left it there.
inline void ensureDatabase(const std::string& path, long long titles, const std::string& rolePassword = {}) {
    if (std::filesystem::exists(path)) return;
    erpdb::CreateOptions o;
    o.data.titles = titles;
    o.data.seed = 1;
    o.data.today = erpdb::days::fromCivil(2026, 6, 15);
    o.rolePassword = rolePassword;
    erpdb::createDatabase(path, o);
}

}  // namespace bench

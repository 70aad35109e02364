// A server-code library as erpdb builds one: one package function.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

namespace {
void resposta(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 42); }
}  // namespace

extern "C" __attribute__((visibility("default"))) int erpdb_server_init(sqlite3* db, char**,
                                                                         const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_function(db, "TESTE__PKG__RESPOSTA", 0, SQLITE_UTF8, nullptr, resposta, nullptr, nullptr);
}

#pragma once
// A database of the server stand-in in a temporary folder, open as the
// library's "Data_Base" through the data-access layer and the sqlite driver:
// either the hand-checkable fixture (tests/erpdb/fixture.sql) or generated
// demo data. Removed with its files when the object goes.
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "db/Database.h"
#include "db/Format.h"
#include "db/sqlite/SqliteDriver.h"
#include "erpdb/Create.h"
#include "erpdb/Days.h"

namespace erpdb::test {

class ErpTestDatabase {
public:
    // titles < 0: the fixture; otherwise that many generated titles around 15/06/2026.
    explicit ErpTestDatabase(long long titles = -1, const std::string& alias = "Data_Base") {
        static std::atomic<int> serial{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("erpdb-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "erp.db").string();
        erpdb::CreateOptions o;
        o.withData = titles >= 0;
        o.data.titles = titles;
        o.data.seed = 11;
        o.data.today = erpdb::days::fromCivil(2026, 6, 15);
        o.rolePassword = "SENHADETESTE";
        erpdb::createDatabase(path_, o);

        database.setDatabaseName(alias);
        database.driverName = "ORACLE";
        database.setParams({"SERVER NAME=" + path_, "USER NAME=teste"});
        if (titles < 0) {
            const char* src = std::getenv("ERP_SOURCE_DIR");
            if (!src) throw std::runtime_error("ERP_SOURCE_DIR is not set (run the tests through CTest)");
            exec(readFile(std::string(src) + "/tests/erpdb/fixture.sql"));
        }

        db::FormatSettings& fs = db::formatSettings();
        fs.decimalSeparator = ',';
        fs.thousandSeparator = '.';
        fs.shortDateFormat = "dd/mm/yyyy";
    }
    ~ErpTestDatabase() {
        database.close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ErpTestDatabase(const ErpTestDatabase&) = delete;
    ErpTestDatabase& operator=(const ErpTestDatabase&) = delete;

    const std::string& path() const { return path_; }

    // Raw engine statements on the connection (fixture rows, checks).
    void exec(const std::string& sql) {
        sqlite3* h = db::sqlite::nativeHandle(database.connection());
        char* err = nullptr;
        if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "error";
            sqlite3_free(err);
            throw std::runtime_error(m);
        }
    }

    db::Database database;

private:
    static std::string readFile(const std::string& p) {
        std::ifstream in(p);
        if (!in) throw std::runtime_error("cannot read " + p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::filesystem::path dir_;
    std::string path_;
};

}  // namespace erpdb::test

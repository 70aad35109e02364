// The erpdb command, run as a program: creating, refusing, and running
// statements with typed parameters; plus the all-or-nothing create.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "erpdb/Create.h"
#include "erpdb/Days.h"

namespace fs = std::filesystem;

namespace {

// What one run of the command left: its exit status, or -1 if it did not end by exiting, and its
// two output streams kept apart.
struct Result {
    int status;
    std::string out, err;
};

// One database is generated for the whole suite and shared by its tests, which is why the state is
// static. The tests only read it; one that changed it would affect those that run after it, in
// whatever order they are chosen.
class ToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("erpdb-tool-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        db_ = (dir_ / "demo.db").string();
        // Title count, seed and date are all given, so the content does not hang on the tool's
        // defaults; a later test counts exactly these 60 titles.
        const Result r = run("create " + db_ + " --titles 60 --seed 3 --date 15/06/2026");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // The error_code overload does not throw on a file that cannot be removed, so cleaning up
        // cannot turn a finished suite into a crash.
        fs::remove_all(dir_, ec);
    }

    // Arguments are passed to the shell as written (tests quote them).
    static Result run(const std::string& args) {
        // ERP_BIN_DIR must be set in the environment, since a std::string cannot be built from the
        // null that getenv returns otherwise.
        const std::string bin = std::string(std::getenv("ERP_BIN_DIR")) + "/erpdb";
        const std::string errFile = (dir_ / "stderr.txt").string();
        // popen hands back only standard output, so standard error goes to a file. The file is
        // overwritten by each run and holds the last one's messages.
        const std::string cmd = bin + " " + args + " 2>" + errFile;
        Result r;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        // pclose waits for the command to end, so the error file is complete when it is read
        // below. It returns a wait status, from which the exit code may be taken only when
        // WIFEXITED holds.
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::ifstream e(errFile);
        std::stringstream ss;
        ss << e.rdbuf();
        r.err = ss.str();
        return r;
    }
    // The statement is put inside double quotes for the shell: SQL literals in single quotes pass
    // through, but a double quote or a dollar sign in it would be taken by the shell. The extra
    // arguments stand outside those quotes and bring their own.
    static std::string sql(const std::string& statement, const std::string& extra = "") {
        const Result r = run("sql " + db_ + " \"" + statement + "\" " + extra);
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    static fs::path dir_;
    static std::string db_;
};
fs::path ToolTest::dir_;
std::string ToolTest::db_;

}  // namespace

TEST_F(ToolTest, CreatesAFullSetOfFiles) {
    for (const auto& f : erpdb::databaseFiles(db_)) EXPECT_TRUE(fs::exists(f)) << f;
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().string().find("creating"), std::string::npos) << e.path();
    // The output is a line of column names, a line of types, then one line per row, with tabs
    // between columns.
    EXPECT_EQ(sql("SELECT COUNT(*) N FROM TALMO_FIN.TITULO_RECEBER"), "N\nfloat\n60\n");
}

TEST_F(ToolTest, PrintsNamesTypesAndRows) {
    // An int parameter comes out as a float column, and a null one is typed text and prints as an
    // empty field, which leaves the tab at the end of the row.
    EXPECT_EQ(sql("SELECT :I I, :F F, :D D, :T T, :N N FROM DUAL",
                  "--param I=int:5 --param F=float:1.5 --param D=date:31/12/2026 --param T=text:abc --param N=null"),
              "I\tF\tD\tT\tN\nfloat\tfloat\tdatetime\ttext\ttext\n5\t1.5\t31/12/2026\tabc\t\n");
    // No row matches, yet names and types are still printed, so the types cannot depend on there
    // being a value to look at.
    EXPECT_EQ(sql("SELECT NUMERO_TITULO, DATA_EMISSAO, ORIGEM FROM TALMO_FIN.TITULO_RECEBER WHERE "
                  "SEQUENCIAL_TITULO_RECEBER = 0"),
              "NUMERO_TITULO\tDATA_EMISSAO\tORIGEM\ntext\tdatetime\ttext\n");
}

TEST_F(ToolTest, JsonOutput) {
    // JSON writes the date as 2026-12-31 where the plain output has 31/12/2026, and a null as null
    // rather than an empty field. The single quotes round the last parameter keep the shell from
    // taking its double quote.
    EXPECT_EQ(sql("SELECT :D D, :N N, :T T FROM DUAL", "--json --param D=date:31/12/2026 --param N=null --param 'T=text:a\"b'"),
              "{\"columns\":[{\"name\":\"D\",\"type\":\"datetime\"},{\"name\":\"N\",\"type\":\"text\"},"
              "{\"name\":\"T\",\"type\":\"text\"}],\"rows\":[\n[\"2026-12-31\",null,\"a\\\"b\"]]}\n");
}

TEST_F(ToolTest, BlocksAndServerFunctions) {
    EXPECT_EQ(sql("BEGIN TALMO.PKG_TALMO.SET_EMPRESA(2); END;"), "0 row(s) affected\n");
    // Each call is a new process with a new session, so the company set by the block above is
    // gone; --company is what sets it here.
    EXPECT_EQ(sql("SELECT TALMO.PKG_TALMO.GET_EMPRESA E FROM DUAL", "--company 2"), "E\nfloat\n2\n");
    // The settlement date the generator wrote agrees with the receipts.
    EXPECT_EQ(sql("SELECT COUNT(*) N FROM TALMO_FIN.TITULO_RECEBER T WHERE DECODE(T.DATA_BAIXA, NULL, 1, 0) <> "
                  "DECODE(TALMO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO_MOVIMENTO(T.SEQUENCIAL_TITULO_RECEBER, :D), 0, 0, 1)",
                  "--param D=date:31/12/2030"),
              "N\nfloat\n0\n");
}

TEST_F(ToolTest, RefusalsAndTheirStatus) {
    // Status 2 marks a command line that does not fit, such as a malformed value, a parameter the
    // statement lacks or an unknown command. Status 1 marks a well-formed request that could not
    // be carried out.
    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"bad statement", "sql " + db_ + " \"SELEC 1 FROM DUAL\"", 1, "ORA-"},
        {"server error", "sql " + db_ + " \"SELECT TALMO.PKG_ERRO.GERA_ERRO(-20001, 'Falhou') X FROM DUAL\"", 1,
         "ORA-20001: Falhou"},
        {"missing database", "sql " + (dir_ / "nope.db").string() + " \"SELECT 1 X FROM DUAL\"", 1, "no such database"},
        {"malformed parameter", "sql " + db_ + " \"SELECT :A X FROM DUAL\" --param A=int:x", 2, "not a whole number"},
        {"unknown parameter type", "sql " + db_ + " \"SELECT :A X FROM DUAL\" --param A=money:1", 2, "unknown type"},
        {"parameter the statement lacks", "sql " + db_ + " \"SELECT 1 X FROM DUAL\" --param B=int:1", 2,
         "no such parameter"},
        {"parameter without value", "sql " + db_ + " \"SELECT :A X FROM DUAL\"", 1, "A"},
        {"existing database", "create " + db_, 1, "already exists"},
        {"missing folder", "create " + (dir_ / "no" / "x.db").string(), 1, "no such folder"},
        {"bad title count", "create " + (dir_ / "x.db").string() + " --titles many", 2, "not a whole number"},
        {"unknown command", "drop " + db_, 2, "unknown command"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
    // The refused create commands must not have made the file or the missing folder on their way
    // to the error.
    EXPECT_FALSE(fs::exists(dir_ / "x.db"));
    EXPECT_FALSE(fs::exists(dir_ / "no"));
}

// A disk that fills up while the database is written (a file-size limit
// stands in for it, at several points of the run): erpdb ends with a message
// naming the database, and no file is left, under the name asked for or
// under a scratch name.
TEST_F(ToolTest, AFullDiskAtAnyPointLeavesNoFiles) {
    const fs::path folder = dir_ / "cheio";
    const std::string bin = std::string(std::getenv("ERP_BIN_DIR")) + "/erpdb";
    // Kept outside the folder under test, so it is not counted among the files left behind.
    const fs::path errFile = dir_ / "cheio.txt";
    // In bytes the limits are 512, 32 KiB, 512 KiB and 4 MiB, so the writing breaks off at
    // different stages. The 20000 titles have to need a file larger than the last limit, or that
    // round would succeed.
    for (const int blocks : {1, 64, 1024, 8192}) {  // of 512 bytes
        SCOPED_TRACE(std::to_string(blocks) + " blocks");
        fs::create_directories(folder);
        // The limit is set in the shell that std::system starts, so the test process keeps its
        // own. With exec the command replaces that shell, and the status returned is its own.
        const std::string cmd = "ulimit -f " + std::to_string(blocks) + "; exec '" + bin + "' create '" +
                                (folder / "x.db").string() + "' --titles 20000 --seed 3 --date 15/06/2026 2>'" +
                                errFile.string() + "'";
        const int st = std::system(cmd.c_str());
        std::ifstream in(errFile);
        std::stringstream err;
        err << in.rdbuf();
        // Going over the limit raises SIGXFSZ, which by default kills the process and would give
        // -1 here. Status 1 therefore requires the command to outlive the signal and report the
        // failed write.
        EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 1) << err.str();
        EXPECT_NE(err.str().find((folder / "x.db").string() + ": "), std::string::npos) << err.str();
        std::string left;
        // Collects the names instead of only testing for emptiness, so a failure shows which files
        // stayed.
        for (const auto& e : fs::directory_iterator(folder)) left += e.path().filename().string() + " ";
        EXPECT_EQ(left, "");
        fs::remove_all(folder);
    }
}

// Calls the library directly, in a folder of its own, so the emptiness check sees only what
// createDatabase left there.
TEST(Create, AFailureLeavesNothingBehind) {
    const fs::path dir = fs::temp_directory_path() / ("erpdb-fail-" + std::to_string(getpid()));
    fs::create_directories(dir);
    erpdb::CreateOptions o;
    o.data.titles = -5;  // refused by the generator, after the schema is in place
    o.data.today = erpdb::days::fromCivil(2026, 6, 15);
    EXPECT_THROW(erpdb::createDatabase((dir / "broken.db").string(), o), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

// The library's settings file and translation file: where they are read from,
// what is refused, and what a reader gets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plugin/boundary/Biblioteca.h"
#include "plugin/session/Configuracao.h"
#include "plugin/session/Localizador.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() / ("talmo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(Configuracao, OwnerOnlyFileIsReadAndOthersAreRefusedWithoutValues) {
    TempDir dir;
    const auto path = (dir / "conexao.ini").string();
    ::setenv("TALMO_CONFIG", path.c_str(), 1);
    EXPECT_TRUE(talmo::lerConfiguracao().serverName.empty());  // missing file: empty values

    talmo::gravarConfiguracao({"/dados/erp.db", "TALMO", "segredo1", "ROLEPASSWORD0123456789ABCDEFG"}, path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto c = talmo::lerConfiguracao();
    EXPECT_EQ(c.serverName, "/dados/erp.db");
    EXPECT_EQ(c.rolePassword, "ROLEPASSWORD0123456789ABCDEFG");

    ::chmod(path.c_str(), 0644);
    try {
        talmo::lerConfiguracao();
        FAIL() << "a world-readable settings file was accepted";
    } catch (const std::exception& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find(path), std::string::npos);
        EXPECT_EQ(msg.find("segredo1"), std::string::npos);
        EXPECT_EQ(msg.find("ROLEPASSWORD"), std::string::npos);
    }
    ::unsetenv("TALMO_CONFIG");
}

// A line break in a value would make its tail a setting of its own (a
// server name carrying "PASSWORD=..."): refused when written and when read,
// naming the setting and the file, never the value.
TEST(Configuracao, ValueWithALineBreakIsRefused) {
    TempDir dir;
    const auto path = (dir / "conexao.ini").string();
    ::setenv("TALMO_CONFIG", path.c_str(), 1);
    talmo::gravarConfiguracao({"/dados/erp.db", "TALMO", "segredo1", "PAPEL1"}, path);
    const auto expectRefused = [&](auto&& run, const char* setting) {
        try {
            run();
            FAIL() << setting << ": a value with a line break was accepted";
        } catch (const std::runtime_error& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(setting), std::string::npos) << msg;
            EXPECT_NE(msg.find(path), std::string::npos) << msg;
            EXPECT_EQ(msg.find("segredo"), std::string::npos) << msg;
        }
    };
    for (const std::string& bad : {std::string("x\nPASSWORD=segredo2"), std::string("segredo\r2"), std::string("segredo\0" "2", 9)}) {
        expectRefused([&] { talmo::gravarConfiguracao({"/dados/erp.db", "TALMO", bad, "PAPEL1"}, path); }, "PASSWORD");
        expectRefused([&] { talmo::gravarConfiguracao({bad, "TALMO", "segredo1", "PAPEL1"}, path); }, "SERVER NAME");
    }
    EXPECT_EQ(talmo::lerConfiguracao().password, "segredo1") << "the file is left as it was";

    // Written by hand: a carriage return inside a value (not at the line's end).
    write(path, "SERVER NAME=/dados/erp.db\nPASSWORD=segredo\r3\n");
    ::chmod(path.c_str(), 0600);
    expectRefused([] { talmo::lerConfiguracao(); }, "PASSWORD");
    // Windows line ends are fine.
    write(path, "SERVER NAME=/dados/erp.db\r\nPASSWORD=segredo4\r\n");
    EXPECT_EQ(talmo::lerConfiguracao().password, "segredo4");
    // A line that is no setting is not read, whatever it holds: a NUL in its
    // name once cut the message short before the file's name (a fuzz finding).
    write(path, std::string("RO\0\0PASSUORD=\0nulo\nPASSWORD=segredo5\n", 37));
    EXPECT_EQ(talmo::lerConfiguracao().password, "segredo5");
    ::unsetenv("TALMO_CONFIG");
}

TEST(Localizador, SelectsTheSecondLanguageOrTheLastOne) {
    TempDir dir;
    const auto two = dir / "two.ini";
    write(two, "\xEF\xBB\xBF; traducao\n[0]\r\nNome=Português\r\ncxSDatePopupToday=Hoje\r\n[1]\nNome=English\ncxSDatePopupToday=Today\n");
    talmo::Localizador loc;
    loc.carregar(two.string());
    loc.selecionarIdioma(1);
    loc.setAtivo(true);
    EXPECT_EQ(loc.texto("cxSDatePopupToday", "?"), "Today");
    EXPECT_EQ(loc.texto("naoTraduzido", "padrão"), "padrão");

    const auto one = dir / "one.ini";
    write(one, "[0]\nNome=Español\ncxSDatePopupToday=Hoy\n");
    loc.carregar(one.string());
    loc.selecionarIdioma(1);
    EXPECT_EQ(loc.texto("cxSDatePopupToday", "?"), "Hoy");

    const auto bad = dir / "bad.ini";
    write(bad, "[0]\nthis line is not a key\n");
    EXPECT_THROW(loc.carregar(bad.string()), std::runtime_error);
    EXPECT_THROW(loc.carregar((dir / "missing.ini").string()), std::runtime_error);
    EXPECT_EQ(loc.texto("cxSDatePopupToday", "?"), "Hoy");  // a failed load changes nothing
}

TEST(Biblioteca, LanguageFromTheParameterList) {
    struct Case { std::vector<std::string> params; int language; } cases[] = {
        {{}, 1},
        {{"SERVER NAME=x", "LANGUAGE=3"}, 3},
        {{"language=2"}, 2},
        {{"LANGUAGE= 3 "}, 1},
        {{"LANGUAGE=3 "}, 1},
        {{"LANGUAGE= 3"}, 1},
        {{"LANGUAGE=abc"}, 1},
        {{"LANGUAGE="}, 1},
        {{"LANGUAGE=7"}, 1},
        {{"LANGUAGE=3x"}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(talmo::idiomaDosParametros(c.params), c.language) << ::testing::PrintToString(c.params);
}

TEST(Biblioteca, ClocksDivergeBeyondExactlyThreeHours) {
    const db::DateTime local = *db::DateTime::parseBrazilian("15/12/2026 10:00:00");
    const double second = 1.0 / 86400.0;
    struct Case { double offset; bool diverge; } cases[] = {
        {0, false}, {0.125, false}, {-0.125, false}, {0.125 + second, true}, {-0.125 - second, true}, {1.0, true},
    };
    for (const auto& c : cases) {
        const db::DateTime server(local.days() + c.offset);
        // Both sides of the comparison come from whole seconds, as the server's clock does.
        EXPECT_EQ(talmo::relogiosDivergem(db::DateTime::parseIso(server.toIso()).value(), local), c.diverge) << c.offset;
    }
}

}  // namespace

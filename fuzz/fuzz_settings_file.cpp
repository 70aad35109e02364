// The settings file must be read or refused cleanly on any bytes: a refusal
// is a std::runtime_error naming the file, never a value. What is read holds
// no line break nor NUL, and survives being written and read back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "plugin/session/Configuracao.h"

namespace {
std::string scratch(const char* what) { return "/tmp/fuzz-settings-" + std::to_string(::getpid()) + what; }

bool clean(const std::string& v) { return v.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch(".ini"), again = scratch("-again.ini");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    ::chmod(path.c_str(), 0600);
    ::setenv("TALMO_CONFIG", path.c_str(), 1);
    talmo::ConfiguracaoConexao c;
    try {
        c = talmo::lerConfiguracao();
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).find(path) == std::string::npos) __builtin_trap();
        return 0;
    }
    for (const std::string* v : {&c.serverName, &c.userName, &c.password, &c.rolePassword})
        if (!clean(*v)) __builtin_trap();
    talmo::gravarConfiguracao(c, again);
    ::setenv("TALMO_CONFIG", again.c_str(), 1);
    const talmo::ConfiguracaoConexao back = talmo::lerConfiguracao();
    if (back.serverName != c.serverName || back.userName != c.userName || back.password != c.password ||
        back.rolePassword != c.rolePassword)
        __builtin_trap();
    return 0;
}

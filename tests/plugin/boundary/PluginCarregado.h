#pragma once
// The built plug-in as a host sees it: loaded at run time from the build
// tree's bin/ (ERP_BIN_DIR), its three exported functions looked up by name.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace db {
struct Handle;
}

namespace talmo::test {

inline std::string binDir() { return std::getenv("ERP_BIN_DIR") ? std::getenv("ERP_BIN_DIR") : "."; }
inline std::string pluginPath() { return binDir() + "/libRTituloReceberDataMovimentacao.so"; }

struct Plugin {
    void* handle = nullptr;
    void (*ex)(std::uint32_t, std::uint8_t) = nullptr;
    void (*dbSync)(std::uint32_t, db::Handle*, std::uint32_t) = nullptr;
    void (*libExit)() = nullptr;

    Plugin() = default;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    ~Plugin() { unload(); }

    bool load() {
        handle = ::dlopen(pluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        ex = reinterpret_cast<decltype(ex)>(::dlsym(handle, "Ex_F_RTituloReceberDataMovimentacao"));
        dbSync = reinterpret_cast<decltype(dbSync)>(::dlsym(handle, "DBSync"));
        libExit = reinterpret_cast<decltype(libExit)>(::dlsym(handle, "LibExit"));
        return ex && dbSync && libExit;
    }
    void unload() {
        if (handle) ::dlclose(handle);
        handle = nullptr;
    }
};

}  // namespace talmo::test

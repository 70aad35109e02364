// erp-report's --filters file must be read or refused cleanly on any bytes:
// a refusal is a UsageError naming the option, short and free of control
// characters whatever the file holds (it goes to a terminal); nothing else
// escapes, and the command line still wins over whatever the file says.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/ReportOptions.h"

namespace {
const std::string& scratch() {
    static const std::string path = "/tmp/fuzz-filters-" + std::to_string(::getpid()) + ".json";
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(scratch().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::vector<std::string> args{"erp-report", "--database", "erp.db", "--pdf", "saida.pdf",
                                        "--filters", scratch(), "--from", "01/02/2026"};
    try {
        const host::ReportOptions o = host::parseReportOptions(args);
        if (o.database != "erp.db" || o.pdf != "saida.pdf" || o.from != std::optional<std::string>("01/02/2026"))
            __builtin_trap();
    } catch (const host::UsageError& e) {
        const std::string m = e.what();
        if (m.empty() || m.size() > 1000) __builtin_trap();
        for (const char c : m)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
    }
    return 0;
}

// Marked-section switching must return on any text and any names. Input:
// byte 0 = flags (bit 0: restore), then up to four names separated by '\n',
// a NUL byte, then the SQL text.
//
// Invariants checked besides returning:
// - a text with no "/*" is never changed (no marker can be in it);
// - switching a name whose markers are absent leaves the text unchanged;
// - on a text whose sections of one name are all enabled and well formed
//   (paired, holding no comment and nothing of their own name, and no
//   "N(R)" anywhere), disable then restore gives the text back.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/session/U_Rotinas.h"

namespace {

bool wellFormedEnabled(const std::string& s, const std::string& n) {
    const std::string a = "/*" + n + "(I)*/", b = "/*" + n + "(F)*/";
    // Names as the statements use them: letters, digits and underscores.
    if (n.empty() || n.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                         std::string::npos)
        return false;
    if (s.find(n + "(R)") != std::string::npos) return false;
    // Markers that share a character with a neighbouring comment marker
    // ("/*A(F)*/*A(I)*/" holds a start marker inside an end marker's slash)
    // cannot be read as separate sections.
    if (s.find("*/*") != std::string::npos || s.find("/*/") != std::string::npos) return false;
    std::size_t at = 0;
    bool any = false;
    for (;;) {
        const std::size_t i = s.find(a, at);
        const std::size_t j = s.find(b, at);
        if (i == std::string::npos && j == std::string::npos) return any;
        if (i == std::string::npos || j == std::string::npos || j < i + a.size()) return false;
        // A section holds no other comment and nothing of its own name.
        const std::string inside = s.substr(i + a.size(), j - i - a.size());
        if (inside.find(n) != std::string::npos || inside.find("/*") != std::string::npos ||
            inside.find("*/") != std::string::npos)
            return false;
        any = true;
        at = j + b.size();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    const bool restaurar = data[0] & 1;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nul = rest.find('\0');
    if (nul == std::string::npos) return 0;
    std::vector<std::string> nomes;
    std::string cabeca = rest.substr(0, nul);
    for (std::size_t at = 0; nomes.size() < 4;) {
        const std::size_t nl = cabeca.find('\n', at);
        nomes.push_back(cabeca.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    const std::string texto = rest.substr(nul + 1);

    const std::string saida = talmo::AlternaTrechoTexto(texto, nomes, restaurar);
    if (texto.find("/*") == std::string::npos && saida != texto) __builtin_trap();

    for (const auto& n : nomes) {
        if (texto.find("/*" + n + "(I)*/") == std::string::npos && texto.find("/*" + n + "(R)") == std::string::npos &&
            talmo::AlternaTrechoTexto(texto, {n}, restaurar) != texto)
            __builtin_trap();
        if (wellFormedEnabled(texto, n)) {
            const std::string off = talmo::AlternaTrechoTexto(texto, {n}, false);
            if (talmo::AlternaTrechoTexto(off, {n}, true) != texto) __builtin_trap();
        }
    }
    return 0;
}

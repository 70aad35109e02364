#pragma once
// Words a user (or a pasted text) could bring into a lookup search: quotes,
// comment and clause markers, parameters, wildcards, control characters,
// numbers past 64 bits, bytes that are not UTF-8, HTML, a megabyte.
// Whatever they hold, a search must take them as one literal (or one bound
// value) and the statement around them must stay what it was. Shared by the
// SQL-text tests and by every dialog's search.
#include <string>
#include <vector>

namespace lookuptest {

inline const std::vector<std::string>& palavrasHostis() {
    static const std::vector<std::string> palavras = {
        "'",
        "D'Avila",
        "''",
        "x' OR '1'='1",
        "x'; DROP TABLE CLIENTE; --",
        "'); DELETE FROM CLIENTE; --",
        "-- resto comentado",
        "/* comentário",
        "*/ OR 1=1 /*",
        "/* Clausula WHERE */",
        "/* Clausula ORDER BY */",
        ";",
        "%",
        "_",
        "a%b_c",
        ":PARAM",
        "::",
        "\"Nome\"",
        "\\' OR 1=1 --",
        std::string("x\0' OR 1=1 --", 13),
        "linha\r\n) UNION SELECT * FROM SENHAS --",
        "q'[x]' || chr(39)",
        "ÁÉÍÓÚ ção",
        "   ",
        "99999999999999999999999",
        "\xff\xfe\xc3(",
        "<b>negrito</b><img src=x onerror=alert(1)>",
        std::string(1 << 20, 'A'),
    };
    return palavras;
}

}  // namespace lookuptest

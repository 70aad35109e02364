// The CSV column map must be read or refused cleanly on any text: a refusal
// is a std::runtime_error, nothing else escapes. A map that is read survives
// a round trip: written back as JSON, it reads as the same columns.
#include <cstdint>
#include <stdexcept>
#include <string>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "plugin/framework/MapaColunas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<talmo::ColunaCsv> colunas;
    try {
        colunas = talmo::leMapaColunas(text);
    } catch (const std::runtime_error&) {
        return 0;
    }
    QJsonArray again;
    for (const auto& c : colunas)
        again.append(QJsonObject{{"campo", QString::fromStdString(c.campo)},
                                 {"descricao", QString::fromStdString(c.descricao)}});
    const auto back = talmo::leMapaColunas(QJsonDocument(again).toJson().toStdString());
    if (back.size() != colunas.size()) __builtin_trap();
    for (std::size_t i = 0; i < back.size(); ++i)
        if (back[i].campo != colunas[i].campo || back[i].descricao != colunas[i].descricao) __builtin_trap();
    return 0;
}

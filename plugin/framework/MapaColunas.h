#pragma once
// The column map of the CSV export: a JSON array of objects, each with the
// text members "campo" (a field name of the dataset) and "descricao" (the
// column's title), in column order. Other members are ignored.
//
// Error policy: anything else (not JSON, not an array, an item that is not
// an object, a member missing or not a text) is a std::runtime_error whose
// Portuguese text says what was expected and which item is at fault.
#include <string>
#include <vector>

namespace talmo {

struct ColunaCsv {
    std::string campo;
    std::string descricao;
};

std::vector<ColunaCsv> leMapaColunas(const std::string& json);

}  // namespace talmo

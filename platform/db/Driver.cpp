#include "db/Driver.h"

#include <mutex>

#include "db/Error.h"
#include "db/SqlLexer.h"

namespace db {

bool NameLess::operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

const char* fieldTypeName(FieldType t) {
    switch (t) {
        case FieldType::Unknown: return "unknown";
        case FieldType::Float: return "float";
        case FieldType::Integer: return "integer";
        case FieldType::Text: return "text";
        case FieldType::Date: return "date";
        case FieldType::DateTime: return "datetime";
        case FieldType::Blob: return "blob";
        case FieldType::Boolean: return "boolean";
    }
    return "unknown";
}

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::function<std::unique_ptr<Driver>()>, NameLess> factories;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

void registerDriver(const std::string& name, std::function<std::unique_ptr<Driver>()> factory) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories[name] = std::move(factory);
}

std::unique_ptr<Driver> createDriver(const std::string& name) {
    Registry& r = registry();
    std::function<std::unique_ptr<Driver>()> factory;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(name);
        if (it == r.factories.end()) throw Error("Driver de banco de dados desconhecido: " + name + ".");
        factory = it->second;
    }
    return factory();
}

}  // namespace db

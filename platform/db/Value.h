#pragma once
// The one value type of the data-access layer. Null is its own kind and never
// equal to 0 or to the empty text.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "db/DateTime.h"

namespace db {

using Blob = std::vector<std::uint8_t>;

enum class ValueKind { Null, Integer, Float, Text, DateTime, Blob, Boolean };

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(std::int64_t{v}) {}
    Value(std::int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(bool v) : v_(v) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(DateTime v) : v_(v) {}
    Value(Blob v) : v_(std::move(v)) {}

    ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
    bool isNull() const { return kind() == ValueKind::Null; }

    // Typed reads. Conversions follow the server's rules: text that is not a
    // number raises ORA-01722 on asNumber; null reads as 0 / "" / day 0 only
    // through these getters, never through comparison.
    std::int64_t asInteger() const;
    double asFloat() const;
    std::string asText() const;   // the ordinary text form (dates dd/mm/yyyy[ hh:nn:ss])
    DateTime asDateTime() const;
    bool asBoolean() const;
    const Blob& asBlob() const;

    const auto& raw() const { return v_; }

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, DateTime, Blob, bool> v_;
};

const char* kindName(ValueKind k);

}  // namespace db

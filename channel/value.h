#pragma once
// The values that cross the "kestrel/vpn" channel: absent, bool, int32, int64, UTF-8 text,
// list and map (keys of any kind, insertion order kept).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kes {

class Value {
  public:
    enum class Type : std::uint8_t { Absent, Bool, Int32, Int64, Text, List, Map };
    using List = std::vector<Value>;
    using Map = std::vector<std::pair<Value, Value>>;

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(std::int32_t i) : v_(i) {}
    Value(std::int64_t i) : v_(i) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(List l) : v_(std::move(l)) {}
    Value(Map m) : v_(std::move(m)) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isAbsent() const { return type() == Type::Absent; }

    const bool* asBool() const { return std::get_if<bool>(&v_); }
    const std::int32_t* asInt32() const { return std::get_if<std::int32_t>(&v_); }
    const std::int64_t* asInt64() const { return std::get_if<std::int64_t>(&v_); }
    const std::string* asText() const { return std::get_if<std::string>(&v_); }
    const List* asList() const { return std::get_if<List>(&v_); }
    const Map* asMap() const { return std::get_if<Map>(&v_); }

    bool isTrue() const {
        auto b = asBool();
        return b && *b;
    }

    // The value under a text key of a map; nullptr when this is not a map or the key is missing.
    const Value* find(std::string_view key) const;

    friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

  private:
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, std::string, List, Map> v_;
};

// Builds a map with text keys: kes::mapOf({{"conf", text}}).
Value mapOf(std::initializer_list<std::pair<std::string, Value>> entries);

} // namespace kes

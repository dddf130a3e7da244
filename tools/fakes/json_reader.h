#pragma once
// A strict JSON reader for the fakes' configuration files, with no library under it (the
// Windows fakes are built without Qt). Objects keep their members in order; a repeated key
// takes the last value, as Qt's reader does.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kes::fakes {

struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;                                  // a string
    std::vector<Json> items;                           // an array
    std::vector<std::pair<std::string, Json>> members; // an object

    bool isObject() const { return type == Type::Object; }
    // A member of an object; nullptr when this is no object or has no such member.
    const Json* member(std::string_view key) const;
    // The text of a string member, "" for any other.
    std::string textOf(std::string_view key) const;
    // The items of an array member; none for any other.
    const std::vector<Json>& itemsOf(std::string_view key) const;
};

struct JsonRead {
    std::optional<Json> value;
    std::string error; // what is wrong, and at which byte offset
};

JsonRead readJson(std::string_view text);

} // namespace kes::fakes

#include "channel/value.h"

namespace kes {

const Value* Value::find(std::string_view key) const {
    const Map* m = asMap();
    if (!m)
        return nullptr;
    for (const auto& [k, v] : *m) {
        const std::string* t = k.asText();
        if (t && *t == key)
            return &v;
    }
    return nullptr;
}

Value mapOf(std::initializer_list<std::pair<std::string, Value>> entries) {
    Value::Map m;
    m.reserve(entries.size());
    for (const auto& [k, v] : entries)
        m.emplace_back(Value(k), v);
    return Value(std::move(m));
}

} // namespace kes

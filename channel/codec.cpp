#include "channel/codec.h"

#include <cstring>

namespace kes::codec {

namespace {
template <typename T> void putLE(Bytes& out, T v) {
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
// Room made before the elements are read. A count can be checked only against the bytes left,
// and nested lists may each claim all of those again, so trusting it lets a message of n bytes
// reserve n elements at every level; past this the list grows as its elements really decode.
std::size_t upFront(std::size_t count) {
    constexpr std::size_t kMostUpFront = 64;
    return count < kMostUpFront ? count : kMostUpFront;
}

template <typename T> T getLE(const std::uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    return static_cast<T>(u);
}
} // namespace

void Writer::size(std::size_t n) {
    if (n < 254) {
        byte(static_cast<std::uint8_t>(n));
    } else if (n <= 0xffff) {
        byte(254);
        putLE<std::uint16_t>(out_, static_cast<std::uint16_t>(n));
    } else {
        byte(255);
        putLE<std::uint32_t>(out_, static_cast<std::uint32_t>(n));
    }
}

void Writer::text(const std::string& s) {
    size(s.size());
    out_.insert(out_.end(), s.begin(), s.end());
}

void Writer::value(const Value& v) {
    switch (v.type()) {
    case Value::Type::Absent:
        byte(Null);
        break;
    case Value::Type::Bool:
        byte(*v.asBool() ? True : False);
        break;
    case Value::Type::Int32:
        byte(Int32);
        putLE<std::int32_t>(out_, *v.asInt32());
        break;
    case Value::Type::Int64:
        byte(Int64);
        putLE<std::int64_t>(out_, *v.asInt64());
        break;
    case Value::Type::Text:
        byte(Text);
        text(*v.asText());
        break;
    case Value::Type::List:
        byte(List);
        size(v.asList()->size());
        for (const auto& e : *v.asList())
            value(e);
        break;
    case Value::Type::Map:
        byte(Map);
        size(v.asMap()->size());
        for (const auto& [k, e] : *v.asMap()) {
            value(k);
            value(e);
        }
        break;
    }
}

bool Reader::take(void* dst, std::size_t n) {
    if (left() < n)
        return false;
    std::memcpy(dst, p_, n);
    p_ += n;
    return true;
}

std::optional<std::uint8_t> Reader::byte() {
    std::uint8_t b;
    if (!take(&b, 1))
        return std::nullopt;
    return b;
}

std::optional<std::size_t> Reader::size() {
    auto b = byte();
    if (!b)
        return std::nullopt;
    if (*b < 254)
        return *b;
    std::uint8_t raw[4];
    std::size_t width = *b == 254 ? 2 : 4;
    if (!take(raw, width))
        return std::nullopt;
    return width == 2 ? std::size_t(getLE<std::uint16_t>(raw)) : std::size_t(getLE<std::uint32_t>(raw));
}

std::optional<std::string> Reader::text() {
    auto n = size();
    if (!n || *n > left())
        return std::nullopt;
    std::string s(reinterpret_cast<const char*>(p_), *n);
    p_ += *n;
    return s;
}

std::optional<Value> Reader::value(int depth) {
    if (depth > kMaxDepth)
        return std::nullopt;
    auto tag = byte();
    if (!tag)
        return std::nullopt;
    switch (*tag) {
    case Null:
        return Value();
    case True:
        return Value(true);
    case False:
        return Value(false);
    case Int32: {
        std::uint8_t raw[4];
        if (!take(raw, 4))
            return std::nullopt;
        return Value(getLE<std::int32_t>(raw));
    }
    case Int64: {
        std::uint8_t raw[8];
        if (!take(raw, 8))
            return std::nullopt;
        return Value(getLE<std::int64_t>(raw));
    }
    case Text: {
        auto s = text();
        if (!s)
            return std::nullopt;
        return Value(std::move(*s));
    }
    case List: {
        auto n = size();
        // Every element takes at least one byte: a count past the rest is a lie, not an allocation.
        if (!n || *n > left())
            return std::nullopt;
        Value::List l;
        l.reserve(upFront(*n));
        for (std::size_t i = 0; i < *n; ++i) {
            auto e = value(depth + 1);
            if (!e)
                return std::nullopt;
            l.push_back(std::move(*e));
        }
        return Value(std::move(l));
    }
    case Map: {
        auto n = size();
        if (!n || *n > left() / 2)
            return std::nullopt;
        Value::Map m;
        m.reserve(upFront(*n));
        for (std::size_t i = 0; i < *n; ++i) {
            auto k = value(depth + 1);
            if (!k)
                return std::nullopt;
            auto e = value(depth + 1);
            if (!e)
                return std::nullopt;
            m.emplace_back(std::move(*k), std::move(*e));
        }
        return Value(std::move(m));
    }
    default:
        return std::nullopt;
    }
}

} // namespace kes::codec

namespace kes {

Bytes encode(const Value& v) {
    codec::Writer w;
    w.value(v);
    return w.take();
}

std::optional<Value> decode(const Bytes& bytes) {
    codec::Reader r(bytes);
    auto v = r.value();
    if (!v || !r.atEnd())
        return std::nullopt;
    return v;
}

} // namespace kes

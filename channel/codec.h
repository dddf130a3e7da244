#pragma once
// The standard codec: one type byte, little-endian fixed widths, a size prefix for texts,
// lists and maps. Decoding is strict: anything malformed gives nullopt, never an over-read.
#include "channel/value.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kes {

using Bytes = std::vector<std::uint8_t>;

namespace codec {

// Wire tags.
enum Tag : std::uint8_t {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Text = 7,
    List = 12,
    Map = 13
};

// Nesting deeper than this is refused rather than risking the stack.
inline constexpr int kMaxDepth = 64;

class Writer {
  public:
    void value(const Value& v);
    void text(const std::string& s);
    void byte(std::uint8_t b) { out_.push_back(b); }
    Bytes take() { return std::move(out_); }

  private:
    void size(std::size_t n);
    Bytes out_;
};

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    explicit Reader(const Bytes& b) : Reader(b.data(), b.size()) {}
    std::optional<Value> value(int depth = 0);
    std::optional<std::string> text();
    std::optional<std::uint8_t> byte();
    bool atEnd() const { return p_ == end_; }

  private:
    std::optional<std::size_t> size();
    bool take(void* dst, std::size_t n);
    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

} // namespace codec

Bytes encode(const Value& v);
// The whole input must be exactly one value.
std::optional<Value> decode(const Bytes& bytes);

} // namespace kes

#include "json_reader.h"

#include <charconv>
#include <cstdint>

namespace kes::fakes {

namespace {
// Deeper documents are refused rather than recursed into.
constexpr int kMaxDepth = 64;

class Reader {
  public:
    explicit Reader(std::string_view text) : s_(text) {}

    JsonRead run() {
        Json v;
        if (!value(v, 0))
            return {std::nullopt, error_ + " at offset " + std::to_string(at_)};
        space();
        if (at_ != s_.size())
            return {std::nullopt, "garbage at the end at offset " + std::to_string(at_)};
        return {std::move(v), {}};
    }

  private:
    bool fail(const char* why) {
        error_ = why;
        return false;
    }
    void space() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }
    bool literal(std::string_view word) {
        if (s_.substr(at_, word.size()) != word)
            return fail("illegal value");
        at_ += word.size();
        return true;
    }

    bool value(Json& v, int depth) {
        if (depth > kMaxDepth)
            return fail("too deeply nested");
        space();
        if (at_ >= s_.size())
            return fail("unterminated document");
        char c = s_[at_];
        if (c == '{')
            return object(v, depth);
        if (c == '[')
            return array(v, depth);
        if (c == '"') {
            v.type = Json::Type::String;
            return string(v.text);
        }
        if (c == 't' || c == 'f') {
            v.type = Json::Type::Bool;
            v.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n')
            return literal("null");
        return number(v);
    }

    bool object(Json& v, int depth) {
        v.type = Json::Type::Object;
        ++at_;
        space();
        if (at_ < s_.size() && s_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            space();
            if (at_ >= s_.size() || s_[at_] != '"')
                return fail("expected a member name");
            std::string key;
            if (!string(key))
                return false;
            space();
            if (at_ >= s_.size() || s_[at_] != ':')
                return fail("expected ':'");
            ++at_;
            Json member;
            if (!value(member, depth + 1))
                return false;
            bool replaced = false;
            for (auto& [k, old] : v.members)
                if (k == key) {
                    old = std::move(member);
                    replaced = true;
                    break;
                }
            if (!replaced)
                v.members.emplace_back(std::move(key), std::move(member));
            space();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == '}') {
                ++at_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool array(Json& v, int depth) {
        v.type = Json::Type::Array;
        ++at_;
        space();
        if (at_ < s_.size() && s_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            Json item;
            if (!value(item, depth + 1))
                return false;
            v.items.push_back(std::move(item));
            space();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == ']') {
                ++at_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool hex4(std::uint32_t& out) {
        if (at_ + 4 > s_.size())
            return fail("truncated \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[at_++];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0)
                return fail("bad \\u escape");
            out = out * 16 + static_cast<std::uint32_t>(d);
        }
        return true;
    }

    static void utf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool string(std::string& out) {
        ++at_; // the opening quote
        for (;;) {
            if (at_ >= s_.size())
                return fail("unterminated string");
            char c = s_[at_++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size())
                return fail("unterminated string");
            char e = s_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp < 0xDC00) {
                    std::uint32_t low = 0;
                    if (s_.substr(at_, 2) != "\\u")
                        return fail("lone surrogate");
                    at_ += 2;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail("lone surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return fail("lone surrogate");
                }
                utf8(out, cp);
                break;
            }
            default:
                return fail("bad escape");
            }
        }
    }

    bool number(Json& v) {
        // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        std::size_t start = at_;
        auto digits = [&] {
            std::size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9')
                ++at_;
            return at_ - from;
        };
        if (at_ < s_.size() && s_[at_] == '-')
            ++at_;
        if (at_ < s_.size() && s_[at_] == '0')
            ++at_;
        else if (digits() == 0)
            return fail("illegal value");
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            if (digits() == 0)
                return fail("illegal number");
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-'))
                ++at_;
            if (digits() == 0)
                return fail("illegal number");
        }
        v.type = Json::Type::Number;
        auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + at_, v.number);
        if (ec != std::errc() || end != s_.data() + at_)
            return fail("number out of range");
        return true;
    }

    std::string_view s_;
    std::size_t at_ = 0;
    std::string error_;
};
} // namespace

const Json* Json::member(std::string_view key) const {
    if (type != Type::Object)
        return nullptr;
    for (const auto& [k, v] : members)
        if (k == key)
            return &v;
    return nullptr;
}

std::string Json::textOf(std::string_view key) const {
    const Json* m = member(key);
    return m && m->type == Type::String ? m->text : std::string();
}

const std::vector<Json>& Json::itemsOf(std::string_view key) const {
    static const std::vector<Json> none;
    const Json* m = member(key);
    return m && m->type == Type::Array ? m->items : none;
}

JsonRead readJson(std::string_view text) {
    return Reader(text).run();
}

} // namespace kes::fakes

#include "host/platform/posix/posix_registry.h"

#include "host/platform/posix/standin_paths.h"

#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace kes::host::standin {

namespace {
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        char c = s[++i];
        out.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    }
    return out;
}

std::string hex(const std::vector<std::uint8_t>& data) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : data) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::vector<std::uint8_t> unhex(const std::string& s) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

std::optional<RegValue> parse(const std::string& type, const std::string& data) {
    try {
        if (type == "dword")
            return RegDword{static_cast<std::uint32_t>(std::stoul(data))};
        if (type == "sz")
            return RegText{unescape(data)};
        if (type.rfind("raw:", 0) == 0)
            return RegOther{static_cast<std::uint32_t>(std::stoul(type.substr(4))), unhex(data)};
    } catch (...) {
    }
    return std::nullopt;
}

std::string format(const std::string& name, const RegValue& v) {
    std::string line = escape(name) + "\t";
    if (auto d = std::get_if<RegDword>(&v))
        line += "dword\t" + std::to_string(d->value);
    else if (auto t = std::get_if<RegText>(&v))
        line += "sz\t" + escape(t->value);
    else if (auto o = std::get_if<RegOther>(&v))
        line += "raw:" + std::to_string(o->type) + "\t" + hex(o->data);
    return line + "\n";
}

class FileKey final : public RegistryKey {
  public:
    explicit FileKey(std::string file) : file_(std::move(file)) {
        std::ifstream in(file_);
        std::string line;
        while (std::getline(in, line)) {
            auto a = line.find('\t');
            auto b = a == std::string::npos ? a : line.find('\t', a + 1);
            if (b == std::string::npos)
                continue;
            if (auto v = parse(line.substr(a + 1, b - a - 1), line.substr(b + 1)))
                values_.emplace_back(unescape(line.substr(0, a)), *v);
        }
    }
    std::optional<RegValue> get(const std::string& name) override {
        for (auto& [n, v] : values_)
            if (n == name)
                return v;
        return std::nullopt;
    }
    bool set(const std::string& name, const RegValue& value) override {
        for (auto& [n, v] : values_)
            if (n == name) {
                v = value;
                return save();
            }
        values_.emplace_back(name, value);
        return save();
    }
    bool remove(const std::string& name) override {
        for (auto it = values_.begin(); it != values_.end(); ++it)
            if (it->first == name) {
                values_.erase(it);
                return save();
            }
        return false;
    }

  private:
    bool save() {
        std::string text;
        for (auto& [n, v] : values_)
            text += format(n, v);
        return writeAtomically(file_, text, 0600);
    }
    std::string file_;
    std::vector<std::pair<std::string, RegValue>> values_;
};
} // namespace

std::unique_ptr<RegistryKey> PosixRegistry::open(const std::string& subkey, KeyAccess access) {
    std::string file = registryFile(subkey);
    std::string dir = file.substr(0, file.find_last_of('/'));
    if (access == KeyAccess::Query) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return nullptr;
    } else if (!makePath(dir, 0700)) {
        // The stand-in's keys come into being on first write, as the Windows ones always exist.
        return nullptr;
    }
    return std::make_unique<FileKey>(file);
}

void PosixRegistry::announceSettingsChange(const std::string&, milliseconds) {}

} // namespace kes::host::standin

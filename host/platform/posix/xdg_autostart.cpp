#include "host/platform/posix/xdg_autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kes::host::standin {

namespace {
constexpr std::string_view kExecKey = "Exec=";

// An argument of Exec: quoted, with ", `, $ and \ escaped inside the quotes, and % doubled
// (field codes); then every \ once more, as the key's value is a string.
std::string quoted(const std::string& arg) {
    std::string inner;
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            inner += '\\';
        if (c == '%')
            inner += '%';
        inner += c;
    }
    std::string out = "\"";
    for (char c : inner) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// The reverse of quoted() over the whole value; nullopt for a value it never writes.
std::optional<std::vector<std::string>> unquoted(std::string_view value) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < value.size()) {
        if (value[i] != '"')
            return std::nullopt;
        std::string arg;
        for (++i;; ++i) {
            if (i >= value.size())
                return std::nullopt;
            const char c = value[i];
            if (c == '"')
                break;
            if (c == '\\') { // "\\\\" stands for one escaping backslash, then the escaped character
                if (i + 2 >= value.size() || value[i + 1] != '\\')
                    return std::nullopt;
                const char escaped = value[i + 2];
                if (escaped == '\\') {
                    if (i + 3 >= value.size() || value[i + 3] != '\\')
                        return std::nullopt;
                    arg += '\\';
                    i += 3;
                } else {
                    arg += escaped;
                    i += 2;
                }
                continue;
            }
            if (c == '%') {
                if (i + 1 >= value.size() || value[i + 1] != '%')
                    return std::nullopt;
                ++i;
            }
            arg += c;
        }
        out.push_back(arg);
        ++i; // the closing quote
        if (i < value.size()) {
            if (value[i] != ' ')
                return std::nullopt;
            ++i;
        }
    }
    return out;
}
} // namespace

std::string autostartEntry(const std::string& program, const std::vector<std::string>& args) {
    std::string exec = quoted(program);
    for (const std::string& a : args)
        exec += ' ' + quoted(a);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=红隼加速器\n"
           "X-Kestrel-Logon-Start=true\n"
           "Exec=" +
           exec + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

std::optional<LogonStart::Entry> readAutostartEntry(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    bool ours = false;
    std::optional<std::vector<std::string>> command;
    while (std::getline(lines, line)) {
        if (line == "X-Kestrel-Logon-Start=true")
            ours = true;
        else if (line.starts_with(kExecKey))
            command = unquoted(std::string_view(line).substr(kExecKey.size()));
    }
    if (!ours || !command || command->empty())
        return std::nullopt;
    return LogonStart::Entry{command->front(), {command->begin() + 1, command->end()}};
}

std::string autostartFile() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.config";
    else
        return {};
    return base + "/autostart/kestrel.desktop";
}

bool XdgAutostart::enable(const std::string& program, const std::vector<std::string>& args) {
    const std::string file = autostartFile();
    if (file.empty())
        return false;
    std::error_code ec;
    const std::filesystem::path path(file);
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return false;
    // Written beside it, then moved over it: a desktop never reads half an entry.
    const std::string partial = file + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << autostartEntry(program, args);
        if (!out.flush())
            return false;
    }
    std::filesystem::rename(partial, path, ec);
    return !ec;
}

bool XdgAutostart::disable() {
    const std::string file = autostartFile();
    if (file.empty())
        return false;
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return !ec;
}

LogonStart::Entry XdgAutostart::registered() {
    std::ifstream in(autostartFile(), std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return readAutostartEntry(text.str()).value_or(Entry{});
}

} // namespace kes::host::standin

namespace kes::host {
LogonStart& systemLogonStart() {
    static standin::XdgAutostart start;
    return start;
}
} // namespace kes::host

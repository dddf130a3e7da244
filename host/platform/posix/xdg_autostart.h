#pragma once
// The stand-in's start at sign-in: the desktop entry "kestrel.desktop" in the XDG autostart
// folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart), which desktops run at log-in.
#include "host/platform/logon_start.h"

#include <optional>
#include <string>
#include <vector>

namespace kes::host::standin {

// The entry's text for the command line (its Exec key quoted as the desktop entry rules say).
std::string autostartEntry(const std::string& program, const std::vector<std::string>& args);
// The command line of an entry this program wrote; nullopt for another text.
std::optional<LogonStart::Entry> readAutostartEntry(const std::string& text);
// The entry's file, or "" when neither XDG_CONFIG_HOME nor HOME is an absolute path.
std::string autostartFile();

class XdgAutostart final : public LogonStart {
  public:
    bool enable(const std::string& program, const std::vector<std::string>& args) override;
    bool disable() override;
    Entry registered() override;
};

} // namespace kes::host::standin

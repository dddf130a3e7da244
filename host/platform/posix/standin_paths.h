#pragma once
// Where the Linux stand-in keeps what Windows keeps in the system: the service manager's
// records and the per-user registry. Shared with the fake outside programs.
#include <string>

namespace kes::host::standin {

// $XDG_STATE_HOME/Kestrel, else ~/.local/state/Kestrel (created, owner-only).
std::string stateDirectory();
// The record of one service: "<state>/services/<name>".
std::string serviceFile(const std::string& serviceName);
// The values of one registry key: "<state>/registry/<key path>/values".
std::string registryFile(const std::string& subkey);
// mkdir -p with the given mode for created folders; false when the folder is not there after.
bool makePath(const std::string& path, unsigned mode);
// Writes through a temporary file and a rename, so readers never see half a file.
bool writeAtomically(const std::string& path, const std::string& data, unsigned mode);

} // namespace kes::host::standin

#include "host/platform/posix/service_record.h"

#include "host/platform/posix/standin_paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kes::host::standin {

std::optional<ServiceRecord> readServiceRecord(const std::string& serviceName) {
    std::ifstream in(serviceFile(serviceName));
    if (!in)
        return std::nullopt;
    ServiceRecord r;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("state=", 0) == 0)
            r.state = line.substr(6);
        else if (line.rfind("pid=", 0) == 0)
            r.pid = static_cast<pid_t>(std::strtol(line.c_str() + 4, nullptr, 10));
        else if (line.rfind("interface=", 0) == 0)
            r.interfaceName = line.substr(10);
        else if (line.rfind("control=", 0) == 0)
            r.control = line.substr(8);
        else if (line == "delete=1")
            r.deleting = true;
    }
    return r;
}

bool writeServiceRecord(const std::string& serviceName, const ServiceRecord& record) {
    std::string file = serviceFile(serviceName);
    makePath(file.substr(0, file.find_last_of('/')), 0700);
    std::ostringstream out;
    out << "state=" << record.state << "\npid=" << record.pid << "\n";
    if (!record.interfaceName.empty())
        out << "interface=" << record.interfaceName << "\n";
    if (record.deleting)
        out << "delete=1\n";
    if (!record.control.empty())
        out << "control=" << record.control << "\n";
    return writeAtomically(file, out.str(), 0600);
}

bool removeServiceRecord(const std::string& serviceName) {
    return ::unlink(serviceFile(serviceName).c_str()) == 0;
}

} // namespace kes::host::standin

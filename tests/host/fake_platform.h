#pragma once
// An in-memory machine for the host core: files, registry, processes, one service manager,
// an elevation prompt and a virtual clock that only moves when the core sleeps or waits.
// Its fake wireguard.exe and taskkill.exe behave as the scripts below say.
#include "host/platform/platform.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kes::test {

using host::milliseconds;
using host::ProcessId;

// Paths on this machine: "/x/y" on Linux, "C:\x\y" on Windows.
std::string path(std::initializer_list<std::string> parts);

class FakePlatform {
  public:
    FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    host::Platform& platform() { return platform_; }

    // ---- the machine's layout
    std::string exePath = path({"app", "kestrel.exe"});
    std::optional<std::string> userDataBase = path({"user", "local"});
    std::string sharedDir = path({"programdata", "Kestrel"});
    std::string systemDir = path({"system32"});
    std::string componentDir() const { return *userDataBase + host::kPathSeparator + "Kestrel"; }
    std::string inComponents(const std::string& name) const {
        return componentDir() + host::kPathSeparator + name;
    }

    // ---- files
    std::set<std::string> dirs;
    std::map<std::string, std::string> files;
    std::set<std::string> privateFiles; // written with FilePrivacy::Private
    std::set<std::string> unwritable;   // paths (files or folders) nothing can be created in/as
    std::set<std::string> marked;       // files that carry a download mark
    std::set<std::string> links;        // folder entries that are links
    std::set<std::string> privateDirs;  // made by createPrivateDirectory
    void addFile(const std::string& p, const std::string& content = "x");
    void addDir(const std::string& p);
    std::set<std::string> unreadable;              // files whose reading fails half way
    std::map<std::string, milliseconds> fileTimes; // last write (virtual time); none: 0
    // holdUnchanged works (Windows); false: it never does (the stand-in)
    bool filesCanBeHeld = true;
    std::multiset<std::string> held; // files held unchanged right now
    // A program of the user's puts `content` at `p`, as it may at any moment: false while the
    // file is held.
    bool userReplaces(const std::string& p, const std::string& content);
    // ---- the components: the genuine build of each is this content, and `expectedDigests`
    // (file name to SHA-256) starts with their digests
    static std::string genuine(const std::string& name) { return "genuine " + name; }
    std::map<std::string, std::string> expectedDigests;
    void installWireGuard() { addFile(inComponents("wireguard.exe"), genuine("wireguard.exe")); }
    void installSingbox() { addFile(inComponents("sing-box.exe"), genuine("sing-box.exe")); }
    // Where the host keeps the copies it starts and the configurations it hands them.
    std::string protectedCopy(const std::string& name) const {
        return sharedDir + host::kPathSeparator + name;
    }
    std::string inProtected(const std::string& name) const { return protectedCopy(name); }

    // ---- registry: key -> values
    std::map<std::string, std::map<std::string, host::RegValue>> registry;
    std::set<std::string> lockedKeys; // cannot be opened
    int announcements = 0;
    std::optional<host::RegValue> regGet(const std::string& key, const std::string& name) const;

    // ---- processes
    struct Process {
        std::string image;
        std::string program; // full path (the image alone for processes a test made by name)
        std::string content; // what the program file held when it was started
        milliseconds startedAt{0};
        std::vector<std::string> args;
        bool alive = true;
        std::optional<milliseconds> diesAt; // virtual time
        std::optional<std::uint32_t> terminatedWith;
        bool survivesTermination = false; // a termination fails and the process runs on
    };
    std::map<ProcessId, Process> processes;
    ProcessId nextPid = 1000;
    bool startFails = false;
    std::optional<milliseconds> startedLiveFor; // processes started from now on die after this
    // A process running `program` (a full path, or a bare file name), started now.
    ProcessId addProcess(const std::string& program, bool alive = true);
    bool isAlive(ProcessId id) const;

    // ---- elevation: every elevated start goes through `prompt` first
    std::function<host::ElevatedStart::Status(const std::string& program,
                                              const std::vector<std::string>& args)>
        prompt;
    bool elevated = true;
    struct Run {
        std::string program;
        std::vector<std::string> args;
        std::string content; // what the program file held when it was started
        std::string image() const;
    };
    // Called with the program just before every start (direct or elevated): a test's swapper.
    std::function<void(const std::string& program)> beforeStart;
    std::vector<Run> runs;
    std::vector<Run> relaunches; // relaunchElevated starts that went through
    std::vector<std::string> runImages() const;

    // ---- the service manager and the fake wireguard.exe
    bool managerUnavailable = false;
    struct Service {
        std::optional<milliseconds> runningFrom; // virtual time; nullopt: never runs
        std::optional<milliseconds> stopsAt;     // virtual time it stops running (still installed)
        bool deleting = false;                   // marked for deletion: gone once not running
        std::optional<ProcessId> process;        // the service's process while it runs
    };
    // How long the tunnel service takes to stop after a stop control; nullopt: it ignores it.
    std::optional<milliseconds> serviceStopTakes = milliseconds(0);
    int serviceRemovals = 0; // removals through the service manager
    std::map<std::string, Service> services;
    std::vector<std::string> serviceQueries; // one entry per query
    struct WireGuardScript {
        std::uint32_t installExit = 0;
        std::optional<milliseconds> startsAfter = milliseconds(0); // nullopt: never runs
        bool installHangs = false;    // never ends: the wait reports still-active
        bool uninstallRemoves = true; // uninstall deletes the service
        std::uint32_t uninstallExit = 0;
    } wireguard;
    std::vector<std::string> installedConfs; // configuration paths given to installs
    void installService(std::optional<milliseconds> runningFrom = milliseconds(0));
    bool serviceInstalled() const { return services.count("WireGuardTunnel$kestrel") != 0; }

    // ---- the start at sign-in: the task registered, and whether the system refuses one
    host::LogonStart::Entry logonTask;
    bool logonRefused = false;
    // ---- the tunnel's configuration interface: what it answers (nullopt: unreachable), and
    // what it was asked, by which tunnel name, within which limit
    std::optional<std::string> tunnelReply;
    std::optional<host::TunnelControl::InterfaceBytes> tunnelInterface; // nullopt: no interface
    struct TunnelExchange {
        std::string tunnel;
        std::string request;
        milliseconds limit;
    };
    std::vector<TunnelExchange> tunnelExchanges;

    // ---- the clock
    milliseconds now{0};
    std::vector<milliseconds> sleeps;
    milliseconds slept() const;

  private:
    class Services;
    class Procs;
    class Elev;
    class Reg;
    class Files;
    class Places;
    class Time;
    class Digests;
    class Logon;
    class TunnelCtl;
    friend class TunnelCtl;
    friend class Services;
    friend class Procs;
    friend class Elev;
    friend class Reg;
    friend class Files;
    friend class Places;
    friend class Time;
    friend class Digests;
    friend class Logon;

    std::uint32_t runFakeProgram(const Run& run, bool& hangs);
    bool isFileThere(const std::string& p) const;
    bool parentExists(const std::string& p) const;
    bool blocked(const std::string& p) const;

    std::unique_ptr<host::ServiceManager> services_;
    std::unique_ptr<host::Processes> processes_;
    std::unique_ptr<host::Elevation> elevation_;
    std::unique_ptr<host::UserRegistry> registry_;
    std::unique_ptr<host::FileSystem> files_;
    std::unique_ptr<host::Paths> paths_;
    std::unique_ptr<host::Clock> clock_;
    std::unique_ptr<host::ComponentDigests> digests_;
    std::unique_ptr<host::LogonStart> logon_;
    std::unique_ptr<host::TunnelControl> tunnel_;
    host::Platform platform_;
};

} // namespace kes::test

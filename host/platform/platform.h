#pragma once
// The operating-system layer under the host core. Each interface is small and has a Win32
// implementation and a Linux stand-in; the core sees only these, so the same logic runs (and
// is tested) on both. Texts and paths are UTF-8 everywhere; the Win32 layer converts.
#include "host/platform/logon_start.h"
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kes::host {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr bool kFileNamesIgnoreCase = true;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr bool kFileNamesIgnoreCase = false;
#endif

using ProcessId = std::uint32_t;
using std::chrono::milliseconds;
// When a process started or a file was last written.
using TimePoint = std::chrono::system_clock::time_point;

// The exit code a process reports while it still runs.
inline constexpr std::uint32_t kStillActive = 259;

// ---- service manager -------------------------------------------------------------------
enum class ServiceState {
    NoManager,    // the service manager itself cannot be opened
    NotInstalled, // no such service
    NotRunning,   // installed, but starting, stopping, stopped or paused
    Running,
};

enum class ServiceRemoval {
    Removed,      // told to stop and marked for deletion: it is gone once it has stopped
    NotInstalled, // there was no such service
    Denied,       // we may not stop or delete it (a host without administrator rights)
    Failed,       // the service manager cannot be opened, or refused for another reason
};

class ServiceManager {
  public:
    virtual ~ServiceManager() = default;
    virtual ServiceState query(const std::string& serviceName) = 0;
    // Stops the service and deletes it through the service manager itself, so that no program
    // of the service's is needed for it.
    virtual ServiceRemoval remove(const std::string& serviceName) = 0;
    // The process of the running service; nullopt when it does not run or that cannot be read.
    virtual std::optional<ProcessId> processOf(const std::string& serviceName) = 0;
};

// ---- the running tunnel's own configuration interface ----------------------------------
class TunnelControl {
  public:
    virtual ~TunnelControl() = default;
    // Sends `request` to the running WireGuard tunnel `tunnelName` through the interface its
    // service keeps for configuration (a named pipe on Windows, a socket on the stand-in) and
    // answers the whole reply; nullopt when it cannot be reached or has not answered within
    // `limit` (a bound of the caller's own answer, not scaled).
    virtual std::optional<std::string> exchange(const std::string& tunnelName, std::string_view request,
                                                milliseconds limit) = 0;
    // What the tunnel's network interface carried, received and sent: the IP packets, without the
    // tunnel's own framing and encryption; nullopt when there is no such interface here.
    struct InterfaceBytes {
        std::int64_t received = 0;
        std::int64_t sent = 0;
    };
    virtual std::optional<InterfaceBytes> interfaceBytes(const std::string& tunnelName) = 0;
};

// ---- processes -------------------------------------------------------------------------
// A process we may wait on (the handle an elevated start hands back).
class ProcessHandle {
  public:
    virtual ~ProcessHandle() = default;
    virtual ProcessId id() const = 0;
    // Waits at most `limit` (a product duration, scaled inside) and answers the exit code,
    // kStillActive when the process still runs, nullopt when the code cannot be read.
    virtual std::optional<std::uint32_t> waitForExit(milliseconds limit) = 0;
};

class Processes {
  public:
    virtual ~Processes() = default;
    // Starts `program` with `args`, hidden, no inherited handles, detached from our life.
    virtual std::optional<ProcessId> startHidden(const std::string& program,
                                                 const std::vector<std::string>& args) = 0;
    // The process can be opened for a limited query and has not ended.
    virtual bool alive(ProcessId id) = 0;
    // The process runs the program file `program` (a full path, compared as the system compares
    // file names); false when that cannot be read.
    virtual bool runsProgram(ProcessId id, const std::string& program) = 0;
    // When the process started; nullopt when that cannot be read.
    virtual std::optional<TimePoint> startTime(ProcessId id) = 0;
    // Ends the process with `exitCode` and waits at most `limit` for it to be gone.
    virtual bool terminate(ProcessId id, std::uint32_t exitCode, milliseconds limit) = 0;
};

// ---- elevation -------------------------------------------------------------------------
struct ElevatedStart {
    enum class Status { Started, Cancelled, Failed };
    Status status = Status::Failed;
    std::unique_ptr<ProcessHandle> process; // may be empty even when started
};

class Elevation {
  public:
    virtual ~Elevation() = default;
    // Starts `program` with administrator rights, hidden; the user may be asked and decline.
    virtual ElevatedStart runElevated(const std::string& program, const std::vector<std::string>& args) = 0;
    // Starts `program` again with administrator rights, shown normally, and returns once the
    // start is complete; no handle is kept. The user may be asked and decline.
    virtual ElevatedStart::Status relaunchElevated(const std::string& program,
                                                   const std::vector<std::string>& args) = 0;
    virtual bool processElevated() = 0;
};

// ---- per-user registry -----------------------------------------------------------------
struct RegDword {
    std::uint32_t value = 0;
    friend bool operator==(const RegDword&, const RegDword&) = default;
};
struct RegText { // REG_SZ
    std::string value;
    friend bool operator==(const RegText&, const RegText&) = default;
};
struct RegOther { // any other type, kept as its raw bytes so it can be put back unchanged
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    friend bool operator==(const RegOther&, const RegOther&) = default;
};
using RegValue = std::variant<RegDword, RegText, RegOther>;

class RegistryKey {
  public:
    virtual ~RegistryKey() = default;
    virtual std::optional<RegValue> get(const std::string& name) = 0;
    virtual bool set(const std::string& name, const RegValue& value) = 0;
    virtual bool remove(const std::string& name) = 0;
};

enum class KeyAccess {
    Query,  // open an existing key to read values
    Set,    // open an existing key to set values
    Create, // open or create the key to set values
};

class UserRegistry {
  public:
    virtual ~UserRegistry() = default;
    // A key under the current user's hive, e.g. "Software\\Microsoft\\Windows\\...". The
    // separator in `subkey` is always a backslash. nullptr when it cannot be opened.
    virtual std::unique_ptr<RegistryKey> open(const std::string& subkey, KeyAccess access) = 0;
    // Tells running programs that settings under `area` changed; gives up after `limit`.
    virtual void announceSettingsChange(const std::string& area, milliseconds limit) = 0;
};

// ---- files -----------------------------------------------------------------------------
enum class MakeDir { Created, AlreadyExists, Failed };
enum class FilePrivacy {
    Normal,
    Private, // readable only by the owner (and, on Windows, SYSTEM and Administrators)
};

// A file held open so that no program can change, replace or delete it until this is destroyed.
class HeldFile {
  public:
    virtual ~HeldFile() = default;
};

struct DirEntry {
    std::string name;
    bool directory = false;
    bool link = false; // symbolic link, junction or other reparse point: never followed
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Attributes readable and not a directory.
    virtual bool isFile(const std::string& path) = 0;
    virtual MakeDir createDirectory(const std::string& path) = 0;
    // Creates the directory (or takes over an existing one) so that only SYSTEM and the
    // Administrators (the owner on the stand-in) may use it.
    virtual MakeDir createPrivateDirectory(const std::string& path) = 0;
    // Creates `path` for writing, no sharing, replacing any file, deleted when closed.
    virtual bool createDeleteOnClose(const std::string& path) = 0;
    // Writes `data` byte for byte to a new file that is then renamed to `path`, so a file, hard
    // link or symbolic link there is replaced, never written through. False when the new file
    // cannot be made or cannot take `path`'s place (nothing is left behind then).
    virtual bool writeFile(const std::string& path, const std::string& data, FilePrivacy privacy) = 0;
    // At most `maxBytes`; nullopt when it cannot be opened.
    virtual std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes) = 0;
    virtual bool removeFile(const std::string& path) = 0;
    // When the file (not a link's target) was last written; nullopt when that cannot be read.
    virtual std::optional<TimePoint> modifiedTime(const std::string& path) = 0;
    // nullopt when the directory cannot be listed; "." and ".." are left out.
    virtual std::optional<std::vector<DirEntry>> list(const std::string& directory) = 0;
    // Removes the downloaded-file mark (":Zone.Identifier" stream); no-op where marks do not exist.
    virtual void removeDownloadMark(const std::string& path) = 0;

    // Hands the regular file `path` to `piece`, start to end, a piece at a time. Never through a
    // link, never a folder, device or pipe; false when it is no such file, cannot be read, or
    // holds more than `maxBytes`.
    virtual bool readPieces(const std::string& path, std::size_t maxBytes,
                            const std::function<void(std::string_view)>& piece) = 0;
    // Copies the regular file `from` (taken as readPieces takes it) to the new file `to`, handing
    // each piece to `piece` as it is written, so what the caller checks is what `to` holds. `to`
    // must not exist; it gets its folder's protection and may be run as a program. False, with
    // no `to` left behind, when either side fails.
    virtual bool copyToNewFile(const std::string& from, const std::string& to, std::size_t maxBytes,
                               const std::function<void(std::string_view)>& piece) = 0;
    // Renames `from` to `to` in the same folder, replacing a file there.
    virtual bool replaceFile(const std::string& from, const std::string& to) = 0;
    // Holds the regular file `path` (taken as readPieces takes it) so that it stays what `piece`
    // was handed, start to end, while the hold lives: a program started from `path` meanwhile
    // runs exactly those bytes. nullptr when it is no such file, cannot be read, or cannot be
    // held against the user's other programs (the stand-in never can).
    virtual std::unique_ptr<HeldFile> holdUnchanged(const std::string& path, std::size_t maxBytes,
                                                    const std::function<void(std::string_view)>& piece) = 0;
};

// ---- well-known places -----------------------------------------------------------------
class Paths {
  public:
    virtual ~Paths() = default;
    // Full path of the running host program ("" when unknown).
    virtual std::string executablePath() = 0;
    // The per-user data folder (LOCALAPPDATA; XDG data home on the stand-in), nullopt when unusable.
    virtual std::optional<std::string> userDataBase() = 0;
    // Where the tunnel configuration goes first ("C:\\ProgramData\\Kestrel").
    virtual std::string sharedDataDirectory() = 0;
    // The system's program folder (for "taskkill.exe").
    virtual std::string systemDirectory() = 0;
};

// ---- time ------------------------------------------------------------------------------
class Clock {
  public:
    virtual ~Clock() = default;
    // Pauses for a product duration (scaled inside by kes::time::scaled).
    virtual void sleep(milliseconds duration) = 0;
};

// ---- what the build expects of the components -------------------------------------------
class ComponentDigests {
  public:
    virtual ~ComponentDigests() = default;
    // The SHA-256 (64 lower-case hex characters) of the genuine component file `name`
    // ("wireguard.exe", "sing-box.exe"); empty when there is none, so no such file is trusted.
    virtual std::string expected(std::string_view name) = 0;
};

// Everything the host core needs, gathered so a test can hand in fakes.
struct Platform {
    ServiceManager& services;
    Processes& processes;
    Elevation& elevation;
    UserRegistry& registry;
    FileSystem& files;
    Paths& paths;
    Clock& clock;
    ComponentDigests& digests;
    LogonStart& logonStart;
    TunnelControl& tunnel;
};

// The operating system's own implementation (Win32, or the Linux stand-in).
Platform& systemPlatform();

// Set-up and tear-down of the thread that runs channel calls (COM apartment on Windows).
void enterPlatformThread();
void leavePlatformThread();

} // namespace kes::host

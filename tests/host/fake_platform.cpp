#include "fake_platform.h"

#include "common/digest.h"

#include <algorithm>

namespace kes::test {

using namespace host;

std::string path(std::initializer_list<std::string> parts) {
    std::string out = kPathSeparator == '/' ? "" : "C:";
    for (const std::string& p : parts)
        out += kPathSeparator + p;
    return out;
}

namespace {
TimePoint timeOf(milliseconds virtualTime) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(virtualTime));
}

std::string parentOf(const std::string& p) {
    auto cut = p.find_last_of(kPathSeparator);
    return cut == std::string::npos ? std::string() : p.substr(0, cut);
}
std::string nameOf(const std::string& p) {
    auto cut = p.find_last_of(kPathSeparator);
    return cut == std::string::npos ? p : p.substr(cut + 1);
}
} // namespace

std::string FakePlatform::Run::image() const {
    return nameOf(program);
}

class FakePlatform::Services final : public ServiceManager {
  public:
    explicit Services(FakePlatform& f) : f_(f) {}
    ServiceState query(const std::string& name) override {
        f_.serviceQueries.push_back(name);
        if (f_.managerUnavailable)
            return ServiceState::NoManager;
        auto it = f_.services.find(name);
        if (it == f_.services.end())
            return ServiceState::NotInstalled;
        const Service& s = it->second;
        bool running = s.runningFrom && f_.now >= *s.runningFrom && !(s.stopsAt && f_.now >= *s.stopsAt);
        if (!running && s.deleting) {
            f_.services.erase(it);
            return ServiceState::NotInstalled;
        }
        return running ? ServiceState::Running : ServiceState::NotRunning;
    }
    ServiceRemoval remove(const std::string& name) override {
        if (f_.managerUnavailable)
            return ServiceRemoval::Failed;
        auto it = f_.services.find(name);
        if (it == f_.services.end())
            return ServiceRemoval::NotInstalled;
        if (!f_.elevated)
            return ServiceRemoval::Denied;
        ++f_.serviceRemovals;
        Service& s = it->second;
        s.deleting = true;
        if (f_.serviceStopTakes) {
            milliseconds at = f_.now + *f_.serviceStopTakes;
            s.stopsAt = s.stopsAt ? std::min(*s.stopsAt, at) : at;
        }
        query(name); // a service that does not run goes at once
        return ServiceRemoval::Removed;
    }
    std::optional<ProcessId> processOf(const std::string& name) override {
        if (query(name) != ServiceState::Running)
            return std::nullopt;
        return f_.services[name].process;
    }

  private:
    FakePlatform& f_;
};

class FakePlatform::TunnelCtl final : public TunnelControl {
  public:
    explicit TunnelCtl(FakePlatform& f) : f_(f) {}
    std::optional<std::string> exchange(const std::string& tunnel, std::string_view request,
                                        milliseconds limit) override {
        f_.tunnelExchanges.push_back({tunnel, std::string(request), limit});
        return f_.tunnelReply;
    }
    std::optional<InterfaceBytes> interfaceBytes(const std::string&) override { return f_.tunnelInterface; }

  private:
    FakePlatform& f_;
};

class FakePlatform::Procs final : public Processes {
  public:
    explicit Procs(FakePlatform& f) : f_(f) {}
    std::optional<ProcessId> startHidden(const std::string& program,
                                         const std::vector<std::string>& args) override {
        if (f_.beforeStart)
            f_.beforeStart(program);
        if (f_.startFails || !f_.isFileThere(program))
            return std::nullopt;
        ProcessId id = f_.addProcess(program);
        f_.processes[id].content = f_.files[program];
        f_.processes[id].args = args;
        if (f_.startedLiveFor)
            f_.processes[id].diesAt = f_.now + *f_.startedLiveFor;
        return id;
    }
    bool alive(ProcessId id) override { return f_.isAlive(id); }
    bool runsProgram(ProcessId id, const std::string& program) override {
        auto it = f_.processes.find(id);
        return it != f_.processes.end() && f_.isAlive(id) && it->second.program == program;
    }
    std::optional<TimePoint> startTime(ProcessId id) override {
        auto it = f_.processes.find(id);
        if (it == f_.processes.end() || !f_.isAlive(id))
            return std::nullopt;
        return timeOf(it->second.startedAt);
    }
    bool terminate(ProcessId id, std::uint32_t exitCode, milliseconds) override {
        auto it = f_.processes.find(id);
        if (it == f_.processes.end() || !f_.isAlive(id) || it->second.survivesTermination)
            return false;
        it->second.alive = false;
        it->second.terminatedWith = exitCode;
        return true;
    }

  private:
    FakePlatform& f_;
};

namespace {
class FakeHandle final : public ProcessHandle {
  public:
    FakeHandle(ProcessId id, std::uint32_t code, bool hangs, milliseconds& now)
        : id_(id), code_(code), hangs_(hangs), now_(now) {}
    ProcessId id() const override { return id_; }
    std::optional<std::uint32_t> waitForExit(milliseconds limit) override {
        if (hangs_) {
            now_ += limit;
            return kStillActive;
        }
        return code_;
    }

  private:
    ProcessId id_;
    std::uint32_t code_;
    bool hangs_;
    milliseconds& now_;
};
} // namespace

class FakePlatform::Elev final : public Elevation {
  public:
    explicit Elev(FakePlatform& f) : f_(f) {}
    ElevatedStart runElevated(const std::string& program, const std::vector<std::string>& args) override {
        ElevatedStart::Status st = f_.prompt ? f_.prompt(program, args) : ElevatedStart::Status::Started;
        if (st != ElevatedStart::Status::Started)
            return {st, nullptr};
        if (f_.beforeStart)
            f_.beforeStart(program);
        if (!f_.isFileThere(program))
            return {ElevatedStart::Status::Failed, nullptr};
        Run run{program, args, f_.files[program]};
        f_.runs.push_back(run);
        bool hangs = false;
        std::uint32_t code = f_.runFakeProgram(run, hangs);
        ProcessId id = f_.addProcess(run.program, run.image() == "sing-box.exe");
        f_.processes[id].content = run.content;
        if (run.image() == "sing-box.exe" && f_.startedLiveFor)
            f_.processes[id].diesAt = f_.now + *f_.startedLiveFor;
        return {ElevatedStart::Status::Started, std::make_unique<FakeHandle>(id, code, hangs, f_.now)};
    }
    ElevatedStart::Status relaunchElevated(const std::string& program,
                                           const std::vector<std::string>& args) override {
        ElevatedStart::Status st = f_.prompt ? f_.prompt(program, args) : ElevatedStart::Status::Started;
        if (st == ElevatedStart::Status::Started)
            f_.relaunches.push_back(Run{program, args});
        return st;
    }
    bool processElevated() override { return f_.elevated; }

  private:
    FakePlatform& f_;
};

namespace {
class FakeKey final : public RegistryKey {
  public:
    FakeKey(std::map<std::string, RegValue>& values, bool writable) : values_(values), writable_(writable) {}
    std::optional<RegValue> get(const std::string& name) override {
        auto it = values_.find(name);
        return it == values_.end() ? std::nullopt : std::optional<RegValue>(it->second);
    }
    bool set(const std::string& name, const RegValue& v) override {
        if (!writable_)
            return false;
        values_[name] = v;
        return true;
    }
    bool remove(const std::string& name) override { return writable_ && values_.erase(name) != 0; }

  private:
    std::map<std::string, RegValue>& values_;
    bool writable_;
};
} // namespace

class FakePlatform::Reg final : public UserRegistry {
  public:
    explicit Reg(FakePlatform& f) : f_(f) {}
    std::unique_ptr<RegistryKey> open(const std::string& subkey, KeyAccess access) override {
        if (f_.lockedKeys.count(subkey))
            return nullptr;
        if (access != KeyAccess::Create && !f_.registry.count(subkey))
            return nullptr;
        return std::make_unique<FakeKey>(f_.registry[subkey], access != KeyAccess::Query);
    }
    void announceSettingsChange(const std::string&, milliseconds) override { ++f_.announcements; }

  private:
    FakePlatform& f_;
};

class FakePlatform::Files final : public FileSystem {
  public:
    explicit Files(FakePlatform& f) : f_(f) {}
    bool isFile(const std::string& p) override { return f_.files.count(p) != 0; }
    MakeDir createDirectory(const std::string& p) override {
        if (f_.dirs.count(p) || f_.files.count(p))
            return MakeDir::AlreadyExists;
        if (!f_.parentExists(p) || f_.blocked(p))
            return MakeDir::Failed;
        f_.dirs.insert(p);
        return MakeDir::Created;
    }
    MakeDir createPrivateDirectory(const std::string& p) override {
        MakeDir made = createDirectory(p);
        if (made != MakeDir::Failed)
            f_.privateDirs.insert(p);
        return made;
    }
    bool createDeleteOnClose(const std::string& p) override {
        return f_.dirs.count(parentOf(p)) && !f_.blocked(parentOf(p)) && !f_.blocked(p) && !f_.dirs.count(p);
    }
    bool writeFile(const std::string& p, const std::string& data, FilePrivacy privacy) override {
        if (!f_.dirs.count(parentOf(p)) || f_.blocked(p) || f_.blocked(parentOf(p)) || f_.dirs.count(p) ||
            f_.held.count(p))
            return false;
        // a new file renamed into place: a link there is replaced
        f_.links.erase(p);
        f_.files[p] = data;
        f_.fileTimes[p] = f_.now;
        if (privacy == FilePrivacy::Private)
            f_.privateFiles.insert(p);
        else
            f_.privateFiles.erase(p);
        return true;
    }
    std::optional<std::string> readFile(const std::string& p, std::size_t maxBytes) override {
        auto it = f_.files.find(p);
        if (it == f_.files.end())
            return std::nullopt;
        return it->second.substr(0, maxBytes);
    }
    bool removeFile(const std::string& p) override { return !f_.held.count(p) && f_.files.erase(p) != 0; }
    std::optional<TimePoint> modifiedTime(const std::string& p) override {
        if (!f_.files.count(p))
            return std::nullopt;
        auto t = f_.fileTimes.find(p);
        return timeOf(t == f_.fileTimes.end() ? milliseconds(0) : t->second);
    }
    std::optional<std::vector<DirEntry>> list(const std::string& d) override {
        if (!f_.dirs.count(d))
            return std::nullopt;
        std::vector<DirEntry> out;
        for (const std::string& sub : f_.dirs)
            if (parentOf(sub) == d)
                out.push_back({nameOf(sub), true, f_.links.count(sub) != 0});
        for (const auto& [file, content] : f_.files)
            if (parentOf(file) == d)
                out.push_back({nameOf(file), false, f_.links.count(file) != 0});
        return out;
    }
    void removeDownloadMark(const std::string& p) override { f_.marked.erase(p); }
    bool readPieces(const std::string& p, std::size_t maxBytes,
                    const std::function<void(std::string_view)>& piece) override {
        const std::string* content = regular(p, maxBytes);
        if (!content)
            return false;
        piece(*content);
        return !f_.unreadable.count(p);
    }
    bool copyToNewFile(const std::string& from, const std::string& to, std::size_t maxBytes,
                       const std::function<void(std::string_view)>& piece) override {
        const std::string* content = regular(from, maxBytes);
        if (!content || f_.files.count(to) || f_.dirs.count(to) || !f_.dirs.count(parentOf(to)) ||
            f_.blocked(to) || f_.blocked(parentOf(to)))
            return false;
        piece(*content);
        if (f_.unreadable.count(from))
            return false;
        f_.files[to] = *content;
        f_.fileTimes[to] = f_.now;
        return true;
    }
    bool replaceFile(const std::string& from, const std::string& to) override {
        auto it = f_.files.find(from);
        if (it == f_.files.end() || f_.dirs.count(to) || f_.blocked(to) || f_.held.count(from) ||
            f_.held.count(to))
            return false;
        f_.files[to] = it->second;
        f_.fileTimes[to] = f_.now;
        f_.links.erase(to);
        f_.files.erase(from);
        return true;
    }
    std::unique_ptr<HeldFile> holdUnchanged(const std::string& p, std::size_t maxBytes,
                                            const std::function<void(std::string_view)>& piece) override {
        const std::string* content = regular(p, maxBytes);
        if (!f_.filesCanBeHeld || !content)
            return nullptr;
        piece(*content);
        if (f_.unreadable.count(p))
            return nullptr;
        return std::make_unique<Hold>(f_, p);
    }

  private:
    class Hold final : public HeldFile {
      public:
        Hold(FakePlatform& f, std::string p) : f_(f), p_(std::move(p)) { f_.held.insert(p_); }
        ~Hold() override { f_.held.erase(f_.held.find(p_)); }

      private:
        FakePlatform& f_;
        std::string p_;
    };

    // The content of a regular file (not a link) of at most `maxBytes`.
    const std::string* regular(const std::string& p, std::size_t maxBytes) const {
        auto it = f_.files.find(p);
        if (it == f_.files.end() || f_.links.count(p) || it->second.size() > maxBytes)
            return nullptr;
        return &it->second;
    }

  private:
    FakePlatform& f_;
};

class FakePlatform::Places final : public Paths {
  public:
    explicit Places(FakePlatform& f) : f_(f) {}
    std::string executablePath() override { return f_.exePath; }
    std::optional<std::string> userDataBase() override { return f_.userDataBase; }
    std::string sharedDataDirectory() override { return f_.sharedDir; }
    std::string systemDirectory() override { return f_.systemDir; }

  private:
    FakePlatform& f_;
};

class FakePlatform::Digests final : public ComponentDigests {
  public:
    explicit Digests(FakePlatform& f) : f_(f) {}
    std::string expected(std::string_view name) override {
        auto it = f_.expectedDigests.find(std::string(name));
        return it == f_.expectedDigests.end() ? std::string() : it->second;
    }

  private:
    FakePlatform& f_;
};

class FakePlatform::Logon final : public host::LogonStart {
  public:
    explicit Logon(FakePlatform& f) : f_(f) {}
    bool enable(const std::string& program, const std::vector<std::string>& args) override {
        if (f_.logonRefused)
            return false;
        f_.logonTask = {program, args};
        return true;
    }
    bool disable() override {
        if (f_.logonRefused)
            return false;
        f_.logonTask = {};
        return true;
    }
    Entry registered() override { return f_.logonTask; }

  private:
    FakePlatform& f_;
};

class FakePlatform::Time final : public Clock {
  public:
    explicit Time(FakePlatform& f) : f_(f) {}
    void sleep(milliseconds d) override {
        f_.sleeps.push_back(d);
        f_.now += d;
    }

  private:
    FakePlatform& f_;
};

FakePlatform::FakePlatform()
    : services_(std::make_unique<Services>(*this)), processes_(std::make_unique<Procs>(*this)),
      elevation_(std::make_unique<Elev>(*this)), registry_(std::make_unique<Reg>(*this)),
      files_(std::make_unique<Files>(*this)), paths_(std::make_unique<Places>(*this)),
      clock_(std::make_unique<Time>(*this)), digests_(std::make_unique<Digests>(*this)),
      logon_(std::make_unique<Logon>(*this)), tunnel_(std::make_unique<TunnelCtl>(*this)),
      platform_{*services_, *processes_, *elevation_, *registry_, *files_,
                *paths_,    *clock_,     *digests_,   *logon_,    *tunnel_} {
    for (const char* name : {"wireguard.exe", "sing-box.exe"})
        expectedDigests[name] = platform::Sha256::of(genuine(name));
    for (const std::string& d :
         {path({"app"}), path({"user"}), path({"user", "local"}), path({"programdata"}), systemDir})
        dirs.insert(d);
    addFile(exePath);
    addFile(path({"system32", "taskkill.exe"}));
    registry["Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"];
}

void FakePlatform::addFile(const std::string& p, const std::string& content) {
    for (std::string d = parentOf(p); !d.empty() && d != "C:"; d = parentOf(d))
        dirs.insert(d);
    files[p] = content;
}

void FakePlatform::addDir(const std::string& p) {
    for (std::string d = p; !d.empty() && d != "C:"; d = parentOf(d))
        dirs.insert(d);
}

bool FakePlatform::isFileThere(const std::string& p) const {
    return files.count(p) != 0;
}

bool FakePlatform::parentExists(const std::string& p) const {
    return dirs.count(parentOf(p)) != 0;
}

bool FakePlatform::blocked(const std::string& p) const {
    return unwritable.count(p) != 0;
}

std::optional<RegValue> FakePlatform::regGet(const std::string& key, const std::string& name) const {
    auto k = registry.find(key);
    if (k == registry.end())
        return std::nullopt;
    auto v = k->second.find(name);
    return v == k->second.end() ? std::nullopt : std::optional<RegValue>(v->second);
}

ProcessId FakePlatform::addProcess(const std::string& program, bool alive) {
    ProcessId id = nextPid++;
    Process p;
    p.image = nameOf(program);
    p.program = program;
    p.startedAt = now;
    p.alive = alive;
    processes[id] = p;
    return id;
}

bool FakePlatform::userReplaces(const std::string& p, const std::string& content) {
    if (held.count(p))
        return false;
    files[p] = content;
    fileTimes[p] = now;
    return true;
}

bool FakePlatform::isAlive(ProcessId id) const {
    auto it = processes.find(id);
    if (it == processes.end() || !it->second.alive)
        return false;
    return !(it->second.diesAt && now >= *it->second.diesAt);
}

std::vector<std::string> FakePlatform::runImages() const {
    std::vector<std::string> out;
    for (const Run& r : runs)
        out.push_back(r.image() + (r.args.empty() ? "" : " " + r.args.front()));
    return out;
}

void FakePlatform::installService(std::optional<milliseconds> runningFrom) {
    services["WireGuardTunnel$kestrel"] = Service{runningFrom, std::nullopt};
}

milliseconds FakePlatform::slept() const {
    milliseconds total{0};
    for (milliseconds s : sleeps)
        total += s;
    return total;
}

std::uint32_t FakePlatform::runFakeProgram(const Run& run, bool& hangs) {
    const std::string image = run.image();
    const std::string verb = run.args.empty() ? "" : run.args.front();
    if (image == "wireguard.exe" && verb == "/installtunnelservice" && run.args.size() == 2) {
        installedConfs.push_back(run.args[1]);
        if (wireguard.installHangs) {
            hangs = true;
            return kStillActive;
        }
        if (wireguard.installExit != 0 || serviceInstalled())
            return wireguard.installExit != 0 ? wireguard.installExit : 1;
        std::optional<milliseconds> from;
        if (wireguard.startsAfter)
            from = now + *wireguard.startsAfter;
        installService(from);
        return 0;
    }
    if (image == "wireguard.exe" && verb == "/uninstalltunnelservice") {
        if (!serviceInstalled())
            return 1;
        if (wireguard.uninstallRemoves)
            services.erase("WireGuardTunnel$kestrel");
        return wireguard.uninstallExit;
    }
    if (image == "taskkill.exe" && run.args.size() == 3 && run.args[0] == "/F" && run.args[1] == "/PID") {
        ProcessId id = static_cast<ProcessId>(std::stoul(run.args[2]));
        auto it = processes.find(id);
        if (it == processes.end() || !isAlive(id))
            return 128;
        it->second.alive = false;
        return 0;
    }
    if (image == "sing-box.exe")
        return 0;
    return 1;
}

} // namespace kes::test

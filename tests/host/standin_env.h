#pragma once
// A private stand-in world for one test: XDG data and state homes in a fresh temporary
// folder, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kes::test {

inline bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class StandinEnv {
  public:
    StandinEnv() {
        std::string templ = (std::filesystem::temp_directory_path() / "kes-host-XXXXXX").string();
        root_ = ::mkdtemp(templ.data());
        std::filesystem::create_directories(dataHome());
        ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
        ::setenv("XDG_STATE_HOME", stateHome().c_str(), 1);
        ::unsetenv("KES_FAKE_UAC");
    }
    ~StandinEnv() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    StandinEnv(const StandinEnv&) = delete;
    StandinEnv& operator=(const StandinEnv&) = delete;

    const std::string& root() const { return root_; }
    std::string dataHome() const { return root_ + "/data"; }
    std::string stateHome() const { return root_ + "/state"; }
    std::string componentDir() const { return dataHome() + "/Kestrel"; }
    std::string stateDir() const { return stateHome() + "/Kestrel"; }

  private:
    std::string root_;
};

} // namespace kes::test

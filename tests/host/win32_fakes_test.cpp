// The Windows fakes of wireguard.exe and sing-box.exe driven through the host's Win32 layer,
// under wine: a real service of the service manager, a proxy that carries traffic from its
// bound address, the system's taskkill.exe that ends it.
#include "channel_harness.h"
#include "fake_cases.h"
#include "win32_test_support.h"

#include "host/core/component_directory.h"
#include "host/core/tunnel_service.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <wincrypt.h>

using namespace kes;
using namespace kes::host;
using namespace kes::test;
using kes::host::win32::toUtf8;
using kes::host::win32::toWide;
using kes::test::fake_cases::conf;
using kes::test::fake_cases::tunnelConf;
namespace fs = std::filesystem;

namespace {

const std::string kService(kTunnelServiceName);

// A path of the build tree as this program sees it (wine shows the Linux root as Z:).
std::string hostPath(std::string path) {
    if (path.empty() || path[0] != '/')
        return path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return "Z:" + path;
}

std::string component(const std::string& name) {
    return hostPath(KES_COMPONENTS_DIR) + "\\" + name;
}

class ServiceHandle {
  public:
    explicit ServiceHandle(SC_HANDLE h) : h_(h) {}
    ~ServiceHandle() {
        if (h_)
            CloseServiceHandle(h_);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    SC_HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    SC_HANDLE h_;
};

// The tunnel service's process, 0 when it has none (or is not installed).
DWORD servicePid() {
    ServiceHandle m(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    ServiceHandle s(m ? OpenServiceW(m.get(), toWide(kService).c_str(), SERVICE_QUERY_STATUS) : nullptr);
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!s || !QueryServiceStatusEx(s.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                    sizeof status, &needed))
        return 0;
    return status.dwProcessId;
}

// The command line the service manager starts the service with.
std::string serviceCommand() {
    ServiceHandle m(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    ServiceHandle s(m ? OpenServiceW(m.get(), toWide(kService).c_str(), SERVICE_QUERY_CONFIG) : nullptr);
    if (!s)
        return {};
    DWORD needed = 0;
    QueryServiceConfigW(s.get(), nullptr, 0, &needed);
    std::string buf(needed, '\0');
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf.data());
    if (!QueryServiceConfigW(s.get(), config, needed, &needed) || !config->lpBinaryPathName)
        return {};
    return toUtf8(config->lpBinaryPathName);
}

// A tunnel service left by an earlier run that ended half-way: stopped, and deleted.
void removeLeftoverService() {
    ServiceHandle m(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    ServiceHandle s(m ? OpenServiceW(m.get(), toWide(kService).c_str(), SERVICE_STOP | DELETE) : nullptr);
    if (!s)
        return;
    SERVICE_STATUS ignored{};
    ControlService(s.get(), SERVICE_CONTROL_STOP, &ignored);
    DeleteService(s.get());
}

// The last lines of the fake wireguard's log (its install, uninstall and service runs).
std::string logTail() {
    wchar_t data[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"ProgramData", data, MAX_PATH);
    std::string log = slurp((n ? toUtf8(data) : std::string("C:\\ProgramData")) +
                            "\\KestrelFakes\\WireGuard\\wireguard.log");
    return log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

class Win32Fakes : public ::testing::Test {
  protected:
    void SetUp() override {
        removeLeftoverService();
        ASSERT_TRUE(eventually([] { return sys().services.query(kService) == ServiceState::NotInstalled; }));
        GetEnvironmentVariableW(L"LOCALAPPDATA", saved_, MAX_PATH);
        // A user folder with CJK and a blank: the fakes take their arguments as UTF-16.
        CreateDirectoryW(toWide(local / "用户 红隼").c_str(), nullptr);
        SetEnvironmentVariableW(L"LOCALAPPDATA", toWide(local / "用户 红隼").c_str());
        CreateDirectoryW(toWide(local / "用户 红隼\\Kestrel").c_str(), nullptr);
        // This build's fakes are the genuine components here (the test build's digest override).
        _putenv_s("KES_WIREGUARD_SHA256", slurp(component("wireguard.exe.sha256")).c_str());
        _putenv_s("KES_SINGBOX_SHA256", slurp(component("sing-box.exe.sha256")).c_str());
    }
    void TearDown() override {
        channel.call("disconnect"); // nothing of ours outlives the test
        SetEnvironmentVariableW(L"LOCALAPPDATA", saved_[0] ? saved_ : nullptr);
        _putenv_s("KES_WIREGUARD_SHA256", "");
        _putenv_s("KES_SINGBOX_SHA256", "");
    }

    // The component where the library's download leaves it (the host's own copy of an earlier
    // run is taken again when it is this build, replaced when not).
    void place(const std::string& name) {
        ASSERT_TRUE(CopyFileW(toWide(component(name)).c_str(),
                              toWide(local / "用户 红隼\\Kestrel\\" + name).c_str(), FALSE))
            << component(name);
    }
    Answer call(const std::string& method, Value args = {}) { return channel.call(method, std::move(args)); }
    // A connect that answers true, or the answer and the fakes' log when it does not.
    ::testing::AssertionResult connects(const std::string& text) {
        Answer a = call("connect", conf(text));
        if (a.value == Value(true))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "connect answered " << (a.isSuccess() ? "false" : a.code + " " + a.message)
               << "; the fakes' log ends:\n"
               << logTail();
    }
    static bool serviceGone() {
        return eventually([] { return sys().services.query(kService) == ServiceState::NotInstalled; });
    }

    TempDir local;
    wchar_t saved_[MAX_PATH] = {};
    ChannelHarness channel{sys()};
};

TEST_F(Win32Fakes, TheTunnelServiceRunsUnderTheServiceManager) {
    place("wireguard.exe");
    ASSERT_EQ(call("kernelReady").value, Value(true));
    ASSERT_TRUE(connects(tunnelConf()));
    EXPECT_EQ(sys().services.query(kService), ServiceState::Running);
    EXPECT_EQ(call("status").value, Value("connected"));
    // The service manager runs the host's verified copy with the service switch.
    const std::string copy = sys().paths.sharedDataDirectory() + "\\wireguard.exe";
    EXPECT_EQ(serviceCommand(), "\"" + copy + "\" /kes-tunnel-service kestrel");
    DWORD first = servicePid();
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(sys().processes.runsProgram(first, copy));

    // A second connect replaces the service with one on the new configuration.
    ASSERT_TRUE(connects(tunnelConf()));
    EXPECT_NE(servicePid(), first);
    EXPECT_FALSE(sys().processes.alive(first));

    EXPECT_EQ(call("disconnect").value, Value(true));
    EXPECT_TRUE(serviceGone());
    EXPECT_EQ(call("status").value, Value("disconnected"));
}

TEST_F(Win32Fakes, TunnelFaultsAndRefusals) {
    place("wireguard.exe");
    fake_cases::tunnelFaultsAndRefusals(
        channel, [] { return sys().services.query(kService) != ServiceState::NotInstalled; });
}

TEST_F(Win32Fakes, TheTunnelsCountersComeFromItsServicesPipe) {
    place("wireguard.exe");
    fake_cases::theTunnelsCountersComeFromItsService(channel);
}

TEST_F(Win32Fakes, FallbackProxyCarriesTrafficFromItsBoundAddress) {
    place("sing-box.exe");
    fake_cases::fallbackProxyCarriesTrafficFromItsBoundAddress(channel);
}

TEST_F(Win32Fakes, ASecondConnectProxyReplacesTheFirstProcess) {
    place("sing-box.exe");
    fake_cases::aSecondConnectProxyReplacesTheFirstProcess(channel);
}

TEST_F(Win32Fakes, AConfigurationSingboxCannotUseEndsItAtOnce) {
    place("sing-box.exe");
    fake_cases::aConfigurationSingboxCannotUseEndsItAtOnce(channel);
}

TEST_F(Win32Fakes, ElevatedSingboxIsEndedByTheSystemsTaskkill) {
    place("sing-box.exe");
    fake_cases::elevatedSingboxIsEndedByTaskkill(channel);
}

// ---- the service's reports to the devservice -------------------------------------------
// The recorder (https_recorder.py, around this program) names its origins, its CA and the
// file it writes each body to in the environment; without it the case is skipped.
std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The recorder's CA in the current user's ROOT store for as long as it lives. Only under
// wine: on Windows the store asks the user first, and the service runs as SYSTEM with a
// store of its own.
class TrustedCa {
  public:
    explicit TrustedCa(const std::string& der) : der_(der) {
        HCERTSTORE store = rootStore();
        ok_ = store && CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, bytes(), size(),
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        if (store)
            CertCloseStore(store, 0);
    }
    ~TrustedCa() { remove(der_); }
    TrustedCa(const TrustedCa&) = delete;
    TrustedCa& operator=(const TrustedCa&) = delete;
    bool ok() const { return ok_; }

    // Every copy of the certificate in the store.
    static bool remove(const std::string& der) {
        HCERTSTORE store = rootStore();
        PCCERT_CONTEXT cert = CertCreateCertificateContext(
            X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
        if (!store || !cert)
            return false;
        while (PCCERT_CONTEXT found =
                   CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, nullptr))
            if (!CertDeleteCertificateFromStore(found)) // frees `found`
                break;
        // Wine keeps the certificate in the registry after that: its key goes too.
        BYTE sha1[20];
        DWORD size = sizeof sha1;
        if (CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, sha1, &size)) {
            std::wstring key = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
            for (DWORD i = 0; i < size; ++i) {
                wchar_t hex[3];
                wsprintfW(hex, L"%02X", sha1[i]);
                key += hex;
            }
            RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
        }
        CertFreeCertificateContext(cert);
        CertCloseStore(store, 0);
        return true;
    }

  private:
    static HCERTSTORE rootStore() {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    }
    const BYTE* bytes() const { return reinterpret_cast<const BYTE*>(der_.data()); }
    DWORD size() const { return static_cast<DWORD>(der_.size()); }
    std::string der_;
    bool ok_ = false;
};

// The recorder's lines, "<address it listened on> <body>".
std::vector<std::string> recorded() {
    std::istringstream in(slurp(envText("KES_TEST_RECORDER_LOG")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool recordedCount(std::size_t n) {
    for (int i = 0; i < 2000; ++i) { // up to 20 s: two TLS reports under wine, on a busy machine
        if (recorded().size() >= n)
            return true;
        Sleep(10);
    }
    return false;
}

using Win32FakeReports = Win32Fakes;

TEST_F(Win32FakeReports, ServiceReportsUpAndDownOverVerifiedTls) {
    const std::string origin = envText("KES_TEST_RECORDER_ORIGIN");
    if (origin.empty())
        GTEST_SKIP() << "run by the test host_win32_fakes_reports, which puts the HTTPS recorder around it";
    if (!underWine())
        GTEST_SKIP()
            << "the recorder's CA goes into the user's ROOT store only under wine (Windows asks first)";
    const std::string der = slurp(envText("KES_TEST_RECORDER_CA"));
    ASSERT_FALSE(der.empty());
    TrustedCa::remove(der);
    const std::string report = "# kes-dev-report = " + origin + "/_dev/tunnel/n1\n";
    place("wireguard.exe");

    // An unknown CA: no report gets through, the tunnel still comes up.
    ASSERT_TRUE(connects(tunnelConf(report)));
    EXPECT_EQ(call("disconnect").value, Value(true));
    EXPECT_TRUE(serviceGone());
    EXPECT_TRUE(recorded().empty());

    TrustedCa trusted(der);
    ASSERT_TRUE(trusted.ok());
    ASSERT_TRUE(connects(tunnelConf(report)));
    ASSERT_TRUE(recordedCount(1)); // before "running": the exit check after it sees the tunnel
    EXPECT_EQ(recorded().at(0), "127.0.0.1 {\"up\":true}");
    EXPECT_EQ(call("disconnect").value, Value(true));
    ASSERT_TRUE(recordedCount(2));
    EXPECT_EQ(recorded().at(1), "127.0.0.1 {\"up\":false}");

    // A trusted certificate that names another address: refused, nothing sent.
    const std::string other =
        "# kes-dev-report = " + envText("KES_TEST_RECORDER_OTHER") + "/_dev/tunnel/n1\n";
    ASSERT_TRUE(connects(tunnelConf(other)));
    EXPECT_EQ(call("disconnect").value, Value(true));
    EXPECT_TRUE(serviceGone());
    EXPECT_EQ(recorded().size(), 2u);
}

} // namespace

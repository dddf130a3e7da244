// The report through WinHTTP, trusting the system's certificate store (under wine: the
// prefix's, where a test puts its CA). WinHTTP checks the chain and, for a host name, the
// name; for an IP address the address is matched against the certificate's subject
// alternative names here, since wine's name check knows no IP address entries. The body goes
// only after that check.
#include "https_post.h"

#include "host/platform/win32/wide.h"
#include "net.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <cstring>
#include <wincrypt.h>
#include <winhttp.h>

namespace kes::fakes {

namespace {
using host::win32::toUtf8;
using host::win32::toWide;

class Handle {
  public:
    explicit Handle(HINTERNET h) : h_(h) {}
    ~Handle() {
        if (h_)
            WinHttpCloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    HINTERNET h_;
};

std::string failed(const char* step) {
    return std::string(step) + " failed (error " + std::to_string(GetLastError()) + ")";
}

// The address bytes of an IP literal, empty for a name.
std::string addressBytes(const std::string& host) {
    unsigned char buf[16];
    if (::inet_pton(AF_INET, host.c_str(), buf) == 1)
        return std::string(reinterpret_cast<char*>(buf), 4);
    if (::inet_pton(AF_INET6, host.c_str(), buf) == 1)
        return std::string(reinterpret_cast<char*>(buf), 16);
    return {};
}

bool loopbackHost(const std::string& host, const std::string& address) {
    if (address.empty())
        return host == "localhost";
    if (address.size() == 4)
        return static_cast<unsigned char>(address[0]) == 127;
    return address == std::string(15, '\0') + '\1';
}

// The server's certificate names `address` among its subject alternative names.
bool certificateNames(HINTERNET request, const std::string& address) {
    PCCERT_CONTEXT cert = nullptr;
    DWORD size = sizeof cert;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || !cert)
        return false;
    bool named = false;
    PCERT_EXTENSION ext =
        CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
    CERT_ALT_NAME_INFO* info = nullptr;
    DWORD infoSize = 0;
    if (ext && CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData,
                                   ext->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &infoSize)) {
        for (DWORD i = 0; i < info->cAltEntry && !named; ++i) {
            const CERT_ALT_NAME_ENTRY& e = info->rgAltEntry[i];
            named = e.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && e.IPAddress.cbData == address.size() &&
                    std::memcmp(e.IPAddress.pbData, address.data(), address.size()) == 0;
        }
        LocalFree(info);
    }
    CertFreeCertificateContext(cert);
    return named;
}
} // namespace

PostResult httpsPost(const std::string& url, const std::string& json, std::chrono::milliseconds limit) {
    std::wstring wideUrl = toWide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (wideUrl.empty() || !WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts) ||
        parts.nScheme != INTERNET_SCHEME_HTTPS)
        return {false, "not an https URL: " + url};
    std::wstring wideHost(parts.lpszHostName, parts.dwHostNameLength);
    std::string host = toUtf8(wideHost);
    if (!host.empty() && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    std::wstring target = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                          std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    const std::string address = addressBytes(host);
    if (!loopbackHost(host, address))
        return {false, "refusing a report to a non-loopback address"};

    Handle session(WinHttpOpen(L"kestrel-fake-wireguard", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
        return {false, failed("WinHttpOpen")};
    int ms = static_cast<int>(limit.count());
    WinHttpSetTimeouts(session.get(), ms, ms, ms, ms);
    Handle connection(WinHttpConnect(session.get(), toWide(host).c_str(), parts.nPort, 0));
    if (!connection)
        return {false, failed("WinHttpConnect")};
    Handle request(WinHttpOpenRequest(connection.get(), L"POST", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!request)
        return {false, failed("WinHttpOpenRequest")};
    if (!address.empty()) {
        // Only the name check is WinHTTP's to skip; the chain is still checked, and the
        // address is checked below before anything but the request line and headers is sent.
        DWORD flags = SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
        WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }
    const wchar_t* headers = L"Content-Type: application/json\r\n";
    auto length = static_cast<DWORD>(json.size());
    if (!WinHttpSendRequest(request.get(), headers, static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0,
                            length, 0))
        return {false, failed("TLS connection (WinHttpSendRequest)")};
    if (!address.empty() && !certificateNames(request.get(), address))
        return {false, "the server's certificate does not name " + host};
    DWORD written = 0;
    if (!WinHttpWriteData(request.get(), json.data(), length, &written) || written != length)
        return {false, failed("sending the report")};
    if (!WinHttpReceiveResponse(request.get(), nullptr))
        return {false, failed("reading the answer")};
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    if (status < 200 || status > 299)
        return {false, "report answered: " + std::to_string(status)};
    return {true, {}};
}

} // namespace kes::fakes

#include "app/platform/authenticode.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <softpub.h>
#include <wintrust.h>

namespace kes::platform {

namespace {
std::wstring widen(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                        n);
    return out;
}
} // namespace

SignatureCheck verifyAuthenticode(const std::string& utf8Path) {
    const std::wstring path = widen(utf8Path);
    if (path.empty())
        return SignatureCheck::Untrusted;

    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();

    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    // Revocation lists are not fetched: the check must not hang on a network the update may
    // just have lost; signature and chain are verified in full.
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_SAFER_FLAG;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    switch (status) {
    case ERROR_SUCCESS:
        return SignatureCheck::Trusted;
    case static_cast<LONG>(TRUST_E_NOSIGNATURE):
    case static_cast<LONG>(TRUST_E_SUBJECT_FORM_UNKNOWN):
    case static_cast<LONG>(TRUST_E_PROVIDER_UNKNOWN):
        return SignatureCheck::Unsigned;
    default:
        return SignatureCheck::Untrusted;
    }
}

} // namespace kes::platform

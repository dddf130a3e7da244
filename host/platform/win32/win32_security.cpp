#include "host/platform/win32/win32_security.h"

#include <aclapi.h>
#include <sddl.h>

namespace kes::host::win32 {

SecurityAttributes::SecurityAttributes(const wchar_t* sddl) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_, nullptr))
        descriptor_ = nullptr;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
}

SecurityAttributes::~SecurityAttributes() {
    if (descriptor_)
        LocalFree(descriptor_);
}

bool takeOver(const std::wstring& path, const wchar_t* sddl) {
    SecurityAttributes sa(sddl);
    if (!sa.get())
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(sa.descriptor(), &present, &dacl, &defaulted) || !present)
        return false;
    PSID admins = nullptr;
    if (!ConvertStringSidToSidW(L"BA", &admins))
        return false;
    DWORD rc = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                     OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                         PROTECTED_DACL_SECURITY_INFORMATION,
                                     admins, nullptr, dacl, nullptr);
    LocalFree(admins);
    return rc == ERROR_SUCCESS;
}

} // namespace kes::host::win32

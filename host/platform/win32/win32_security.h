#pragma once
// Security descriptors for what only SYSTEM and the Administrators may read: the shared
// folder of the tunnel configuration, and private files.
#include <windows.h>

#include <memory>
#include <string>

namespace kes::host::win32 {

// SYSTEM and Administrators, inherited by everything inside, nothing from the parent.
inline constexpr const wchar_t* kPrivateFolderSddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// SYSTEM, Administrators and the file's owner, nothing inherited.
inline constexpr const wchar_t* kPrivateFileSddl = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;OW)";

class SecurityAttributes {
  public:
    explicit SecurityAttributes(const wchar_t* sddl);
    ~SecurityAttributes();
    SecurityAttributes(const SecurityAttributes&) = delete;
    SecurityAttributes& operator=(const SecurityAttributes&) = delete;
    // nullptr when the descriptor could not be built.
    SECURITY_ATTRIBUTES* get() { return descriptor_ ? &attributes_ : nullptr; }
    PSECURITY_DESCRIPTOR descriptor() const { return descriptor_; }

  private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

// Takes over an existing file or folder: the Administrators become its owner (an owner could
// otherwise grant itself access again) and the descriptor's DACL is put on it, protected from
// inheritance. False when either could not be set.
bool takeOver(const std::wstring& path, const wchar_t* sddl);

} // namespace kes::host::win32

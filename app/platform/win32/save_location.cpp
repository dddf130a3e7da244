#include "app/platform/save_location.h"

#include <QDir>
#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>
// after windows.h
#include <commdlg.h>

namespace kes::platform {

std::optional<QString> askSystemSaveLocation(const QString& suggested, const QString& extension) {
    std::vector<wchar_t> file(4096, L'\0');
    const std::wstring name = QDir::toNativeSeparators(suggested).toStdWString();
    name.copy(file.data(), std::min(name.size(), file.size() - 1));
    // "ZIP (*.zip)\0*.zip\0\0"
    const std::wstring ext = extension.toStdWString();
    std::wstring filter = ext + L" (*." + ext + L")";
    filter.push_back(L'\0');
    filter += L"*." + ext;
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrDefExt = ext.c_str();
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
    if (!GetSaveFileNameW(&dialog))
        return std::nullopt; // cancelled, or the dialog failed: nothing is written
    return QDir::fromNativeSeparators(QString::fromWCharArray(file.data()));
}

} // namespace kes::platform

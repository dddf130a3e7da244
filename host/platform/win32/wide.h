#pragma once
// UTF-8 <-> UTF-16 for the Win32 calls. Invalid input converts to the empty text.
#include <string>
#include <vector>

namespace kes::host::win32 {

std::wstring toWide(const std::string& utf8);
std::string toUtf8(const std::wstring& utf16);
std::string toUtf8(const wchar_t* utf16, std::size_t length);

// Arguments joined into one command line, quoted so that the standard parsing gives them
// back unchanged. Arguments with blanks, quotes or backslashes (paths)
// are put in quotation marks.
std::wstring quoteArgument(const std::wstring& arg);
std::wstring joinArguments(const std::vector<std::string>& args);

} // namespace kes::host::win32

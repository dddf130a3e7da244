#pragma once
// What the host program needs of the desktop beyond the core's interfaces: its own arguments,
// the console, the UI thread's COM apartment and the native window's frame. Win32, or no-ops
// (and argv as given) in the Linux stand-in.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kes::host {

// The process's arguments without the program, as UTF-8. On Windows they come from the wide
// command line, split by the system's rules; an argument that is not valid UTF-16 becomes "".
std::vector<std::string> processArguments(int argc, char** argv);

// A program started from a console writes to that console; one started by a debugger without a
// console gets a new one for its standard output and error.
void attachConsole();

// The UI thread's COM apartment (single-threaded), entered before the window exists.
void enterUiThread();
void leaveUiThread();

// The native window (an HWND on Windows) given as a number, so no window type leaks out.
using NativeWindow = std::uintptr_t;

// A dark or light title bar (DWMWA_USE_IMMERSIVE_DARK_MODE).
void setDarkTitleBar(NativeWindow window, bool dark);
// While cloaked the window exists and draws but is not seen (DWMWA_CLOAK); it is uncloaked on
// its first frame, so nobody sees an empty frame.
void setCloaked(NativeWindow window, bool cloaked);
// The window's class takes the program's icon (resource 101), big and small: Qt looks only for
// a resource named "IDI_ICON1", so without this the title bar and the task bar show none.
void useProgramIcon(NativeWindow window);
// Whether a native message (Qt's event type name and message pointer) says that the system's
// colours or light/dark setting changed.
bool isColourChange(std::string_view eventType, const void* message);

} // namespace kes::host

#pragma once
// What the system's OpenGL or Direct3D would draw the window with, as far as it can be told
// without loading a driver (loading a software rasteriser is what costs). Its own small
// library: only the program asks, and on Linux it speaks to the X server.
namespace kes::host {

enum class Rasteriser { hardware, software, unknown };

// Windows: the adapter Direct3D takes first, as DXGI lists it (the software one is "Microsoft
// Basic Render Driver"). Linux: software when LIBGL_ALWAYS_SOFTWARE asks for it, when there is
// no GPU render node to open, or when the X server the window goes to offers no direct rendering
// (neither DRI3 nor DRI2: Xvfb, remote X servers).
Rasteriser graphicsRasteriser();

} // namespace kes::host

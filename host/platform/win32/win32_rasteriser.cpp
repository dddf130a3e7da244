#include "host/platform/rasteriser.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <dxgi.h>

namespace kes::host {

namespace {
// Windows' own names for its software adapter (WARP): "Microsoft Basic Render Driver".
constexpr UINT kMicrosoftVendor = 0x1414;
constexpr UINT kBasicRenderDriver = 0x8c;
// IID_IDXGIFactory1, written out so that no GUID library is needed.
constexpr GUID kFactory1 = {0x770aae78, 0xf26f, 0x4dba, {0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87}};
} // namespace

Rasteriser graphicsRasteriser() {
    // dxgi.dll is looked up when asked, so the program starts where it is missing.
    HMODULE dxgi = LoadLibraryW(L"dxgi.dll");
    if (!dxgi)
        return Rasteriser::unknown;
    using Create = HRESULT(WINAPI*)(REFIID, void**);
    const auto create =
        reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(dxgi, "CreateDXGIFactory1")));
    Rasteriser result = Rasteriser::unknown;
    IDXGIFactory1* factory = nullptr;
    if (create && SUCCEEDED(create(kFactory1, reinterpret_cast<void**>(&factory))) && factory) {
        IDXGIAdapter1* adapter = nullptr;
        const HRESULT found = factory->EnumAdapters1(0, &adapter); // the one Direct3D takes by default
        if (found == DXGI_ERROR_NOT_FOUND) {
            result = Rasteriser::software; // no adapter at all
        } else if (SUCCEEDED(found) && adapter) {
            DXGI_ADAPTER_DESC1 desc{};
            if (SUCCEEDED(adapter->GetDesc1(&desc))) {
                const bool software =
                    (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0 ||
                    (desc.VendorId == kMicrosoftVendor && desc.DeviceId == kBasicRenderDriver);
                result = software ? Rasteriser::software : Rasteriser::hardware;
            }
            adapter->Release();
        }
        factory->Release();
    }
    FreeLibrary(dxgi);
    return result;
}

} // namespace kes::host

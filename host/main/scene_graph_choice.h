#pragma once
// Which scene graph the window draws with. Without a usable GPU the system's OpenGL or
// Direct3D is a software rasteriser (Mesa's llvmpipe or softpipe, Windows' "Microsoft Basic
// Render Driver"), which draws every frame on the CPU through a large driver of its own; Qt
// Quick's software scene graph then draws the same screens with less memory and an earlier
// first frame. An explicit choice in the environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND)
// always wins: QSG_RHI_BACKEND=opengl keeps OpenGL on a software rasteriser, and
// QT_QUICK_BACKEND=software takes the software scene graph anywhere.
#include "host/platform/rasteriser.h"

#include <functional>
#include <string_view>

namespace kes::host {

struct SceneGraphEnvironment {
    std::string_view quickBackend; // QT_QUICK_BACKEND, empty when not set
    std::string_view rhiBackend;   // QSG_RHI_BACKEND, empty when not set
};

// True when the host is to ask Qt Quick for its software scene graph; false leaves the choice
// to Qt (its default, or what the environment asks for). `rasteriser` is asked only when the
// environment leaves the choice open.
bool softwareSceneGraphWanted(const SceneGraphEnvironment& environment,
                              const std::function<Rasteriser()>& rasteriser);

} // namespace kes::host

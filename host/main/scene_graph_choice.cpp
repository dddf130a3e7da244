#include "host/main/scene_graph_choice.h"

namespace kes::host {

bool softwareSceneGraphWanted(const SceneGraphEnvironment& environment,
                              const std::function<Rasteriser()>& rasteriser) {
    if (!environment.quickBackend.empty() || !environment.rhiBackend.empty())
        return false; // chosen by whoever started us
    // Unknown keeps Qt's default: a GPU that could not be asked is still likely a GPU.
    return rasteriser() == Rasteriser::software;
}

} // namespace kes::host

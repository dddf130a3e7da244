#pragma once
// The digests this build expects of the components (common/component_digests.h), for the
// system's own Platform.
#include "host/platform/platform.h"

namespace kes::host {

class BuiltDigests final : public ComponentDigests {
  public:
    std::string expected(std::string_view name) override;
};

} // namespace kes::host

#pragma once
// The one failure of the tunnel components: a message shown to the user unchanged.
#include "app/services/user_error.h"

namespace kes {

class KernelError : public UserError {
  public:
    using UserError::UserError;
};

} // namespace kes

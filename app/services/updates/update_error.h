#pragma once
// A failed update step; the message is shown to the user unchanged.
#include "app/services/user_error.h"

namespace kes {

class UpdateError : public UserError {
  public:
    using UserError::UserError;
};

} // namespace kes

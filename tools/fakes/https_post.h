#pragma once
// One verified HTTPS POST to a loopback address. On Linux it trusts the CA file of
// KES_EXTRA_CA (the system store when it is not set); on Windows the system's store.
#include <chrono>
#include <string>

namespace kes::fakes {

struct PostResult {
    bool ok = false;   // a 2xx answer
    std::string error; // why not
};

PostResult httpsPost(const std::string& url, const std::string& json, std::chrono::milliseconds limit);

} // namespace kes::fakes

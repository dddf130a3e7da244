#include "program_args.h"

namespace kes::fakes {

std::vector<std::string> programArguments(int argc, char** argv) {
    return {argv, argv + argc};
}

} // namespace kes::fakes

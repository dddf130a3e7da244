#pragma once
// What the fuzz targets share: a broken property stops the run like a crash, so libFuzzer keeps
// the input that broke it.
#include <cstdio>
#include <cstdlib>

#define KES_FUZZ_REQUIRE(cond)                                                                               \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__);                \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

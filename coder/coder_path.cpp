// Which path the batch coder takes: what the processor reports, asked once.
#include <cstdlib>
#include <cstring>

#include "batch_coder.h"

namespace wordcode {

namespace {

// Automatic passes on every processor, since it resolves to a path that runs.
bool processorRuns(CoderPath path) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    switch (path) {
        case CoderPath::Avx2: return avx2;
        case CoderPath::Avx512:
            return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
        default: return true;
    }
#else
    return path == CoderPath::Automatic || path == CoderPath::Portable;
#endif
}

CoderPath chooseAutomatic() {
#if defined(WORDCODE_PORTABLE_CODER)
    return CoderPath::Portable;
#else
    const char* asked = std::getenv("WORDCODE_CODER_PATH");
    // An empty value counts as unset; a name that matches none of the three falls through to the
    // search below.
    if (asked != nullptr && *asked != '\0') {
        for (const CoderPath path : {CoderPath::Portable, CoderPath::Avx2, CoderPath::Avx512}) {
            if (std::strcmp(asked, BatchCoder::decodePathName(path)) == 0) {
                // A known path the processor lacks gives Portable, not the next widest: "avx512"
                // where only Avx2 runs yields Portable.
                return processorRuns(path) ? path : CoderPath::Portable;
            }
        }
    }
    for (const CoderPath widest : {CoderPath::Avx512, CoderPath::Avx2}) {
        if (processorRuns(widest)) {
            return widest;
        }
    }
    return CoderPath::Portable;
#endif
}

}  // namespace

bool BatchCoder::decodePathRuns(CoderPath path) {
    return processorRuns(path);
}

CoderPath BatchCoder::decodePathByDefault() {
    // Initialised once, even under concurrent first calls, so later changes to the environment
    // have no effect.
    static const CoderPath chosen = chooseAutomatic();
    return chosen;
}

const char* BatchCoder::decodePathName(CoderPath path) {
    switch (path) {
        case CoderPath::Portable: return "portable";
        case CoderPath::Avx2: return "avx2";
        case CoderPath::Avx512: return "avx512";
        // Automatic takes its chosen path's name. chooseAutomatic never returns Automatic, so this
        // recurses once, and it passes only named paths here, so the static's initialisation is
        // not re-entered.
        default: return decodePathName(decodePathByDefault());
    }
}

}  // namespace wordcode

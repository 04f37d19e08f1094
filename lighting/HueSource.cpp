#include "lighting/HueSource.h"

#include <chrono>

namespace qm::lighting {

void ClockHueSource::reseed() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // minstd_rand must not be seeded with a multiple of its modulus.
    engine_.seed(static_cast<uint32_t>(ns % 2147483646) + 1);
}

int ClockHueSource::nextHue() {
    return static_cast<int>(engine_() % 255);
}

}  // namespace qm::lighting

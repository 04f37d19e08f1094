// Where the preview's random hues come from. Injectable so the reactive
// imitations can be replayed in tests.
#pragma once

#include <cstdint>
#include <random>

namespace qm::lighting {

class HueSource {
  public:
    virtual ~HueSource() = default;
    // Called once at the start of every preview step.
    virtual void reseed() {}
    // A hue 0..254 (an index into the second colour wheel).
    virtual int nextHue() = 0;
};

// Reseeded from the monotonic clock on every step, as the preview always was.
class ClockHueSource : public HueSource {
  public:
    void reseed() override;
    int nextHue() override;

  private:
    std::minstd_rand engine_{1};
};

}  // namespace qm::lighting

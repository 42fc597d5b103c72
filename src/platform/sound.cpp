/*
 * Amplitude gain is 10^(h/2000): 0 gives 1, -3000 about 0.032.
 */
#include "platform/sound.h"

#include <cmath>

namespace platform {

float SoundDevice::Gain(int hundredthsDb) {
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

}  // namespace platform

// One playback stream on an ALSA device: 16-bit mono at the synthesiser's rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "hosts/terminal/audio/alsa_library.h"

namespace rx {

class AlsaPcm {
 public:
  // Opens the device without waiting for it to be free; nullptr when it cannot play.
  static std::unique_ptr<AlsaPcm> open(const AlsaLibrary& alsa, const char* device,
                                       int64_t latency_us);
  ~AlsaPcm();

  // Samples written and not yet played; 0 once the stream has run dry.
  int64_t queued();
  // Writes all of it, recovering from an underrun; false when the device is gone.
  bool write(const int16_t* samples, size_t n);
  // Throws away whatever is queued: the tone stops now.
  void drop();

 private:
  AlsaPcm(const AlsaLibrary& alsa, AlsaLibrary::Pcm* pcm) : alsa_(alsa), pcm_(pcm) {}
  const AlsaLibrary& alsa_;
  AlsaLibrary::Pcm* pcm_;
  bool running_ = false;
};

}  // namespace rx

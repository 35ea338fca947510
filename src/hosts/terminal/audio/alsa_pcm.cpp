#include "hosts/terminal/audio/alsa_pcm.h"

#include "hosts/terminal/audio/square_synth.h"

namespace rx {

std::unique_ptr<AlsaPcm> AlsaPcm::open(const AlsaLibrary& alsa, const char* device,
                                       int64_t latency_us) {
  AlsaLibrary::Pcm* pcm = nullptr;
  // Non-blocking open: a device held by another program fails at once instead of hanging
  // the game's start. Writes block again; the audio thread paces them anyway.
  if (alsa.pcm_open(&pcm, device, AlsaLibrary::kStreamPlayback, AlsaLibrary::kOpenNonblock) < 0)
    return nullptr;
  if (alsa.pcm_nonblock(pcm, 0) < 0 ||
      alsa.pcm_set_params(pcm, AlsaLibrary::kFormatS16Le, AlsaLibrary::kAccessRwInterleaved, 1,
                          kAudioRate, 1, unsigned(latency_us)) < 0) {
    alsa.pcm_close(pcm);
    return nullptr;
  }
  return std::unique_ptr<AlsaPcm>(new AlsaPcm(alsa, pcm));
}

AlsaPcm::~AlsaPcm() {
  alsa_.pcm_drop(pcm_);
  alsa_.pcm_close(pcm_);
}

int64_t AlsaPcm::queued() {
  long frames = 0;
  int err = alsa_.pcm_delay(pcm_, &frames);
  if (err < 0) {
    // Run dry while silent: make the stream ready for the next tone.
    alsa_.pcm_recover(pcm_, err, 1);
    running_ = false;
    return 0;
  }
  return running_ && frames > 0 ? frames : 0;
}

bool AlsaPcm::write(const int16_t* samples, size_t n) {
  for (int recoveries = 0; n > 0;) {
    long done = alsa_.pcm_writei(pcm_, samples, n);
    if (done < 0) {
      // An underrun or a suspend is recovered; an error that keeps coming back is not.
      if (++recoveries > 3 || alsa_.pcm_recover(pcm_, int(done), 1) < 0) return false;
      running_ = false;
      continue;
    }
    samples += done;
    n -= size_t(done);
  }
  // The stream would wait for a full buffer before it starts; the timeline has already put
  // the latency in front of the first tone, so start now.
  if (!running_) {
    alsa_.pcm_start(pcm_);
    running_ = true;
  }
  return true;
}

void AlsaPcm::drop() {
  alsa_.pcm_drop(pcm_);
  running_ = false;
}

}  // namespace rx

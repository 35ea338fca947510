// The few functions of the ALSA library that the audio output calls, looked up at run time
// so that the game builds without audio headers and runs, silent, without the library.
#pragma once

namespace rx {

struct AlsaLibrary {
  // The library's handle types, opaque here.
  using Pcm = void;
  using ErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                const char* fmt, ...);

  static constexpr int kStreamPlayback = 0;
  static constexpr int kFormatS16Le = 2;
  static constexpr int kAccessRwInterleaved = 3;
  static constexpr int kOpenNonblock = 1;

  int (*pcm_open)(Pcm** pcm, const char* name, int stream, int mode);
  int (*pcm_nonblock)(Pcm* pcm, int nonblock);
  int (*pcm_set_params)(Pcm* pcm, int format, int access, unsigned channels, unsigned rate,
                        int soft_resample, unsigned latency_us);
  long (*pcm_writei)(Pcm* pcm, const void* buffer, unsigned long frames);
  int (*pcm_recover)(Pcm* pcm, int err, int silent);
  int (*pcm_delay)(Pcm* pcm, long* frames);
  int (*pcm_start)(Pcm* pcm);
  int (*pcm_drop)(Pcm* pcm);
  int (*pcm_close)(Pcm* pcm);
  int (*lib_error_set_handler)(ErrorHandler handler);

  // Loads libasound.so.2 and silences its messages on standard error, which would tear the
  // game's screen. Returns nullptr when the library or one of the functions is missing.
  static const AlsaLibrary* load();
  static void unload();
};

// False when the list of configuration files (ALSA_CONFIG_PATH: separated by ':' or ' ')
// names something that is neither a file nor a directory: reading a device or a FIFO as the
// configuration would never end or would take the player's keys. Unset is fine.
bool alsa_config_path_usable(const char* list);

}  // namespace rx

/*
 * Binds the ALSA library at run time: load returns a table of its functions, or null when the
 * library or a required function is absent. Both methods share handle, which is non-null only
 * while the library is open.
 */
#include "platform/audio/alsa_library.h"

#include <dlfcn.h>

namespace rx {

namespace {

void* handle = nullptr;
AlsaLibrary library;

void quiet(const char*, int, const char*, int, const char*, ...) {}

template <typename Fn>
bool find(Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  return fn != nullptr;
}

}  // namespace

const AlsaLibrary* AlsaLibrary::load() {
  // Loads are not counted: a repeated call gives the same table, and one unload ends it for every
  // holder.
  if (handle) return &library;
  handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  AlsaLibrary& l = library;
  bool complete = find(l.pcm_open, "snd_pcm_open") && find(l.pcm_nonblock, "snd_pcm_nonblock") &&
                  find(l.pcm_set_params, "snd_pcm_set_params") &&
                  find(l.pcm_writei, "snd_pcm_writei") && find(l.pcm_recover, "snd_pcm_recover") &&
                  find(l.pcm_delay, "snd_pcm_delay") && find(l.pcm_start, "snd_pcm_start") &&
                  find(l.pcm_drop, "snd_pcm_drop") && find(l.pcm_close, "snd_pcm_close") &&
                  find(l.lib_error_set_handler, "snd_lib_error_set_handler");
  if (!complete) {
    // This also clears handle, so a later load tries again from the start.
    unload();
    return nullptr;
  }
  l.lib_error_set_handler(quiet);
  return &library;
}

void AlsaLibrary::unload() {
  if (!handle) return;
  // The library keeps the configuration it read for the whole process; it goes with it.
  using FreeConfig = int (*)();
  // This function is optional, and must run before dlclose, which can unmap its code.
  if (auto free_config =
          reinterpret_cast<FreeConfig>(dlsym(handle, "snd_config_update_free_global")))
    free_config();
  dlclose(handle);
  handle = nullptr;
}

}  // namespace rx

#include "hosts/terminal/audio/alsa_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>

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
  if (auto free_config =
          reinterpret_cast<FreeConfig>(dlsym(handle, "snd_config_update_free_global")))
    free_config();
  dlclose(handle);
  handle = nullptr;
}

bool alsa_config_path_usable(const char* list) {
  if (!list) return true;
  char path[PATH_MAX];  // no allocation: the start may be short of memory
  size_t length = 0;
  for (const char* p = list;; ++p) {
    if (*p && *p != ':' && *p != ' ') {
      if (length + 1 < sizeof path) path[length] = *p;
      ++length;
      continue;
    }
    struct stat st;
    // A name that is not there is the library's to report; a FIFO is not opened to look.
    if (length > 0 && length < sizeof path) {
      path[length] = 0;
      if (stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
    }
    length = 0;
    if (!*p) return true;
  }
}

}  // namespace rx

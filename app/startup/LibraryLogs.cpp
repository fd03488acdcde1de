#include "app/startup/LibraryLogs.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "TsAudio/Audio/Decode/SoundFile/Decoder.h"
#include "app-frame/AppLog.h"

extern "C" {
#include <libavutil/log.h>
}

namespace TavroApp {

namespace {

// The sound libraries are PortAudio's: they are only looked up where the
// process has them loaded already, never loaded for this.
void* loadedLibrary(const char* name) { return ::dlopen(name, RTLD_NOW | RTLD_NOLOAD); }

// ALSA's error handler: (file, line, function, error, format, ...).
typedef void (*AlsaErrorHandler)(const char*, int, const char*, int, const char*, ...);
typedef int (*AlsaSetErrorHandler)(AlsaErrorHandler);
// JACK's error and information callbacks.
typedef void (*JackMessage)(const char*);
typedef void (*JackSetMessage)(JackMessage);

extern "C" void alsaMessage(const char* file, int line, const char* function, int error, const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  const int n = std::vsnprintf(text, sizeof text, format ? format : "", arguments);
  va_end(arguments);
  if (n < 0) return;
  if (error != 0)
    AppLog::writef("alsa", "%s:%d (%s) %s: error %d", file ? file : "?", line, function ? function : "?", text, error);
  else
    AppLog::writef("alsa", "%s:%d (%s) %s", file ? file : "?", line, function ? function : "?", text);
}

extern "C" void jackError(const char* text) { AppLog::write("jack", text); }
extern "C" void jackInfo(const char* text) { AppLog::write("jack info", text); }

// FFmpeg may write a line in several calls: the prefix ("[aac @ 0x...]")
// goes before the first text of each line only.
thread_local int t_ffmpegPrefix = 1;

extern "C" void ffmpegMessage(void* context, int level, const char* format, va_list arguments) {
  if (level > av_log_get_level()) return;
  char text[1024];
  if (av_log_format_line2(context, level, format, arguments, text, sizeof text, &t_ffmpegPrefix) < 0) return;
  AppLog::write("ffmpeg", text);
}

extern "C" void mp3Message(const char* text) { AppLog::write("sndfile", text); }

LibraryLogRouting install() {
  LibraryLogRouting routed;
  if (void* alsa = loadedLibrary("libasound.so.2")) {
    if (auto set = reinterpret_cast<AlsaSetErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
      routed.alsa = set(&alsaMessage) == 0;
  }
  if (void* jack = loadedLibrary("libjack.so.0")) {
    auto setError = reinterpret_cast<JackSetMessage>(::dlsym(jack, "jack_set_error_function"));
    auto setInfo = reinterpret_cast<JackSetMessage>(::dlsym(jack, "jack_set_info_function"));
    if (setError) setError(&jackError);
    if (setInfo) setInfo(&jackInfo);
    routed.jack = setError && setInfo;
  }
  av_log_set_callback(&ffmpegMessage);
  routed.ffmpeg = true;
  Audio::Decode::SoundFile::SetMessageHandler(&mp3Message);
  routed.mp3 = true;
  return routed;
}

}  // namespace

LibraryLogRouting routeLibraryLogs() {
  static std::once_flag once;
  static LibraryLogRouting routed;
  std::call_once(once, [] { routed = install(); });
  return routed;
}

}  // namespace TavroApp

#include "app/startup/LibraryLogs.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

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

// A library that says the same line again and again (a decoder on a damaged
// file, once per frame) fills the log with it: a line equal to the one
// before from the same library is counted, and the count is told at 10,
// 100, 1000 ... and when another line comes.
struct RepeatedLine {
  std::mutex mutex;
  std::string source, text;
  unsigned long repeats = 0;
  unsigned long nextNote = 10;
};

RepeatedLine& repeated() {
  static RepeatedLine* line = new RepeatedLine;
  return *line;
}

void writeLine(const char* source, const char* text) {
  RepeatedLine& last = repeated();
  std::lock_guard<std::mutex> hold(last.mutex);
  const std::string from = source ? source : "";
  std::string said = text ? text : "";
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  if (from == last.source && said == last.text) {
    ++last.repeats;
    if (last.repeats + 1 == last.nextNote) {
      AppLog::writef(source, "(the line before, %lu times so far)", last.repeats + 1);
      last.nextNote *= 10;
    }
    return;
  }
  if (last.repeats > 0 && last.repeats + 1 != last.nextNote / 10)
    AppLog::writef(last.source.c_str(), "(the line before, %lu times in all)", last.repeats + 1);
  last.source = from;
  last.text = said;
  last.repeats = 0;
  last.nextNote = 10;
  AppLog::write(source, text);
}

void writeLinef(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
void writeLinef(const char* source, const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  const int n = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (n >= 0) writeLine(source, text);
}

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
    writeLinef("alsa", "%s:%d (%s) %s: error %d", file ? file : "?", line, function ? function : "?", text, error);
  else
    writeLinef("alsa", "%s:%d (%s) %s", file ? file : "?", line, function ? function : "?", text);
}

extern "C" void jackError(const char* text) { writeLine("jack", text); }
extern "C" void jackInfo(const char* text) { writeLine("jack info", text); }

// FFmpeg may write a line in several calls: the prefix ("[aac @ 0x...]")
// goes before the first text of each line only.
thread_local int t_ffmpegPrefix = 1;

extern "C" void ffmpegMessage(void* context, int level, const char* format, va_list arguments) {
  if (level > av_log_get_level()) return;
  char text[1024];
  if (av_log_format_line2(context, level, format, arguments, text, sizeof text, &t_ffmpegPrefix) < 0) return;
  writeLine("ffmpeg", text);
}

extern "C" void mp3Message(const char* text) { writeLine("sndfile", text); }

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

// What the sound and codec libraries print goes to the application's log and
// never to the terminal: each library is made to complain for real.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app-frame/AppLog.h"
#include "app/startup/LibraryLogs.h"
#include "tests/support/CapturedOutput.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {



// ALSA's and JACK's entry points, looked up in the libraries PortAudio loads.
typedef int (*PcmOpen)(void**, const char*, int, int);
typedef int (*PcmClose)(void*);
typedef void* (*JackClientOpen)(const char*, int, int*, ...);
typedef int (*JackClientClose)(void*);
const int kJackNoStartServer = 0x01;

TEST(LibraryLogs, TheLibrariesComplainIntoTheLogAndNotTheTerminal) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("tavro-library-logs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path log = folder / "log.txt";
  ASSERT_TRUE(AppLog::openAt(log.string(), false));

  const TavroApp::LibraryLogRouting routed = TavroApp::routeLibraryLogs();
  EXPECT_TRUE(routed.ffmpeg);
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  void* jack = ::dlopen("libjack.so.0", RTLD_NOW | RTLD_NOLOAD);
  // PortAudio, which the program links, brings both.
  ASSERT_NE(alsa, nullptr);
  ASSERT_NE(jack, nullptr);
  EXPECT_TRUE(routed.alsa);
  EXPECT_TRUE(routed.jack);
  // Once per process: a second call answers the same.
  EXPECT_TRUE(TavroApp::routeLibraryLogs().alsa);

  const std::string terminal = TestSupport::capturedOutput(folder / "terminal.txt", [&] {
    av_log(nullptr, AV_LOG_ERROR, "codec library speaking %d\n", 7);
    auto pcmOpen = reinterpret_cast<PcmOpen>(::dlsym(alsa, "snd_pcm_open"));
    auto pcmClose = reinterpret_cast<PcmClose>(::dlsym(alsa, "snd_pcm_close"));
    ASSERT_NE(pcmOpen, nullptr);
    void* pcm = nullptr;
    EXPECT_LT(pcmOpen(&pcm, "tavro_no_such_pcm", 0, 0), 0);
    if (pcm) pcmClose(pcm);
    auto clientOpen = reinterpret_cast<JackClientOpen>(::dlsym(jack, "jack_client_open"));
    auto clientClose = reinterpret_cast<JackClientClose>(::dlsym(jack, "jack_client_close"));
    ASSERT_NE(clientOpen, nullptr);
    int status = 0;
    // No server runs here: the library says so and returns none.
    if (void* client = clientOpen("tavro-log-test", kJackNoStartServer, &status)) clientClose(client);
  });
  ::dlclose(alsa);
  ::dlclose(jack);

  const std::string logged = TestSupport::fileText(log);
  EXPECT_EQ(terminal, "");
  EXPECT_NE(logged.find("[ffmpeg] codec library speaking 7"), std::string::npos) << logged;
  EXPECT_NE(logged.find("[alsa] "), std::string::npos) << logged;
  EXPECT_NE(logged.find("tavro_no_such_pcm"), std::string::npos) << logged;
  EXPECT_NE(logged.find("[jack"), std::string::npos) << logged;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

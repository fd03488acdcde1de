// What the sound and codec libraries print goes to the application's log and
// never to the terminal: each library is made to complain for real.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsAudio/Audio/Decode/Factory.h"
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


// A library that says one line over and over (as the MP3 decoder does for
// each damaged frame) leaves the line once and a count of it, not a copy per
// call; another line afterwards comes through, with the final count before.
TEST(LibraryLogs, ALineSaidOverAndOverIsLoggedOnceWithItsCount) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("tavro-library-logs-repeat-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path log = folder / "log.txt";
  ASSERT_TRUE(AppLog::openAt(log.string(), false));
  ASSERT_TRUE(TavroApp::routeLibraryLogs().ffmpeg);
  for (int i = 0; i < 80; ++i) av_log(nullptr, AV_LOG_ERROR, "bad frame header\n");
  av_log(nullptr, AV_LOG_ERROR, "another line\n");
  const std::string logged = TestSupport::fileText(log);
  size_t copies = 0;
  for (size_t at = logged.find("] bad frame header"); at != std::string::npos;
       at = logged.find("] bad frame header", at + 1))
    ++copies;
  EXPECT_EQ(copies, 1u) << logged;
  EXPECT_NE(logged.find("(the line before, 10 times so far)"), std::string::npos) << logged;
  EXPECT_NE(logged.find("(the line before, 80 times in all)"), std::string::npos) << logged;
  EXPECT_LT(logged.find("80 times in all"), logged.find("another line")) << logged;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// A damaged MP3, decoded as the application decodes: the MP3 library inside
// the sound-file library resyncs over the damage without a word to the
// terminal, and the log tells that the decoding ended short.
TEST(LibraryLogs, ADamagedMP3DecodesWithoutATerminalWord) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("tavro-library-logs-mp3-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path log = folder / "log.txt";
  const std::filesystem::path mp3 = folder / "damaged.mp3";
  ASSERT_TRUE(AppLog::openAt(log.string(), false));
  EXPECT_TRUE(TavroApp::routeLibraryLogs().mp3);

  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  SNDFILE* out = sf_open(mp3.c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
  std::vector<float> tone(2 * 88200);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(i / 2) / 44100));
  EXPECT_EQ(sf_writef_float(out, tone.data(), 88200), 88200);
  sf_close(out);
  // Every 97th byte past the first frames overwritten.
  std::string bytes = TestSupport::fileText(mp3);
  ASSERT_GT(bytes.size(), 8000u);
  for (size_t i = 2000; i + 2000 < bytes.size(); i += 97) bytes[i] = char((i * 31) & 0xff);
  std::ofstream(mp3, std::ios::binary | std::ios::trunc) << bytes;

  uint64_t decoded = 0;
  const std::string terminal = TestSupport::capturedOutput(folder / "terminal.txt", [&] {
    std::shared_ptr<Audio::Decode::Stream> decoder =
        Audio::Decode::OpenDecoder(Util::FilePath(String(mp3.c_str())));
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->Sync().numChannels, 2);
    std::vector<float> block(2 * 4096);
    uint32_t read = 0;
    do {
      decoder->ReadFloatInterleaved(4096, block.data(), &read);
      decoded += read;
    } while (read > 0);
  });
  EXPECT_GT(decoded, 0u);
  EXPECT_EQ(terminal, "");
  const std::string logged = TestSupport::fileText(log);
  EXPECT_NE(logged.find("[sndfile] " + mp3.string() + ": decoding ended at frame "), std::string::npos) << logged;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

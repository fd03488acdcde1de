#pragma once

// A private folder per test for the project folders, sessions and
// preferences, and short audio files written with libsndfile.
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/SystemInfo.h"

namespace startup_test {

// Sets TMPDIR and XDG_CONFIG_HOME to folders of its own for this process
// and puts them back, and removes the folder, when it goes. The exciter's
// cache stays in the test home, where the fixture put the small models.
class PrivateFolders {
 public:
  PrivateFolders() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tavro-startup-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) ADD_FAILURE() << "mkdtemp failed";
    root_ = buffer.data();
    std::filesystem::create_directories(root_ / "tmp");
    std::filesystem::create_directories(root_ / "config");
    std::filesystem::create_directories(root_ / "media");
    keep("TMPDIR", (root_ / "tmp").string());
    keep("XDG_CONFIG_HOME", (root_ / "config").string());
  }
  ~PrivateFolders() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path media(const std::string& name) const { return root_ / "media" / name; }
  std::filesystem::path temporary() const { return root_ / "tmp"; }

 private:
  void keep(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Gives analytics the user's consent with nothing left to report at start-up
// (usage values and the day of last use as they are now), and a collection
// host that refuses at once.
inline void giveAnalyticsConsent(const char* applicationDomain) {
  Util::ConfigFile analytics{String("com.tessaly.Tavro7.Analytics")};
  analytics.SetBool(String("EnableAnalytics"), true);
  analytics.SetString(String("AnalyticsHost"), String("127.0.0.1:1"));
  analytics.SetString(String("AnalyticsScheme"), String("http"));
  String os = Util::GetOSVersionString();
  analytics.SetString(String("Usage/OS"), os.IsNull() ? String("") : os);
  const unsigned cores = Util::GetProcessorCount();
  analytics.SetUInt(String("Usage/NumCpuCores"), cores < 1 ? 1u : cores);
  analytics.Synchronize();
  Util::ConfigFile preferences{String(applicationDomain)};
  preferences.SetInt(String("AnalyticsDayLastOpened"), static_cast<int>(std::time(nullptr) / 86400));
  preferences.Synchronize();
}

// A stereo 16-bit WAV file of a quiet sine, `frames` long.
inline void writeWav(const std::filesystem::path& path, int rate, int frames, double frequency = 440.0) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> samples(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const float v = static_cast<float>(0.25 * std::sin(2.0 * M_PI * frequency * i / rate));
    samples[2 * static_cast<size_t>(i)] = v;
    samples[2 * static_cast<size_t>(i) + 1] = -v;
  }
  EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
  sf_close(file);
}

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace startup_test

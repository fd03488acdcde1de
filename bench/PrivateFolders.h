#pragma once

// A user's folders for an application run in the bench's own process: one
// folder for the run holding an ALSA configuration without a card, and
// below it the home, XDG, temporary, plug-in and media folders of each
// round, set in the environment.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace bench {

class PrivateFolders {
 public:
  // `name` names the run's folder in the temporary folder.
  explicit PrivateFolders(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return;
    root_ = pattern;
    std::ofstream(root_ / "asound.conf") << "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n";
    setenv("ALSA_CONFIG_PATH", (root_ / "asound.conf").c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "TAVRO_PLATFORM", "VST3_PATH", "LADSPA_PATH", "CLAP_PATH"})
      unsetenv(variable);
  }
  ~PrivateFolders() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;

  bool ok() const { return !root_.empty(); }

  // The folders of round `r`, set in the environment; the last round's are
  // removed. Answers the round's media folder.
  std::filesystem::path startRound(int r) {
    std::error_code ec;
    if (!round_.empty()) std::filesystem::remove_all(round_, ec);
    round_ = root_ / ("round" + std::to_string(r));
    for (const char* f : {"home", "config", "cache", "data", "state", "tmp", "lv2", "media"})
      std::filesystem::create_directories(round_ / f);
    const std::pair<const char*, const char*> set[] = {
        {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"},
        {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"},   {"TMPDIR", "tmp"},
        {"LV2_PATH", "lv2"}};
    for (const auto& [variable, folder] : set) setenv(variable, (round_ / folder).c_str(), 1);
    return round_ / "media";
  }

 private:
  std::filesystem::path root_, round_;
};

}  // namespace bench

#pragma once

// An engine front on the null device over a small DSP set, its own temporary
// folder, and 16-bit WAV files written with our own encoder.
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TsAudio/Audio/Encode/WAV/Encoder.h"
#include "Vodove/Engine.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/ElementPlugin.h"
#include "app-frame/TaskMaster.h"
#include "app/engine/AudioEngine.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/FadeElement.h"

namespace front_test {

// A folder of the test's own, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/front-test-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data())) path_ = text.data();
    // Never fall back to the root folder.
    if (path_.empty()) abort();
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  Util::FolderPath folder() const { return Util::FolderPath(String((path_ + "/").c_str())); }

 private:
  std::string path_;
};

// A sine of the given length as 16-bit PCM.
inline bool writeWav(const std::string& path, unsigned rate, unsigned channels, unsigned frames) {
  Audio::StreamFormat format;
  format.numChannels = static_cast<int32_t>(channels);
  format.bytesPerSample = 2;
  format.sampleRate = rate;
  try {
    Audio::Encode::WAV::Encoder encoder(Util::FilePath(String(path.c_str())), format);
    encoder.Open();
    std::vector<int16_t> samples(size_t(frames) * channels);
    for (unsigned f = 0; f < frames; ++f)
      for (unsigned c = 0; c < channels; ++c)
        samples[size_t(f) * channels + c] = static_cast<int16_t>(8000.0 * std::sin(0.05 * f * (c + 1)));
    if (frames) encoder.WriteRawInterleaved(frames, samples.data());
    encoder.Close();
    return true;
  } catch (...) {
    return false;
  }
}

// A passive element of the given name.
class PassiveElement : public DSP::ElementDispatcher {
 public:
  PassiveElement(DSP::ElementHost* host, const String& name, float rate)
      : ElementDispatcher(host, name, DSP::kChannelConfigStereo, 0, 0, rate, 1) {
    finishParamRegistration();
  }
};

struct ElementSpec {
  const char* name;
  bool pre;
  bool post;
};

// The DSP set of the given descriptions, each one passive child; with fade
// the set also has the "Fade In Out" element.
class SmallSet {
 public:
  SmallSet(const std::vector<ElementSpec>& specs, bool fade, float rate = 44100.0f)
      : host(std::make_shared<Vodove::ElementHostImpl>()) {
    registry.RegisterDSPConstructor(String("Passive"), [this](float r, DSP::ChannelConfig) {
      ++made;
      return std::make_shared<PassiveElement>(host.get(), String("Passive"), r);
    });
    registry.RegisterDSPConstructor(String("Fade In Out"), [this](float r, DSP::ChannelConfig c) {
      return std::make_shared<DSP::FadeInOut::FadeInOut>(host.get(), c, r);
    });
    std::vector<DSP::ElementDescription> descriptions;
    for (const ElementSpec& s : specs) {
      DSP::ElementDescription d;
      d.Name = String(s.name);
      if (s.pre) d.IsPreChain = true;
      if (s.post) d.IsPostChain = true;
      DSP::ElementDescription::Child child;
      child.Name = String("Passive");
      d.Children.push_back(child);
      descriptions.push_back(d);
    }
    if (fade) {
      DSP::ElementDescription d;
      d.Name = String("Fade In Out");
      d.IsPostChain = true;
      DSP::ElementDescription::Child child;
      child.Name = String("Fade In Out");
      d.Children.push_back(child);
      descriptions.push_back(d);
    }
    set.reset(new DSP::AutoDSPSet(host.get(), &registry, descriptions, 4));
    set->SetAudioConfiguration(rate, DSP::kChannelConfigStereo);
  }

  std::shared_ptr<Vodove::ElementHostImpl> host;
  // The passive children made so far.
  int made = 0;
  DSP::DSPRegistry registry;
  std::unique_ptr<DSP::AutoDSPSet> set;
};

// Runs the task master's poll and the front's update until done answers true
// or the rounds are used up; answers done's last answer.
inline bool pumpUntil(Tasks::TaskMaster& master, AudioEngine::AudioEngine& front, const std::function<bool()>& done,
                      unsigned rounds = 3000) {
  for (unsigned i = 0; i < rounds; ++i) {
    master.poll();
    front.update();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// The names of the set's elements in the front's insert order ("?" for one
// the set does not hold).
inline std::vector<std::string> insertNames(AudioEngine::AudioEngine& front, const SmallSet& dsp) {
  std::vector<std::string> names;
  for (Vodove::ElementPlugin* w : front.getInserts()) {
    std::string name = "?";
    for (const auto& e : dsp.set->GetElements())
      if (e.second.get() == w->getElement()) name = e.first.StdString();
    names.push_back(name);
  }
  return names;
}

// Pumps until the engine's master bus holds exactly the front's inserts.
inline bool busMatches(Tasks::TaskMaster& master, AudioEngine::AudioEngine& front) {
  return pumpUntil(master, front, [&front] {
    const auto& bus = front.getEngine()->GetInsertList(0);
    if (bus.size() != front.getInserts().size()) return false;
    for (size_t i = 0; i < bus.size(); ++i)
      if (bus[i].plugin.load() != front.getInserts()[i]) return false;
    return true;
  });
}

// Every front destroyed in the program let go of its clips in time: the
// destructor stops waiting after a minute, which would hide an engine that
// keeps a clip.
class ReleaseWaitCheck : public ::testing::Environment {
 public:
  void TearDown() override {
    EXPECT_EQ(0u, AudioEngine::AudioEngine::getAbandonedReleaseWaits())
        << "an engine front was destroyed while the engine still held clips";
  }
};
inline const bool kReleaseWaitCheckAdded = (::testing::AddGlobalTestEnvironment(new ReleaseWaitCheck), true);

}  // namespace front_test

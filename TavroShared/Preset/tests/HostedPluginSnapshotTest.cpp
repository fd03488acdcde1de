#include <gtest/gtest.h>

#include <cstring>

#include "PluginCore/UI/Model/AppHistoryDelegate.h"
#include "PluginCore/UI/Model/HistorySnapshot.h"
#include "TavroShared/Preset/tests/PresetTestSupport.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/element/tests/ElementTestSupport.h"

using namespace PresetTest;

namespace {

String S(const char* t) { return String(t); }

// Stands in for a hosted plug-in: a three-byte state and nothing else.
class OpaqueState : public DSP::ElementDispatcher {
 public:
  OpaqueState(DSP::ElementHost* host, float rate)
      : ElementDispatcher(host, S("Opaque"), DSP::kChannelConfigStereo, 0, 0, rate, 1) {
    finishParamRegistration();
  }
  unsigned GetExtraBytesSize() override { return 3; }
  void GetExtraBytes(uint8_t* b) override { std::memcpy(b, state, 3); }
  void SetExtraBytes(const uint8_t* b, unsigned size) override {
    ++writes;
    if (size == 3) std::memcpy(state, b, 3);
  }
  uint8_t state[3] = {1, 2, 3};
  int writes = 0;
};

struct PluginSet {
  PluginSet() {
    registry.RegisterDSPConstructor(S("Opaque"), [this](float rate, DSP::ChannelConfig) {
      plugin = std::make_shared<OpaqueState>(&host, rate);
      return plugin;
    });
    DSP::ElementDescription d;
    d.Name = S("Reverb Host");
    d.IsPluginElement = checked_value<bool>(true);
    DSP::ElementDescription::Child c;
    c.Name = S("Opaque");
    d.Children.push_back(c);
    set.reset(new DSP::AutoDSPSet(&host, &registry, {d}, 4));
    set->SetAudioConfiguration(44100.0f, DSP::kChannelConfigStereo);
  }
  std::vector<uint8_t> Snapshot(Util::AppHistoryDelegate& d) {
    std::vector<uint8_t> s(static_cast<size_t>(d.GetStateSize()));
    EXPECT_TRUE(d.WriteState(s.size(), s.data()));
    return s;
  }
  std::string Text(const std::vector<uint8_t>& snapshot) {
    std::string text;
    EXPECT_TRUE(Util::HistorySnapshot::Read(snapshot.data(), snapshot.size(), text));
    return text;
  }

  ElementTest::TestHost host;
  DSP::DSPRegistry registry;
  std::shared_ptr<OpaqueState> plugin;
  std::unique_ptr<DSP::AutoDSPSet> set;
};

std::vector<uint8_t> SnapshotOf(const std::string& text) {
  std::vector<uint8_t> s(static_cast<size_t>(Util::HistorySnapshot::GetSize(text)));
  EXPECT_TRUE(Util::HistorySnapshot::Write(text, s.size(), s.data()));
  return s;
}

}  // namespace

TEST(HostedPluginSnapshot, PluginStateTravelsWithTheSnapshot) {
  PluginSet f;
  ASSERT_TRUE(f.plugin);
  TempFolder dir;
  Util::AppHistoryDelegate d(f.set.get(), Util::FolderPath(String(dir.Path())));

  const std::vector<uint8_t> taken = f.Snapshot(d);
  const std::string text = f.Text(taken);
  EXPECT_NE(std::string::npos, text.find("\"Reverb Host\"")) << text;
  EXPECT_NE(std::string::npos, text.find("\"Extra Bytes\"")) << text;

  f.plugin->state[0] = 77;
  ASSERT_TRUE(d.RestoreState(taken.size(), taken.data(), 1));
  EXPECT_EQ(1, f.plugin->state[0]);

  // A snapshot of a plug-in that has left the set still restores the rest.
  std::string renamed = text;
  renamed.replace(renamed.find("Reverb Host"), 11, "Gone Plugin");
  renamed.replace(renamed.find("Reverb Host"), 11, "Gone Plugin");
  const std::vector<uint8_t> gone = SnapshotOf(renamed);
  const int writes = f.plugin->writes;
  f.plugin->state[0] = 55;
  EXPECT_TRUE(d.RestoreState(gone.size(), gone.data(), 1));
  EXPECT_EQ(writes, f.plugin->writes);
  EXPECT_EQ(55, f.plugin->state[0]);
}

// The view built on a plug-in instance: it finds the instance's streamer,
// attaches to it for its lifetime, and takes the instance's sample rate and
// processing state.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "PluginCore/tests/PluginTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/AudioStreamer.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Vectorscope/Vectorscope.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Varnel::Vectorscope;

// Runs the view against a plug-in instance created through the dispatch entry point, with a
// factory that supplies just the root element and the audio streamer. The fixture creates the
// instance, looks both elements up by name and destroys everything in order. The tests then hand a
// record straight to the view and compare its numbers with the instance's 48 kHz rate, or build
// the view with a null plug-in.
class ScopeFactory : public PluginFactory {
 public:
  const PluginDefinition& GetDefinition() const override { return definition_; }
  std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin& plugin) override {
    PluginTest::ProbeBuilder root = [](DSP::ElementHost& host, DSP::ChannelConfig config, float rate) {
      return std::unique_ptr<DSP::ElementDispatcher>(new DSP::Varnel::Varnel(&host, config, rate));
    };
    PluginTest::ProbeBuilder streamer = [](DSP::ElementHost& host, DSP::ChannelConfig config, float rate) {
      return std::unique_ptr<DSP::ElementDispatcher>(new Vectorscope::Streamer(&host, config, rate));
    };
    return std::unique_ptr<DSP::TransformBase>(new PluginTest::ProbeTransform(plugin, {root, streamer}, {}));
  }

 private:
  PluginTest::ProbeDefinition definition_;
};

// The function-local static gives every dispatch call the same factory, which lives until the
// program ends.
PluginFactory* ScopeLookup(const PluginLaunchOptions&) {
  static ScopeFactory factory;
  return &factory;
}

class VectorscopeOnAPlugin : public widget_test::WidgetFixture {
 protected:
  // Operation 1 fills core through instanceOut. The block is zeroed first, so fields not set here
  // are 0, and it holds the address of host, which must outlive the instance.
  VectorscopeOnAPlugin() {
    PluginTest::UsePrivatePreferences();
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &PluginTest::HostRecorder::Callback;
    create.hostContext = uint64_t(uintptr_t(&host));
    create.launchOptions.hostFormat = kHostFormatVST3;
    create.instanceOut = &core;
    create.sampleRate = 48000.0f;
    create.channelConfig = 1;
    EXPECT_EQ(kPluginDone, call(1, nullptr, &create));
  }
  // Views go first, since they are attached to a streamer the instance owns; operation 7 then
  // destroys the instance. After a failed creation core is still null and the call is skipped.
  ~VectorscopeOnAPlugin() override {
    while (root->getChildCount()) delete root->getChild(0);
    if (core) call(7, core, nullptr);
  }
  static int32_t call(uint32_t op, PluginCore* instance, void* block) {
    return PluginCoreDispatch(&ScopeLookup, kPluginInterfaceMagic, op, 1, instance, block, 0);
  }
  Plugin& plugin() { return *static_cast<Plugin*>(core); }
  // The cast yields null when the name is absent or belongs to another kind of element, which the
  // tests assert before use.
  DSP::Varnel::Varnel* global() {
    return dynamic_cast<DSP::Varnel::Varnel*>(plugin().GetDSPSet().GetElement(String("Varnel")));
  }
  Vectorscope::Streamer* streamer() {
    return dynamic_cast<Vectorscope::Streamer*>(plugin().GetDSPSet().GetElement(String("Audio Streamer")));
  }

  PluginTest::HostRecorder host;
  PluginCreateBlock create;
  PluginCore* core = nullptr;
};

TEST_F(VectorscopeOnAPlugin, AttachesToTheInstancesStreamerAndUsesItsRate) {
  ASSERT_NE(nullptr, core);
  ASSERT_NE(nullptr, global());
  ASSERT_NE(nullptr, streamer());
  // Checked before the view exists, so that delivery seen later is due to its constructor.
  EXPECT_FALSE(streamer()->IsDelivering());
  global()->SetEnumParam(DSP::kUIThread, DSP::Varnel::Varnel::kVectorscopeMode, 0);
  global()->SetBoolParam(DSP::kUIThread, DSP::Varnel::Varnel::kVectorscopeAutoNormalize, false);

  auto* v = new Vectorscope(frame, root, "Vectorscope", &plugin(), global(), nullptr, 1);
  EXPECT_TRUE(streamer()->IsDelivering());
  v->setBounds(0, 0, 204, 104);

  // A record as the streamer delivers it: the peak decays at the rate of
  // the instance (48 kHz), and fading follows the root element's rate.
  Vectorscope::StreamerResult record;
  record.frames = 512;
  record.channels.assign(2, std::vector<float>(512, 0.1f));
  v->onResults(streamer(), {&record});
  // Samples of 0.1 stay below the starting peak of 0.25, so only the decay shows: 0.25 *
  // exp(-0.01333) = 0.2467.
  EXPECT_NEAR(0.25f * std::exp(-512.0f / (0.8f * 48000.0f)), v->normalisationPeak(), 1e-6f);
  // 512 * 104 * 30 / 48000 = 33.28, rounded up to 34 rows.
  EXPECT_EQ(int(std::ceil(512.0f * 104.0f * 30.0f / 48000.0f)), v->rowsPerCall());
  // Equal channels have no difference, so the dot sits in the middle column, still at full
  // brightness.
  EXPECT_EQ(1.0f, v->cell(44, 100));

  // No block processed: no audio, so without history nothing is converted.
  global()->SetBoolParam(DSP::kUIThread, DSP::Varnel::Varnel::kVectorscopeHistory, false);
  EXPECT_FALSE(plugin().IsProcessing());
  render(v, 0xFF000000u);
  // The cell checked above held a dot, so a zero pixel shows that conversion was skipped, not that
  // there was nothing to draw.
  EXPECT_EQ(0u, v->bitmap()->row(44)[100]);

  delete v;
  EXPECT_FALSE(streamer()->IsDelivering());
}

TEST_F(VectorscopeOnAPlugin, WithoutAPlugInNoAudioArrivesAndNothingBreaks) {
  ASSERT_NE(nullptr, core);
  // The instance and its streamer exist, but the view gets no plug-in to find them through, so the
  // streamer must stay idle. The tick and the render then have to cope without an instance behind
  // them.
  auto* v = new Vectorscope(frame, root, "Vectorscope", nullptr, global(), nullptr, 1);
  v->setBounds(0, 0, 204, 104);
  EXPECT_FALSE(streamer()->IsDelivering());
  v->onTransportTick();
  render(v);
  delete v;
}

}  // namespace

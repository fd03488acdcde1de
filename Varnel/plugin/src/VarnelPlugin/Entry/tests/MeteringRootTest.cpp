#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "MeteringTestSupport.h"
#include "dsp/meters/tests/EbuLoudnessCases.h"

using DSP::Varnel::Varnel;
using MeteringTest::Instance;

namespace {

// Channel c of a block starting at frame `start` of the stream.
float Sample(unsigned c, unsigned frame) { return 0.1f * float(c + 1) + 1e-4f * float(frame); }

std::vector<std::vector<float>> Block(unsigned channels, unsigned frames, unsigned start = 0) {
  std::vector<std::vector<float>> audio(channels, std::vector<float>(frames));
  for (unsigned c = 0; c < channels; ++c)
    for (unsigned i = 0; i < frames; ++i) audio[c][i] = Sample(c, start + i);
  return audio;
}

}  // namespace

// The root, the spectrum state and the UI state are the same objects after
// a change of rate and layout, with their parameters and extra state; the
// six others are new.
TEST(MeteringRoot, ARebuildKeepsGlobalSpectrumStateAndStateWithTheirState) {
  Instance instance(1, 48000.0f);
  ASSERT_EQ(instance.status, kPluginDone);
  DSP::DSPSet& set = instance.set();
  const auto before = set.GetElements();
  ASSERT_EQ(before.size(), 9u);
  Varnel* global = set.GetGlobal();
  DSP::HudState::HudState* state = set.GetState();
  auto* spectrumState = set.GetSpectrumState();
  global->SetPlaneColour(3, 0xFF112233u, true);
  global->SetEnumParam(DSP::kUIThread, Varnel::kVectorscopeMode, 2);
  state->SetPlaneSourceName(2, String("Mix Bus"));
  state->SetEnumParam(DSP::kUIThread, DSP::HudState::HudState::kOrientation, 1);

  ASSERT_EQ(instance.Reconfigure(5, 96000.0f), kPluginDone);
  const auto after = set.GetElements();
  ASSERT_EQ(after.size(), 9u);
  for (const char* kept : {"Global", "Spectrum State", "State"}) EXPECT_EQ(after.at(String(kept)), before.at(String(kept))) << kept;
  for (const char* made : {"Audio Streamer", "Phase", "Spectrum", "Streaming Spectrogram", "Input/Output Level",
                           "Preset State"})
    EXPECT_NE(after.at(String(made)), before.at(String(made))) << made;
  EXPECT_EQ(after.at(String("Global")), global);
  EXPECT_EQ(set.GetPresetState()->GetName(), String("PresetState"));
  EXPECT_EQ(set.GetPresetState()->GetExtraBytesSize(), 1024u);
  EXPECT_EQ(after.at(String("Input/Output Level")), set.GetLevel());
  EXPECT_EQ(global->GetSampleRate(), 96000.0f);
  EXPECT_EQ(spectrumState->GetNumChannels(), 6u);
  EXPECT_EQ(state->GetNumChannels(), 6u);
  EXPECT_EQ(set.GetLevel()->GetNumChannels(), 6u);

  std::vector<uint8_t> colours(64);
  global->GetExtraBytes(colours.data());
  const uint8_t plane3[8] = {0x33, 0x22, 0x11, 0xFF, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(colours.data() + 24, plane3, 8), 0);
  EXPECT_EQ(global->GetEnumParam(DSP::kUIThread, Varnel::kVectorscopeMode), 2u);
  EXPECT_EQ(state->GetPlaneSourceName(2), String("Mix Bus"));
  EXPECT_EQ(state->GetEnumParam(DSP::kUIThread, DSP::HudState::HudState::kOrientation), 1u);

  // A build for the same layout and rate replaces only the six.
  auto* level = set.GetLevel();
  set.Build(DSP::ChannelConfig(6), 96000.0f);
  EXPECT_EQ(set.GetGlobal(), global);
  EXPECT_EQ(set.GetState(), state);
  EXPECT_NE(set.GetLevel(), level);
  EXPECT_EQ(set.GetElements().at(String("Input/Output Level")), set.GetLevel());
}

// Host channel c carries 0.1 (c + 1), rising with time; each meter sees the internal order
// L R C LFE Ls Rs, chosen by the input format of the layout.
TEST(MeteringRoot, ChannelsReachTheMetersInTheInternalOrder) {
  struct Case {
    int32_t layout;
    unsigned channels;
    unsigned param;
    unsigned item;
    unsigned order[6];
  };
  const unsigned none = 99;
  const Case cases[] = {
      {0, 1, none, 0, {0}},
      {1, 2, none, 0, {0, 1}},
      {2, 3, Varnel::kLRCInputFormat, 0, {0, 1, 2}},
      {2, 3, Varnel::kLRCInputFormat, 1, {0, 2, 1}},
      {3, 4, none, 0, {0, 1, 2, 3}},
      {4, 5, Varnel::kInput50Format, 0, {0, 2, 1, 3, 4}},
      {4, 5, Varnel::kInput50Format, 1, {0, 1, 2, 3, 4}},
      {4, 5, Varnel::kInput50Format, 2, {0, 1, 4, 2, 3}},
      {5, 6, Varnel::kInput51Format, 0, {0, 2, 1, 5, 3, 4}},
      {5, 6, Varnel::kInput51Format, 1, {0, 1, 2, 3, 4, 5}},
      {5, 6, Varnel::kInput51Format, 2, {0, 1, 4, 5, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << ", item " << c.item);
    Instance instance(c.layout, 48000.0f);
    ASSERT_EQ(instance.status, kPluginDone);
    EXPECT_EQ(instance.plugin().GetChannelCount(), c.channels);
    if (c.param != none) instance.set().GetGlobal()->SetEnumParam(DSP::kUIThread, c.param, c.item);
    // The level meter runs first, in blocks of 1024 whose output would lag by
    // 1023 frames: the meters after it still see the block as it came.
    auto first = Block(c.channels, 1024, 0);
    ASSERT_EQ(instance.Process(first), kPluginDone);
    auto audio = Block(c.channels, 1024, 1024);
    ASSERT_EQ(instance.Process(audio), kPluginDone);
    const DSP::Meter::StandInMeter* meters[] = {instance.set().GetPhase(), instance.set().GetSpectrum(),
                                                instance.set().GetSpectrumState(), instance.set().GetSpectrogram(),
                                                instance.set().GetAudioStreamer()};
    for (const DSP::Meter::StandInMeter* meter : meters)
      for (unsigned i = 0; i < c.channels; ++i)
        EXPECT_NEAR(meter->GetFirstSample(i), Sample(c.order[i], 1024), 1e-5f) << meter->GetName().CStr() << " " << i;
    EXPECT_EQ(audio, Block(c.channels, 1024, 1024)) << "the host's audio was written";
  }
}

// A start of the transport (stopped, then playing) marks the level meter's
// stream 0 for a reset. With "Level Manual Reset Only" on, nothing is
// marked and the level meter does not run while the transport is stopped.
TEST(MeteringRoot, TransportStartResetsTheLevelUnlessResetIsManual) {
  auto audio = Block(2, 256);
  Instance instance(1, 44100.0f);
  auto* level = instance.set().GetLevel();
  ASSERT_EQ(instance.Process(audio, 2), kPluginDone);
  level->ResetStreams(true);  // nothing pending
  ASSERT_EQ(instance.Process(audio, 1), kPluginDone);
  EXPECT_FALSE(level->IsResetPending(0));
  ASSERT_EQ(instance.Process(audio, 2), kPluginDone);
  EXPECT_TRUE(level->IsResetPending(0)) << "stopped, then playing";
  EXPECT_FALSE(level->IsResetPending(1));
  // With transport queries off the root sees no transport: no start.
  instance.root().setTransportQueryEnabled(false);
  level->ResetStreams(true);
  for (int32_t state : {1, 2}) ASSERT_EQ(instance.Process(audio, state), kPluginDone);
  EXPECT_EQ(instance.root().getTransportState(), 0);
  EXPECT_FALSE(level->IsResetPending(0));
  instance.root().setTransportQueryEnabled(true);
  // Without the setting the level meter runs while stopped too.
  level->Reset();
  level->ResetStreams(true);
  ASSERT_EQ(instance.Process(audio, 1), kPluginDone);
  EXPECT_FALSE(level->IsReset());

  // As the level panel sets it: the root's setting and the meter's flag.
  Instance manual(1, 44100.0f);
  auto* manualLevel = manual.set().GetLevel();
  manual.set().GetGlobal()->SetBoolParam(DSP::kUIThread, Varnel::kLevelManualResetOnly, true);
  manualLevel->SetManualResetOnly(true);
  ASSERT_EQ(manual.Process(audio, 2), kPluginDone);
  manualLevel->ResetStreams(true);
  // The meter runs (leaves its reset state) only while the transport is not
  // stopped, and no start marks a reset.
  struct Step {
    int32_t state;
    bool runs;
  };
  for (const Step& step : {Step{1, false}, Step{1, false}, Step{2, true}, Step{1, false}, Step{2, true},
                           Step{0, true}, Step{3, true}}) {
    manualLevel->Reset();
    ASSERT_TRUE(manualLevel->IsReset());
    ASSERT_EQ(manual.Process(audio, step.state), kPluginDone);
    EXPECT_EQ(!manualLevel->IsReset(), step.runs) << "transport " << step.state;
    EXPECT_FALSE(manualLevel->IsResetPending(0)) << "transport " << step.state;
  }
  // A reset asked for from the level panel still runs while stopped.
  manualLevel->Reset();
  manualLevel->MarkResetPending(0);
  ASSERT_EQ(manual.Process(audio, 1), kPluginDone);
  EXPECT_FALSE(manualLevel->IsReset());
  // The other meters run whatever the transport.
  EXPECT_EQ(manual.set().GetPhase()->GetFramesProcessed(), 9u * 256u);
}

TEST(MeteringRoot, AForcedBufferSizeTakesEffectAtTheNextCall) {
  Instance instance(1, 48000.0f);
  auto audio = Block(2, 512);
  ASSERT_EQ(instance.Process(audio), kPluginDone);
  auto* level = instance.set().GetLevel();
  EXPECT_EQ(level->GetFixedBlockSize(), 1024u);
  instance.set().GetGlobal()->SetEnumParam(DSP::kUIThread, Varnel::kLevelForcedBufferSize, 3);
  EXPECT_EQ(level->GetFixedBlockSize(), 1024u);
  ASSERT_EQ(instance.Process(audio), kPluginDone);
  EXPECT_EQ(level->GetFixedBlockSize(), 256u);
  instance.set().GetGlobal()->SetEnumParam(DSP::kUIThread, Varnel::kLevelForcedBufferSize, 0);
  ASSERT_EQ(instance.Process(audio), kPluginDone);
  EXPECT_EQ(level->GetFixedBlockSize(), 32u);
}

// EBU Tech 3341 case 6 given in the host's Film and SMPTE orders of 5.1
// reads -23.0 LUFS integrated through a level readout command: the root
// hands the level meter L R C LFE Ls Rs, whose weights leave the
// low-frequency channel out.
TEST(MeteringRoot, FiveOneLoudnessReadsTheSameInFilmAndSmpteOrder) {
  EbuCases::Case ebu;
  for (const EbuCases::Case& k : EbuCases::AllCases(48000))
    if (k.name == "3341-6") ebu = k;
  ASSERT_TRUE(bool(ebu.sample));
  const int caseChannel[6] = {0, 1, 2, -1, 3, 4};  // of L R C LFE Ls Rs
  struct Row {
    unsigned item;
    unsigned hostChannel[6];  // of L R C LFE Ls Rs
  };
  const Row rows[] = {{0, {0, 2, 1, 5, 3, 4}}, {1, {0, 1, 2, 3, 4, 5}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "item " << row.item);
    Instance instance(5, 48000.0f);
    ASSERT_EQ(instance.status, kPluginDone);
    instance.set().GetGlobal()->SetEnumParam(DSP::kUIThread, Varnel::kInput51Format, row.item);
    PluginUIRequest open{};
    ASSERT_EQ(MeteringDispatch(1061, 27, 1, instance.core, &open, 0), kPluginDone);
    DSP::DSPSet::LevelElement* level = instance.set().GetLevel();
    auto* reader = new Ormelin::DSP::Meter::Level::LevelMeterCommand(level, 0, 0);
    level->PostCommand(reader);
    std::vector<std::vector<float>> audio(6, std::vector<float>(1000));
    const uint64_t total = uint64_t(ebu.seconds * 48000);
    for (uint64_t position = 0; position < total; position += 1000) {
      for (unsigned c = 0; c < 6; ++c)
        for (unsigned i = 0; i < 1000; ++i)
          audio[row.hostChannel[c]][i] = caseChannel[c] < 0 ? 0.0f : ebu.sample(unsigned(caseChannel[c]), position + i);
      ASSERT_EQ(instance.Process(audio, 2), kPluginDone);
      level->UpdateUI();
    }
    level->Process(0, nullptr);
    level->UpdateUI();
    const float integrated = reader->GetReadouts().at(0).integrated;
    EXPECT_NEAR(20.0 * std::log10(std::max(double(integrated), 1e-30)), -23.0, 0.1);
    reader->ClearPending();
    level->UpdateUI();
    PluginUIRequest close{};
    close.subOperation = 1;
    ASSERT_EQ(MeteringDispatch(1061, 27, 1, instance.core, &close, 0), kPluginDone);
  }
}

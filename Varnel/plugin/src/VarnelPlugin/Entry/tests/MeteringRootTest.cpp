#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "MeteringTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/PresetMetadata.h"
#include "PluginCore/Preset/PresetDSPOperations.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"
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

// The set owns what presets carry of it and the bridge to its elements;
// every build makes both anew over the elements it built, and a preset file
// reads the set's current ones.
TEST(MeteringRoot, EachBuildMakesThePresetTablesOfItsElements) {
  Instance instance(1, 48000.0f);
  ASSERT_EQ(instance.status, kPluginDone);
  DSP::DSPSet& set = instance.set();
  ::Preset::VarnelPlugin::PresetMetadata* metadata = set.GetPresetMetadata();
  ::Preset::VarnelPlugin::PresetDSPSetInterface* bridge = set.GetPresetInterface();
  ASSERT_NE(metadata, nullptr);
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->GetMetadata(), metadata);
  EXPECT_TRUE(metadata->isElementCovered(String("Input/Output Level")));
  EXPECT_EQ(bridge->GetElementTable().count(String("Phase")), 1u);
  Preset::PresetFile file(&instance.plugin());
  EXPECT_EQ(file.getMetadata(), metadata);
  EXPECT_EQ(file.getDSPInterface(), bridge);

  DSP::Element* phase = set.GetPhase();
  instance.root().reconfigure(DSP::ChannelConfig(1), 44100.0f);
  ASSERT_NE(set.GetPhase(), phase) << "a new phase meter";
  ASSERT_NE(set.GetPresetMetadata(), nullptr);
  ASSERT_NE(set.GetPresetInterface(), nullptr);
  EXPECT_EQ(set.GetPresetInterface()->GetMetadata(), set.GetPresetMetadata());
  EXPECT_EQ(set.GetPresetInterface()->GetElementTable().at(String("Phase")).get(),
            static_cast<DSP::Element*>(set.GetPhase()));
  EXPECT_EQ(file.getMetadata(), set.GetPresetMetadata()) << "the file follows the set";
  EXPECT_EQ(file.getDSPInterface(), set.GetPresetInterface());
}

// Tables taken from the set, as a preset load or capture holds them across a
// call, stay usable after a rebuild replaces them, and so does what the set
// keeps alive for an open editor.
TEST(MeteringRoot, TakenPresetTablesOutliveARebuild) {
  Instance instance(1, 48000.0f);
  ASSERT_EQ(instance.status, kPluginDone);
  DSP::DSPSet& set = instance.set();
  Preset::PresetFile file(&instance.plugin());
  std::shared_ptr<Preset::PresetDSPInterfaceBase> bridge = file.shareDSPInterface();
  std::shared_ptr<Preset::PresetMetadataBase> metadata = file.shareMetadata();
  ASSERT_TRUE(bridge && metadata);
  ASSERT_EQ(bridge.get(), set.GetPresetInterface());
  std::vector<std::shared_ptr<const void>> kept = set.ShareElements();
  const void* keptInterface = set.GetPresetInterface();
  const void* keptMetadata = set.GetPresetMetadata();
  auto keeps = [&](const void* p) {
    return std::any_of(kept.begin(), kept.end(), [&](const std::shared_ptr<const void>& o) { return o.get() == p; });
  };
  EXPECT_TRUE(keeps(keptInterface) && keeps(keptMetadata)) << "kept with the elements for the deferred rebuild";

  instance.root().reconfigure(DSP::ChannelConfig(1), 44100.0f);
  ASSERT_NE(set.GetPresetInterface(), bridge.get()) << "the rebuild made new tables";
  // The old bridge still reaches its metadata and the set's elements.
  EXPECT_TRUE(bridge->GetMetadata()->hasElementCategory(String("Input/Output Level")));
  EXPECT_TRUE(metadata->hasElementCategory(String("Phase")));
  const Preset::PresetData data = Preset::capturePresetData(*bridge);
  EXPECT_FALSE(data.params.empty());
  Preset::applyPresetData(*bridge, data, data.categories);
}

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
  // The set's names and the elements' own.
  const char* const names[][2] = {{"Global", "Varnel"},
                                  {"Audio Streamer", "Audio Streamer"},
                                  {"Phase", "Phase"},
                                  {"Spectrum", "Tavro Spectrum Meter"},
                                  {"Spectrum State", "SpectrumState"},
                                  {"Streaming Spectrogram", "StreamingSpectrogram Meter"},
                                  {"State", "HudState"},
                                  {"Input/Output Level", "Input/Output Level"},
                                  {"Preset State", "PresetState"}};
  for (const auto& name : names) {
    auto found = before.find(String(name[0]));
    ASSERT_NE(found, before.end()) << name[0];
    EXPECT_EQ(found->second->GetName(), String(name[1])) << name[0];
  }
  using SpectrumState = DSP::DSPSet::SpectrumStateElement;
  spectrumState->SetBoolParam(DSP::kUIThread, SpectrumState::kMusicalUnits, true);
  spectrumState->SetBoolParam(DSP::kUIThread, SpectrumState::kReadout, false);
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
  EXPECT_TRUE(spectrumState->GetBoolParam(DSP::kUIThread, SpectrumState::kMusicalUnits));
  EXPECT_FALSE(spectrumState->GetBoolParam(DSP::kUIThread, SpectrumState::kReadout));
  EXPECT_EQ(spectrumState->GetSampleRate(), 96000.0f);

  // A build for the same layout and rate replaces only the six.
  auto* level = set.GetLevel();
  set.Build(DSP::ChannelConfig(6), 96000.0f);
  EXPECT_EQ(set.GetGlobal(), global);
  EXPECT_EQ(set.GetState(), state);
  EXPECT_NE(set.GetLevel(), level);
  EXPECT_EQ(set.GetElements().at(String("Input/Output Level")), set.GetLevel());
}

// Host channel c carries 0.1 (c + 1), rising with time; the meters see the
// internal order L R C LFE Ls Rs, chosen by the input format of the layout.
// The streamer's records show every frame of every channel as it reached
// the meters.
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
    MeteringTest::StreamerTap tap(instance.set());
    tap.Pump();
    // The level meter runs first, in blocks of 1024 whose output would lag by
    // 1023 frames: the meters after it still see the block as it came.
    for (unsigned start : {0u, 1024u}) {
      auto audio = Block(c.channels, 1024, start);
      ASSERT_EQ(instance.Process(audio), kPluginDone);
      EXPECT_EQ(audio, Block(c.channels, 1024, start)) << "the host's audio was written";
      tap.Pump();
    }
    tap.Drain();
    ASSERT_EQ(tap.records.size(), 4u);
    for (unsigned r = 0; r < 4; ++r) {
      ASSERT_EQ(tap.records[r].size(), c.channels);
      for (unsigned i = 0; i < c.channels; ++i) {
        unsigned wrong = 0;
        for (unsigned f = 0; f < 512; ++f) wrong += tap.records[r][i][f] != Sample(c.order[i], 512 * r + f);
        EXPECT_EQ(wrong, 0u) << "record " << r << ", internal channel " << i;
      }
    }
  }
}

// The phase meter pairs and balances the internal channels. Host channels 0
// and 2 carry a sine (2 at half the amplitude), host channel 1 its inverse,
// the others silence. In Film order they are L, R and C: L and R correlate
// +1, L and C -1, and the balance leans to the left by a third; at SMPTE/ITU
// host channel 1 is R and 2 is C.
TEST(MeteringRoot, ThePhaseMeterPairsTheInternalChannels) {
  struct Row {
    unsigned item;
    float leftRight, leftCentre, balance;
  };
  const Row rows[] = {{0, 1.0f, -1.0f, -1.0f / 3.0f}, {1, -1.0f, 1.0f, 0.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "item " << row.item);
    Instance instance(5, 48000.0f);
    ASSERT_EQ(instance.status, kPluginDone);
    instance.set().GetGlobal()->SetEnumParam(DSP::kUIThread, Varnel::kInput51Format, row.item);
    DSP::DSPSet::PhaseElement& phase = *instance.set().GetPhase();
    EXPECT_EQ(phase.GetName(), String("Phase"));
    float last[6][6] = {};
    unsigned values = 0;
    ScopedConnection connection = phase.GetCorrelationDelegate().resultSignal.connect(
        [&](DSP::ElementImpl*, const std::vector<Ormelin::DSP::Meter::Phase::CorrelationResult*>& batch) {
          for (const auto* r : batch) {
            last[r->channelA][r->channelB] = r->value;
            ++values;
          }
        });
    phase.GetCorrelationDelegate().startStream();
    std::vector<std::vector<float>> audio(6, std::vector<float>(1000));
    for (unsigned block = 0; block < 48; ++block) {
      for (unsigned i = 0; i < 1000; ++i) {
        const float s = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(block * 1000 + i) / 48000.0));
        audio[0][i] = s;
        audio[1][i] = -s;
        audio[2][i] = 0.5f * s;
      }
      ASSERT_EQ(instance.Process(audio), kPluginDone);
      phase.UpdateUI();
    }
    phase.Process(0, nullptr);
    phase.UpdateUI();
    EXPECT_EQ(values, 50u * 21u) << "one value per 960 frames for each of the 21 pairs";
    EXPECT_NEAR(last[0][1], row.leftRight, 0.01f);
    EXPECT_NEAR(last[0][2], row.leftCentre, 0.01f);
    EXPECT_NEAR(phase.GetBalance(), row.balance, 0.01f);
    phase.GetCorrelationDelegate().stopStream();
    phase.UpdateUI();
  }
}

// The set gives "Spectrum" a single analyser at every layout: the mix of the
// channels. Fed a sine on the left only, it reads half the sine, and the
// other analysers stay off whoever asks for them.
TEST(MeteringRoot, TheSpectrumHasOneAnalyserOfTheMix) {
  for (int32_t layout : {0, 1, 5}) {
    SCOPED_TRACE(testing::Message() << "layout " << layout);
    Instance instance(layout, 48000.0f);
    ASSERT_EQ(instance.status, kPluginDone);
    DSP::DSPSet::SpectrumElement& spectrum = *instance.set().GetSpectrum();
    EXPECT_EQ(spectrum.GetName(), String("Tavro Spectrum Meter"));
    EXPECT_TRUE(spectrum.IsSingleAnalyser());
    if (layout != 1) continue;
    spectrum.StartDelivery();
    for (unsigned a = 0; a < 4; ++a) spectrum.AddAnalyserUser(a);
    spectrum.UpdateUI();
    std::vector<std::vector<float>> audio(2, std::vector<float>(1024));
    for (unsigned block = 0; block < 16; ++block) {
      for (unsigned i = 0; i < 1024; ++i)
        audio[0][i] = 0.5f * float(std::sin(2 * M_PI * 1000.0 * double(block * 1024 + i) / 48000.0));
      ASSERT_EQ(instance.Process(audio), kPluginDone);
      spectrum.UpdateUI();
    }
    EXPECT_TRUE(spectrum.IsAnalyserEnabled(0));
    for (unsigned a = 1; a < 4; ++a) EXPECT_FALSE(spectrum.IsAnalyserEnabled(a)) << a;
    float peak = 0;
    for (float v : spectrum.GetOutput(0)) peak = std::max(peak, v);
    EXPECT_GT(peak, 0.05f) << "the mix carries the left's sine";
    spectrum.StopDelivery();
    spectrum.UpdateUI();
  }
}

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
  MeteringTest::StreamerTap streamer(manual.set());
  streamer.Pump();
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
  // The other meters run whatever the transport: the 9 blocks of 256 frames
  // since the streamer started fill 4 records.
  streamer.Drain();
  EXPECT_EQ(streamer.records.size(), 4u);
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
    // Slot 5: the editor's level meters read through slots 0 to 3.
    auto* reader = new Ormelin::DSP::Meter::Level::LevelMeterCommand(level, 0, 5);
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

// The dynamics deliverable through its entry: which settings the host's
// parameters reach with "Enable Multiband" off and on, and states restored
// into a new instance, one saved by an earlier build among them.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "HostSupport.h"

using namespace HostTest;

namespace {

typedef std::vector<std::pair<std::string, float>> Settings;

// A steady -20 dBFS 1 kHz tone on both channels.
Audio Tone(unsigned frames) {
  Audio audio(2, std::vector<float>(frames));
  for (unsigned n = 0; n < frames; ++n)
    audio[0][n] = audio[1][n] = float(0.1 * std::sin(2.0 * M_PI * 1000.0 * n / 48000.0));
  return audio;
}

// Per channel, the output's level against the input's over the last half
// second of two seconds of the tone, in dB.
std::vector<double> LevelChangeDb(TestSupport::PluginDriver& instance) {
  const unsigned frames = 2 * 48000, from = frames - 24000;
  Audio audio = Tone(frames);
  const Audio input = audio;
  instance.Process(audio, 512);
  std::vector<double> change;
  for (unsigned c = 0; c < 2; ++c) {
    double in = 0.0, out = 0.0;
    for (unsigned n = from; n < frames; ++n) {
      in += double(input[c][n]) * input[c][n];
      out += double(audio[c][n]) * audio[c][n];
    }
    change.push_back(10.0 * std::log10(out / in));
  }
  return change;
}

void Apply(TestSupport::PluginDriver& instance, const Settings& settings) {
  for (const auto& s : settings) ASSERT_EQ(instance.Set(instance.Index("Dynamics " + s.first), s.second), kPluginDone) << s.first;
}

// The host's multiband switch of both processors.
Settings Multiband(bool on) {
  return {{"Enable Multiband", on ? 1.0f : 0.0f}, {"Aux: Enable Multiband", on ? 1.0f : 0.0f}};
}

// One set of band settings, under the names of one band record.
Settings Named(const std::string& record, const Settings& settings) {
  Settings out;
  for (const auto& s : settings) {
    const bool aux = s.first.rfind("Aux: ", 0) == 0;
    out.emplace_back((aux ? "Aux: " : "") + record + " " + s.first.substr(aux ? 5 : 0), s.second);
  }
  return out;
}

}  // namespace

// With "Enable Multiband" off the "Single-band" parameters shape the sound
// and the "Band 1" ones do nothing; with it on the other way round. Each
// row's settings, under one record's names, change the tone's level by the
// row's figure on the record that runs and by nothing on the one that rests
// (against the same instance without them). The suite, whose chain holds the
// same module, answers alike.
TEST(DynamicsHost, TheMultibandSwitchChoosesWhichBandParametersAct) {
  const struct Row {
    const char* what;
    Settings settings;       // band settings, without the record's name
    Settings module;         // module settings besides
    double left, right;      // the change in dB where the settings act
    double tolerance;
  } rows[] = {
      {"gain", {{"Gain", 6.0f}}, {}, 6.0, 6.0, 0.02},
      // 20 dB over a -40 dB threshold at 4:1 keeps 5 of them.
      {"compressor", {{"Comp Threshold", -40.0f}, {"Comp Ratio", 4.0f}}, {}, -15.0, -15.0, 1.5},
      // 10 dB over a -30 dB threshold at 30:1.
      {"limiter", {{"Lim Threshold", -30.0f}, {"Lim Ratio", 30.0f}}, {}, -9.7, -9.7, 1.5},
      // The right channel's processor in the left/right split.
      {"aux gain", {{"Aux: Gain", -8.0f}}, {{"Processing Mode", 2.0f}}, 0.0, -8.0, 0.02},
  };
  for (const char* deliverable : {"TsTavro7Dynamics", "TsTavro7"}) {
    Library& library = Load(deliverable);
    for (const Row& r : rows)
      for (const bool multiband : {false, true}) {
        std::vector<double> without;
        {
          Instance plain(library);
          Apply(plain, Multiband(multiband));
          Apply(plain, r.module);
          without = LevelChangeDb(plain);
        }
        for (const std::string record : {"Single-band", "Band 1"}) {
          SCOPED_TRACE(testing::Message() << deliverable << ": " << r.what << ", multiband " << multiband << ", "
                                          << record);
          Instance instance(library);
          Apply(instance, Multiband(multiband));
          Apply(instance, r.module);
          Apply(instance, Named(record, r.settings));
          const bool acts = multiband == (record == "Band 1");
          const std::vector<double> change = LevelChangeDb(instance);
          EXPECT_NEAR(change[0] - without[0], acts ? r.left : 0.0, acts ? r.tolerance : 0.02);
          EXPECT_NEAR(change[1] - without[1], acts ? r.right : 0.0, acts ? r.tolerance : 0.02);
        }
      }
  }
}

// A state keeps which record runs and what it holds: saved with the switch
// off or on and restored into a new instance, the sound is the one saved
// (the host's compare finds the state equal), and a new instance, at the
// switch's default, runs the band records the editor shows.
TEST(DynamicsHost, StatesRestoreTheSwitchAndBothRecordsIntoANewInstance) {
  Library& library = Load("TsTavro7Dynamics");
  const Settings single = Named("Single-band", {{"Gain", 6.0f}, {"Comp Threshold", -40.0f}, {"Comp Ratio", 4.0f}});
  const Settings band = Named("Band 1", {{"Gain", -6.0f}});
  const struct {
    int multiband;  // -1: left at the default
    double change;
  } cases[] = {{0, 6.0 - 15.0}, {1, -6.0}, {-1, -6.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "multiband " << c.multiband);
    std::vector<uint8_t> state;
    double saved = 0.0;
    {
      Instance first(library);
      if (c.multiband >= 0) Apply(first, Multiband(c.multiband == 1));
      Apply(first, single);
      Apply(first, band);
      saved = LevelChangeDb(first)[0];
      EXPECT_NEAR(saved, c.change, 1.5);
      state = first.Save();
    }
    Instance second(library);
    ASSERT_TRUE(second.Restore(state));
    EXPECT_EQ(second.Get(second.Index("Dynamics Enable Multiband")), c.multiband == 0 ? 0.0f : 1.0f);
    EXPECT_NEAR(LevelChangeDb(second)[0], saved, 0.02);
  }
}

// A state an earlier build saved, in which "Enable Multiband" was stored but
// did not choose: its instance ran "Band 1" (+6 dB gain) with the switch off
// and the "Single-band" settings (-12 dB gain, a -60 dB threshold at 10:1)
// unheard. Restored, it sounds as it did, and the host finds the restored
// instance equal to it.
TEST(DynamicsHost, AStateOfAnEarlierBuildSoundsAsItDid) {
  std::ifstream in(std::string(TAVRO_TEST_DATA_DIR) + "/dynamics-state-before-multiband-switch.bin", std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::vector<uint8_t> state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Library& library = Load("TsTavro7Dynamics");
  Instance instance(library);
  ASSERT_TRUE(instance.Restore(state));
  EXPECT_EQ(instance.Get(instance.Index("Dynamics Single-band Gain")), -12.0f) << "the stored value is kept";
  EXPECT_EQ(instance.Get(instance.Index("Dynamics Band 1 Gain")), 6.0f);
  const std::vector<double> change = LevelChangeDb(instance);
  EXPECT_NEAR(change[0], 6.0, 0.02);
  EXPECT_NEAR(change[1], 6.0, 0.02);
  PluginStateRequest compare{};
  compare.subOperation = 4;
  compare.data = uint64_t(uintptr_t(state.data()));
  compare.size = state.size();
  compare.tolerance = 1e-6f;
  ASSERT_EQ(instance.Call(31, 1, &compare), kPluginDone);
  EXPECT_EQ(compare.failed, 0u);
  EXPECT_NE(compare.answer, 0u) << "the restored instance differs from the state";
}

// With "Enable Multiband" off the "Single-band" settings act on the whole
// signal, however many bands the crossover is set to: a +6 dB "Single-band
// Gain" raises a 100 Hz and a 9 kHz tone alike, and the "Band 1" settings
// stay unheard.
TEST(DynamicsHost, TheSingleBandSettingsActOnTheWholeSignal) {
  const unsigned frames = 2 * 48000, from = frames - 24000;
  const double tones[] = {100.0, 9000.0};
  auto pair = [&] {
    Audio audio(2, std::vector<float>(frames));
    for (unsigned n = 0; n < frames; ++n)
      audio[0][n] = audio[1][n] =
          float(0.05 * std::sin(2.0 * M_PI * tones[0] * n / 48000.0) + 0.05 * std::sin(2.0 * M_PI * tones[1] * n / 48000.0));
    return audio;
  };
  // The level of each tone in the left channel over the last half second, in dB.
  auto levels = [&](TestSupport::PluginDriver& instance) {
    Audio audio = pair();
    instance.Process(audio, 512);
    std::vector<double> db;
    for (const double f : tones) {
      double re = 0.0, im = 0.0;
      for (unsigned n = from; n < frames; ++n) {
        re += audio[0][n] * std::cos(2.0 * M_PI * f * n / 48000.0);
        im += audio[0][n] * std::sin(2.0 * M_PI * f * n / 48000.0);
      }
      db.push_back(10.0 * std::log10(re * re + im * im));
    }
    return db;
  };
  Library& library = Load("TsTavro7Dynamics");
  for (const float bands : {1.0f, 2.0f, 4.0f}) {
    const Settings module = {{"Num Bands", bands}};
    std::vector<double> without;
    {
      Instance plain(library);
      Apply(plain, Multiband(false));
      Apply(plain, module);
      without = levels(plain);
    }
    for (const std::string record : {"Single-band", "Band 1"}) {
      SCOPED_TRACE(testing::Message() << bands << " bands, " << record);
      Instance instance(library);
      Apply(instance, Multiband(false));
      Apply(instance, module);
      Apply(instance, Named(record, {{"Gain", 6.0f}}));
      const std::vector<double> with = levels(instance);
      const double expected = record == "Single-band" ? 6.0 : 0.0;
      EXPECT_NEAR(with[0] - without[0], expected, 0.05) << "100 Hz";
      EXPECT_NEAR(with[1] - without[1], expected, 0.05) << "9 kHz";
    }
  }
}

// In the suite, a maximizer in "Hard" with a release of 500 ms set after the
// mode and a dynamics with the multiband switch off keep both through a
// saved state restored into a new instance and through a rate change.
TEST(DynamicsHost, TheSuiteKeepsTheSwitchAndAMaximizerReleaseTogether) {
  Library& library = Load("TsTavro7");
  std::vector<uint8_t> state;
  {
    Instance first(library);
    ASSERT_EQ(first.Set(first.Index("Maximizer Mode"), 1.0f), kPluginDone);
    Audio quiet = Silence(48000);
    first.Process(quiet);
    first.Pump();
    ASSERT_EQ(first.Set(first.Index("Maximizer Release"), 500.0f), kPluginDone);
    Apply(first, Multiband(false));
    first.Process(quiet);
    first.Pump();
    ASSERT_EQ(first.Get(first.Index("Maximizer Release")), 500.0f);
    state = first.Save();
  }
  Instance second(library);
  ASSERT_TRUE(second.Restore(state));
  const auto kept = [](Instance& i) {
    EXPECT_EQ(i.Get(i.Index("Maximizer Mode")), 1.0f);
    EXPECT_EQ(i.Get(i.Index("Maximizer Release")), 500.0f);
    EXPECT_EQ(i.Get(i.Index("Dynamics Enable Multiband")), 0.0f);
  };
  kept(second);
  ChangeRate(second, 44100.0f);
  Audio quiet = Silence(44100);
  second.Process(quiet);
  second.Pump();
  kept(second);
}

/*
 * Checks the record of a track's channel count, frame count and sample rate that travels inside a
 * project's UI state JSON. withTrackAudio adds the record to a state and trackAudioOf reads it
 * back as a checked value, so the tests run the pair as a round trip, feed the reader malformed
 * records, and make sure the windows in the same state are unaffected. The last test covers
 * trackAudioDifferences, which puts the mismatch between two such records into sentences.
 */
#include "app/project/TrackAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TsBase/Util/Dictionary.h"
#include "ui/panels/dialogs/WindowState.h"

namespace {

using TavroApp::TrackAudio;

// The parameters are raw JSON values, so a row can put text, a fraction or a negative number where
// a plain count belongs.
Json::Value facts(const Json::Value& channels, const Json::Value& frames, const Json::Value& rate) {
  Json::Value out(Json::objectValue);
  out["Channels"] = channels;
  out["Frames"] = frames;
  out["Sample Rate"] = rate;
  return out;
}

// What a project file records is read back; a number that is no channel
// count, length or audio rate leaves the track's audio unknown.
TEST(TrackAudio, RecordedNumbersAreReadBackOnlyWhenTheyMakeSense) {
  const Json::Value recorded = TavroApp::withTrackAudio(Json::Value(), TrackAudio{2, 2646000, 44100.0});
  const checked_value<TrackAudio> back = TavroApp::trackAudioOf(recorded);
  ASSERT_TRUE(back.valid());
  EXPECT_EQ(2u, back.get().channels);
  EXPECT_EQ(2646000u, back.get().frames);
  EXPECT_EQ(44100.0, back.get().rate);

  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Each facts() row spoils one field and keeps the others good, so a refusal can only come from
  // that field. The large counts sit just past signed limits: 2^31 is one more than a 32-bit int
  // holds, 2^63 one more than a 64-bit one. The 1e30 rate is finite, so a test for NaN and
  // infinity alone would let it through.
  const struct {
    const char* what;
    Json::Value value;
  } refused[] = {
      {"no channels", facts(0, 100, 44100.0)},
      {"2^31 channels", facts(Json::UInt(1u << 31), 100, 44100.0)},
      {"negative channels", facts(-2, 100, 44100.0)},
      {"half a channel", facts(1.5, 100, 44100.0)},
      {"channels as text", facts("2", 100, 44100.0)},
      {"negative frames", facts(2, -1, 44100.0)},
      {"1e30 frames", facts(2, 1e30, 44100.0)},
      {"2^63 frames", facts(2, Json::UInt64(1) << 63, 44100.0)},
      {"NaN rate", facts(2, 100, nan)},
      {"infinite rate", facts(2, 100, inf)},
      {"1e30 rate", facts(2, 100, 1e30)},
      {"no rate", facts(2, 100, 0.0)},
      {"negative rate", facts(2, 100, -44100.0)},
      {"rate as text", facts(2, 100, "44100")},
      {"not an object", Json::Value(7)},
  };
  for (const auto& r : refused) {
    // One EXPECT serves the whole table; the trace names the row that failed.
    SCOPED_TRACE(r.what);
    Json::Value state(Json::objectValue);
    state["Track Audio"] = r.value;
    EXPECT_FALSE(TavroApp::trackAudioOf(state).valid());
  }
  EXPECT_FALSE(TavroApp::trackAudioOf(Json::Value()).valid()) << "a project of an earlier version records none";
}

// The record rides in the track's UI state, where the window-state reader
// of this and earlier versions passes it over: the windows read the same.
TEST(TrackAudio, TheWindowStatesReadTheSameWithTheRecord) {
  Tavro::UIState written;
  written.addWindowState(Tavro::UIState::WindowState{String("Tavro 7 History"), 40, 60, false});
  written.addWindowState(Tavro::UIState::WindowState{String("Tavro 7 Options"), 10, 20, true});
  Util::JSONDictionaryWriter writer;
  written.write(writer);
  const Json::Value plain = writer.GetValue();
  const Json::Value recorded = TavroApp::withTrackAudio(plain, TrackAudio{1, 882000, 48000.0});
  ASSERT_TRUE(TavroApp::trackAudioOf(recorded).valid());

  for (const Json::Value* state : {&plain, &recorded}) {
    Tavro::UIState read;
    Util::DictionaryReaderJSON reader(*state);
    read.read(reader);
    // ASSERT rather than EXPECT, because the loop below indexes two entries and would run past the
    // end of a shorter list.
    ASSERT_EQ(2u, read.getWindowStates().size());
    for (size_t i = 0; i < 2; ++i) {
      const Tavro::UIState::WindowState& a = read.getWindowStates()[i];
      const Tavro::UIState::WindowState& b = written.getWindowStates()[i];
      EXPECT_EQ(b.name, a.name);
      EXPECT_EQ(b.x.get(), a.x.get());
      EXPECT_EQ(b.y.get(), a.y.get());
      EXPECT_EQ(b.visible, a.visible);
    }
  }
}

// What the user is told differs between a file and the track's audio.
TEST(TrackAudio, DifferencesNameTheChannelsTheLengthAndTheRate) {
  const TrackAudio stereo60{2, 60 * 44100, 44100.0};
  // The sentences come in the order channels, length, rate. Lengths are compared as time: 60 *
  // 48000 frames at 48000 Hz and 60 * 44100 at 44100 Hz are both 60 s. The figures get as many
  // decimals as it takes to tell them apart: 4410 extra frames are 0.1 s and show with one, 441
  // are 0.01 s and need two, and a single frame, about 0.00002 s, falls back to frame counts.
  const struct {
    TrackAudio file;
    TrackAudio track;
    std::vector<std::string> said;
  } cases[] = {
      {stereo60, stereo60, {}},
      {{1, 20 * 48000, 48000.0},
       stereo60,
       {"it is mono, where the track is stereo", "it lasts 20.0 s, where the track lasts 60.0 s",
        "its sample rate is 48000 Hz, where the track's is 44100 Hz"}},
      // The same length at another rate is the same length.
      {{2, 60 * 48000, 48000.0}, stereo60, {"its sample rate is 48000 Hz, where the track's is 44100 Hz"}},
      {{2, 60 * 44100 + 4410, 44100.0}, stereo60, {"it lasts 60.1 s, where the track lasts 60.0 s"}},
      {{2, 60 * 44100 + 441, 44100.0}, stereo60, {"it lasts 60.01 s, where the track lasts 60.00 s"}},
      {{2, 60 * 44100 + 1, 44100.0}, stereo60, {"it holds 2646001 frames, where the track holds 2646000"}},
      {{6, 60 * 44100, 44100.0}, stereo60, {"it has 6 channels, where the track has 2"}},
      {{1, 60 * 44100, 44100.0}, {6, 60 * 44100, 44100.0}, {"it has 1 channel, where the track has 6"}},
      {{2, 100, 22050.5}, {2, 100, 22050.0}, {"its sample rate is 22050.50 Hz, where the track's is 22050 Hz"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> said;
    // Vector equality below also checks the order and the number of sentences.
    for (const String& s : TavroApp::trackAudioDifferences(c.file, c.track)) said.push_back(s.StdString());
    EXPECT_EQ(c.said, said);
  }
}

}  // namespace

#pragma once

// What a track's audio holds: its channels, its length in frames and its
// sample rate. The project file keeps it with the track's UI state, so that
// a file pointed at for a track whose audio went missing can be told apart
// from what the track held.

#include <json/value.h>

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace TavroApp {

struct TrackAudio {
  unsigned channels = 0;
  uint64_t frames = 0;
  double rate = 0.0;  // frames per second
};

// A track's file that holds other audio than the track held, and how it
// differs (as trackAudioDifferences says).
struct ChangedTrackAudio {
  Util::FilePath file;
  std::vector<String> differences;
};

// An open track's file that changed on disk since the track was opened:
// why it cannot be read now, else how its audio differs from the track's
// (nothing when only its bytes did).
struct ChangedTrackFile {
  Util::FilePath file;
  String unreadable;
  std::vector<String> differences;
};

// What a track's changed file stopped, or (a save) went on without it.
enum class TrackFileUse { Play, Export, Save };

// The UI state with the track's audio recorded beside the window states
// (under a key the window-state reader passes over).
Json::Value withTrackAudio(const Json::Value& uiState, const TrackAudio& audio);
// The audio recorded in a UI state; unset when there is none (a project of
// an earlier version) or when a number in it is no channel count, length or
// audio rate.
checked_value<TrackAudio> trackAudioOf(const Json::Value& uiState);
// What a file's decoder reports; unset when no decoder reads it. Never
// throws.
checked_value<TrackAudio> trackAudioOfFile(const Util::FilePath& file);
// The same to be set against what a track held: a length its decoder states
// otherwise than the track's (a compressed file's is often an estimate) is
// counted by decoding the file to its end. Never throws.
checked_value<TrackAudio> trackAudioOfFile(const Util::FilePath& file, const TrackAudio& held);
// How the file's audio differs from the track's, one phrase each, for the
// channels, the length and the rate, in that order ("mono, where the track
// is stereo"); empty when they agree.
std::vector<String> trackAudioDifferences(const TrackAudio& file, const TrackAudio& track);

}  // namespace TavroApp

#pragma once

// Between the session view's strip of track tabs and the project's tracks:
// which tabs to show, selecting and moving tracks, and the track events the
// strip and the transport follow.

#include <map>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"

namespace AudioEngine {
class AudioEngine;
}
namespace TavroApp {
class TavroProject;
}

namespace UIControllers {

class SessionClipsController : public Trackable {
 public:
  // Tab name -> track number, ordered by name; tracks of one name keep one
  // tab each, in track order.
  typedef std::multimap<String, unsigned int> TrackTabs;

  SessionClipsController(AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project);
  virtual ~SessionClipsController();
  SessionClipsController(const SessionClipsController&) = delete;
  SessionClipsController& operator=(const SessionClipsController&) = delete;

  // Every track that is ready at the project's sampling rate.
  TrackTabs getTrackTabs() const;
  unsigned getTrackCount() const;
  checked_value<unsigned> getSelectedTrack() const;
  void selectTrack(unsigned index);
  void moveTrack(unsigned from, unsigned to);
  // The files of the tracks kept without their audio, in their order; such
  // a track is removed, or pointed at a file (empty, or why the file was
  // refused), by its index there.
  std::vector<Util::FilePath> getMissingTrackFiles() const;
  // For each of them, empty when its file is not there, else why the file
  // there cannot be read.
  std::vector<String> getMissingTrackProblems() const;
  void removeMissingTrack(unsigned index);
  String locateMissingTrack(unsigned index, const Util::FilePath& file);
  // How file differs from the audio the missing track held; empty when it
  // does not, or when that is not known.
  std::vector<String> describeLocateDifferences(unsigned index, const Util::FilePath& file) const;

  AudioEngine::AudioEngine* getEngine() const { return engine_; }
  TavroApp::TavroProject* getProject() const { return project_; }

  Signal<> trackOpened;
  Signal<> tracksChanged;
  Signal<unsigned int> selectedTrackShown;
  // The project began selecting the track of that index.
  Signal<unsigned int> trackSelected;

 private:
  AudioEngine::AudioEngine* engine_;
  TavroApp::TavroProject* project_;
};

}  // namespace UIControllers

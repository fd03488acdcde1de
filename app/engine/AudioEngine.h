#pragma once

// The application's engine front: the one owner of the audio engine, the
// open tracks and the output device, and the UI-thread face of playback.
// Everything here runs on the main thread; the audio thread is reached by
// posting engine commands.
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "controller/KeyValueCoding.h"
#include "controller/Param.h"
#include "dsp/element/ChannelConfig.h"

namespace Atomic {
class CommandPipeLow;
}
namespace Controller {
class TavroClipController;
class TavroClipSet;
}  // namespace Controller
namespace DSP {
class AudioConfigurationChange;
class AutoDSPSet;
class Element;
class ParamSetImpl;
}  // namespace DSP
namespace Tasks {
class TaskMaster;
}
namespace Util {
class ConfigFile;
}
namespace Vodove {
class DevicePool;
class ElementHostImpl;
class ElementPlugin;
class Engine;
class EngineUI;
}  // namespace Vodove

namespace AudioEngine {

class AudioDevicesController;
class ResampleAndOpenTask;
class SegmentationTask;

// A trim range that may be absent (valid false), as the undo history keeps
// it per step.
struct TrimRange {
  int64_t start = 1;
  int64_t end = 0;
  bool valid = false;

  static TrimRange of(int64_t start, int64_t end) { return TrimRange{start, end, true}; }
  bool operator==(const TrimRange& o) const { return start == o.start && end == o.end && valid == o.valid; }
  bool operator!=(const TrimRange& o) const { return !(*this == o); }
};

class AudioEngine : public Trackable {
 public:
  typedef std::shared_ptr<Controller::TavroClipController> TrackPtr;
  typedef std::weak_ptr<Controller::TavroClipController> WeakTrack;
  typedef std::pair<unsigned long long, unsigned long long> SampleRange;

  Signal<> tracksChanged;
  Signal<> transportChanged;
  Signal<> currentTrackChanged;
  Signal<> playPositionChanged;
  Signal<const Util::FilePath&> fileNotFound;
  // An audio file that did not open as a track, and why.
  Signal<const Util::FilePath&, const String&> fileNotOpened;
  // An audio file that opened with less than its declared length: the
  // seconds it holds and those it declares.
  Signal<const Util::FilePath&, double, double> fileCutShort;
  Signal<const std::shared_ptr<ResampleAndOpenTask>&> resampleStarted;
  Signal<> audioFilesCopied;
  Signal<float> sampleRateChanged;
  Signal<> sampleRateAboutToChange;
  Signal<> loopChanged;
  Signal<unsigned long long, unsigned long long> loopRangeChanged;
  Signal<> segmentationFinished;
  Signal<bool> playbackEnded;
  Signal<> trimChanged;
  // The play position was moved (a seek was posted to the engine).
  Signal<> seeked;
  // The audio device could not be opened: the engine's error text. Emitted
  // when the device fails to open at set-up, after a rate change or on play.
  Signal<const String&> deviceOpenFailed;
  // The open device stopped playing by itself (its stream ended, or it took
  // audio far faster than it plays): the text for the user, which names the
  // device and why. Output has gone to the null device then.
  Signal<const String&> deviceStopped;
  // A transport command or a device opening was refused while an export
  // runs: the reason, once for each export.
  Signal<const String&> transportRefused;
  // Playback started into the null device, where nothing is heard: once per
  // engine front, with the names of the sound devices that could play
  // instead (none without a sound card).
  Signal<const std::vector<String>&> playingSilently;
  // Audio processing that could not be made, a title and the text for the
  // user (already in the log): a DSP set the new rate could not be built
  // for (the project stays at the rate its set stands at), or the exciter's
  // tube models. The program goes on with what plays.
  Signal<const String&, const String&> processingFailed;
  // Play was refused: the current track's source files that changed on disk
  // since it was opened (what would play is no longer its audio).
  Signal<const TrackPtr&, const std::vector<Util::FilePath>&> playRefusedForChangedFiles;

  // The application passes its DSP holder's host and set, its task master,
  // stereo and an empty setUp. A non-empty setUp runs in place of the
  // default set-up (no engine is made then).
  AudioEngine(std::shared_ptr<Vodove::ElementHostImpl> elementHost, DSP::AutoDSPSet* dspSet,
              Tasks::TaskMaster* taskMaster, DSP::ChannelConfig channels, boost::function<void()> setUp);
  virtual ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Opening and importing files.
  virtual TrackPtr OpenFile(const Util::FilePath& path);
  virtual void applyProjectSampleRate(checked_value<float>& rate);
  virtual checked_value<float> getSampleRate();
  virtual void setSampleRate(checked_value<float> rate);
  virtual void restorePreviousSampleRate();
  // Runs its argument from a later turn of the caller's loop.
  typedef boost::function<void(const boost::function<void()>&)> Poster;
  // With a poster, a rate change that rebuilds the DSP set spreads the
  // rebuild over later turns, one piece a turn, and sampleRateChanged ends
  // it there; meanwhile the device stays closed and the set as it stood. A
  // further change meanwhile redirects the rebuild: it ends at the last rate
  // asked for, with one sampleRateAboutToChange and one sampleRateChanged.
  // Without a poster (the default) setSampleRate rebuilds before it returns.
  void setRebuildPoster(Poster post) { rebuildPoster_ = std::move(post); }
  // From the beginning of a spread rate change until sampleRateChanged.
  bool isRateChangeInFlight() const { return rateChangeInFlight_; }
  // Runs what is left of a rate change in flight at once, for a caller that
  // must not go on before it has ended.
  void completeRateChange();
  virtual bool isAvailable() { return true; }
  virtual Controller::TavroClipController* getCurrentTrack();
  virtual std::set<TrackPtr> getOpenTracks();
  // The periodic UI-thread pump.
  virtual void update();
  virtual void stop();
  virtual void setPlayPosition(unsigned long long sample);
  virtual void setLoop(bool on, unsigned long long start, unsigned long long end);
  virtual void setCurrentTrack(const TrackPtr& track);
  virtual unsigned getChannelCount();
  virtual std::shared_ptr<SegmentationTask> createSegmentationTask(const WeakTrack& track);

  Controller::TavroClipController* currentTrackPointer() const { return currentTrack_.get(); }
  const TrackPtr& getCurrentTrackShared() const { return currentTrack_; }
  bool isPlaying() const { return transportState_ == 1; }
  void play();
  void pause();
  void rewindToTrimStart();
  void stopAtTrimEnd();
  unsigned long long getPlayPosition();
  SampleRange getLoopRange() const { return SampleRange(loopStart_, loopEnd_); }
  bool isLoopEnabled() const { return loopEnabled_; }
  // The names the session view uses for the same operations.
  bool isLooping() const { return loopEnabled_; }
  void setPlayRange(bool on, unsigned long long start, unsigned long long end) { setLoop(on, start, end); }
  Controller::TavroClipController* getCurrentClipController() { return getCurrentTrack(); }
  void tick() { update(); }
  // Trim start and end, each clamped at 0.
  SampleRange getTrimRange() const;
  // A present range sets trim start and end; an absent one 0 and the current
  // track's length. Each write is one gesture unless a gesture holds it.
  void restoreTrimRange(const TrimRange& range);
  Controller::KeyValueCodingMap& getKeyValueCodingMap() { return *keyValueMap_; }
  checked_value<unsigned long long> getTotalTrimmedLength();
  void setTrackMuteSolo(unsigned track, bool mute, bool solo, bool exclusive);
  void moveTrackClip(const TrackPtr& track, checked_value<unsigned int> index);
  void setElementsBypassed(bool bypassed);
  void resetElements();
  void setCloseDeviceWhenStopped(bool close);
  Vodove::ElementPlugin* insertElement(DSP::Element* element, unsigned index);
  void removeElement(Vodove::ElementPlugin* wrapper, int index);
  // An export's own elements, from its worker thread: posted like the live
  // ones but never kept in the live list (each removal deletes its wrapper).
  Vodove::ElementPlugin* insertExportElement(DSP::Element* element, unsigned index);
  void removeExportElement(Vodove::ElementPlugin* wrapper, unsigned index);
  // Takes the live elements out of the engine's main list, which could not
  // hold an export's elements beside them, and puts them back afterwards.
  void withdrawLiveElements();
  void restoreLiveElements();
  bool areLiveElementsWithdrawn() const { return liveElementsWithdrawn_; }
  // From the start of an export until it has ended: the export's worker runs
  // the export's elements itself, so the device stays closed (the audio
  // thread would run the same elements at once) and every transport command
  // is refused. Beginning pauses playback and closes the device; ending
  // opens it again when it was open.
  void beginExport();
  void endExport();
  bool isExportRunning() const { return exportRunning_; }
  // The commands and device openings refused so, in this engine's life.
  unsigned getRefusedDuringExport() const { return refusedDuringExport_; }

  std::shared_ptr<SegmentationTask> segmentClip(const WeakTrack& track);
  void resampleTrack(const WeakTrack& track);
  void resampleAndSegment(const WeakTrack& track, const std::shared_ptr<ResampleAndOpenTask>& task);
  // A file that could not be copied: the file and the error number.
  struct CopyFailure {
    Util::FilePath file;
    int error = 0;
    // Where it was to go.
    Util::FilePath target;
  };
  // Copies (or moves) every open track's files into folder. All or nothing:
  // at the first file that cannot be copied (missing, no space, read-only,
  // a foreign file under its name) the copies made so far are removed,
  // nothing is moved, and the failures are answered; empty on success.
  std::vector<CopyFailure> CopyCurrentAudioFiles(const Util::FolderPath& folder, bool move);
  DSP::ParamSetImpl& getAutomatableParamSet();
  bool canOpenFile(const Util::FilePath& path);
  checked_value<unsigned> getFileChannelCount(const Util::FilePath& path);
  checked_value<float> getFileSampleRate(const Util::FilePath& path);

  // Lets the next imported file set the project's rate; the project's flag.
  bool adoptNextFileRate = true;

  Vodove::Engine* getEngine() const { return engine_.get(); }
  Controller::TavroClipSet* getClipSet() const { return clipSet_.get(); }
  AudioDevicesController* getDevicesController() const { return devicesController_.get(); }
  // Where the devices controller, and each one made after it, keeps the
  // chosen output device and buffer size. Not owned; null keeps nothing.
  void setPreferences(Util::ConfigFile* preferences);
  Util::ConfigFile* getPreferences() const { return preferences_; }
  const std::vector<Vodove::ElementPlugin*>& getInserts() const { return inserts_; }
  DSP::AutoDSPSet* getDSPSet() const { return dspSet_; }
  Tasks::TaskMaster* getTaskMaster() const { return taskMaster_; }
  unsigned long long getAnchorSample() const { return anchorSample_; }
  bool getCloseDeviceWhenStopped() const { return closeDeviceWhenStopped_; }
  checked_value<float> getPreviousSampleRate() const { return previousSampleRate_; }
  // The error text of the last device opening; empty when it opened.
  const String& getDeviceError() const { return deviceError_; }
  // Why the audio library could not be started (only the null device is
  // listed then); empty when it started.
  String getPlatformAudioError() const;
  // How often, in this process, a destructor stopped waiting for the engine
  // to release its clips because the engine never did.
  static unsigned getAbandonedReleaseWaits();
  Controller::Param<long long>& getTrimStartParam() { return *trimStart_; }
  Controller::Param<long long>& getTrimEndParam() { return *trimEnd_; }

 protected:
  void createEngine(DSP::ChannelConfig channels);
  void insertElements();
  void setupFadeAndTrimParams();
  void onTrimChanged();
  void buildAutomatableParamSet();
  // Opens the audio device; false with the error text kept when it failed.
  bool openDevice();
  void closeDevice();
  void renewDevicesController();
  // The device the controller opened failed (could not be started, or
  // stopped by itself): the null device takes its place, and the controllers
  // made later pass it over until the user chooses it again.
  void fallBackToNullDevice(const String& reason);
  // Takes the device's fault, once, and falls back when there is one.
  void checkDevice();
  // Removes every insert from the engine and waits until it has let go.
  void retireInserts();
  // Inserts the live set's elements into the engine's main list.
  void insertLiveElements();

 private:
  void onTrackReady(const WeakTrack& track);
  void writeTrim(Controller::Param<long long>& param, long long value);
  template <typename C>
  void post(C* command);
  long long trimStartValue() const;
  long long trimEndValue() const;
  // True (and counted, the reason told once) while an export runs.
  bool refusedForExport();
  // The last steps of every rate change: the hold off, a suspended device
  // back as it was, sampleRateChanged.
  void endRateChange(checked_value<float> rate, bool wasRunning);
  void redirectRateChange(checked_value<float> rate);
  void scheduleRebuildStep();
  // One piece of the spread rebuild; false once the rate change has ended.
  bool rebuildStep();
  // A rebuild that threw: the set kept, or made again, at the rate it stood
  // at; the engine back at that rate; the failure told.
  void rebuildFailed(const String& why);
  // Makes the set anew at the rate it stood at before the change, after a
  // failed installation; false when that fails too.
  bool restoreSetRate();
  // Notes the set's rate and chain order as a change begins.
  void noteRebuildStart();
  // Each ready track not at the rate is played from a copy at it.
  void conformTracks(checked_value<float> rate);
  // Tells what the exciters' model threads could not make.
  void tellModelFailures();

  std::unique_ptr<Vodove::Engine> engine_;
  Vodove::EngineUI* engineUI_ = nullptr;
  Vodove::DevicePool* devicePool_ = nullptr;
  Atomic::CommandPipeLow* commandPipe_ = nullptr;
  Atomic::CommandPipeLow* diskReaderPipe_ = nullptr;
  std::vector<Vodove::ElementPlugin*> inserts_;
  // Posts and polls of the command pipe: an export posts from its worker.
  Atomic::CriticalSection pipeLock_{String("AudioEngine command pipe")};
  bool liveElementsWithdrawn_ = false;
  bool exportRunning_ = false;
  // Whether beginExport found the device open, to open it again at the end.
  bool deviceOpenBeforeExport_ = false;
  bool exportRefusalTold_ = false;
  unsigned refusedDuringExport_ = 0;
  std::shared_ptr<Controller::TavroClipSet> clipSet_;
  std::shared_ptr<Vodove::ElementHostImpl> elementHost_;
  DSP::AutoDSPSet* dspSet_;
  unsigned long long anchorSample_ = 0;
  Tasks::TaskMaster* taskMaster_;
  std::shared_ptr<AudioDevicesController> devicesController_;
  Util::ConfigFile* preferences_ = nullptr;
  std::shared_ptr<DSP::ParamSetImpl> automatableParams_;
  TrackPtr currentTrack_;
  checked_value<float> previousSampleRate_;
  // The resampled copies whose tasks have not finished yet.
  std::set<String> resampleCopiesInProgress_;
  bool loopEnabled_ = false;
  unsigned long long loopStart_ = 1;
  unsigned long long loopEnd_ = 0;
  int32_t transportState_ = 0;
  bool closeDeviceWhenStopped_ = false;
  bool toldPlayingSilently_ = false;
  String deviceError_;
  // The device that failed in this run, and why; empty names none.
  String failedDevice_;
  String failedReason_;
  std::unique_ptr<Controller::KeyValueCodingMap> keyValueMap_;
  std::unique_ptr<Controller::Param<long long>> trimStart_;
  std::unique_ptr<Controller::Param<long long>> trimEnd_;
  ScopedConnection trimStartConnection_;
  ScopedConnection trimEndConnection_;
  Poster rebuildPoster_;
  // The spread rebuild still making pieces; null once the set stands at its
  // new rate (or at once when it stood there already).
  std::unique_ptr<DSP::AudioConfigurationChange> rebuild_;
  // The generations replaced while the engine's lists still ran them.
  std::vector<std::shared_ptr<const void>> heldGenerations_;
  bool rateChangeInFlight_ = false;
  bool rebuildStepPosted_ = false;
  checked_value<float> rebuildRate_;
  // The set's rate and chain order when the change in flight began.
  float rebuildFromRate_ = 0.0f;
  std::vector<String> rebuildFromOrder_;
  // A failed rebuild's message, told as the change ends.
  String failureTitle_, failureText_;
  bool rebuildWasRunning_ = false;
  // Held weakly by the posted steps, which do nothing once it is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace AudioEngine

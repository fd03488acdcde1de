#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "app/engine/TavroDSP.h"
#include "app/tasks/TavroTask.h"

class TavroPluginInstantiator;
namespace Audio {
namespace Encode {
class Stream;
}
}  // namespace Audio
namespace Controller {
class TavroClipController;
}
namespace DSP {
class Element;
}
namespace Vodove {
class Clip;
class ElementOfflineHostImpl;
class Engine;
class ElementPlugin;
}  // namespace Vodove

namespace Tasks {

// Renders tracks of the project into new audio files: each track's crop range
// is bounced offline through a private copy of the module chain, converted to
// the export rate (or copied) and, for MP3 and AAC, encoded. Every output is
// written beside its target under a temporary name and renamed over it once
// complete, so a target only ever holds a whole file; the task's own
// temporary files are removed on every way out.
class ExportAudioTask : public TavroTask {
 public:
  struct Config {
    Vodove::Engine* engine = nullptr;
    TavroPluginInstantiator* pluginInstantiator = nullptr;
    checked_value<float> sampleRate;
    checked_value<unsigned> bitDepth;
    checked_value<unsigned> bitRate;
    // 0 WAV, 1 AIFF, 2 MP3, 3 AAC.
    checked_value<unsigned> format;
    Util::FolderPath supportFilesFolder;
  };
  // Each track with its output file.
  using Job = std::pair<std::shared_ptr<Controller::TavroClipController>, Util::FilePath>;
  using TrackList = std::vector<Job>;
  using InsertElementFunction = std::function<Vodove::ElementPlugin*(DSP::Element*, unsigned)>;
  using RemoveElementFunction = std::function<void(Vodove::ElementPlugin*, unsigned)>;

  // Answers to the question about an existing output file.
  enum OverwriteChoice : int { kReplace = 0, kNumberedName = 1, kSkip = 2 };
  enum Format : unsigned { kWAV = 0, kAIFF = 1, kMP3 = 2, kAAC = 3 };

  static constexpr unsigned kBlockSize = 8192;
  static constexpr unsigned kEncodeFrames = 256;
  static constexpr unsigned kMaxNumberedName = 999;

  // Reads everything it needs of the tracks here, on the UI thread: the
  // worker never touches a track.
  ExportAudioTask(TrackList tracks, const Config& config);
  ~ExportAudioTask() override;

  void setInsertElementFunction(InsertElementFunction insert);
  void setRemoveElementFunction(RemoveElementFunction remove);
  void setDitherEnabled(bool enabled);
  bool getDitherEnabled() const;
  // Where the render files go; the user's temporary folder by default.
  void setTemporaryFolder(const Util::FolderPath& folder);
  // Files no output may replace (beside the tracks' own sources, which are
  // always kept): a target naming one takes the numbered name unasked.
  void addKeptFile(const Util::FilePath& file);

  // UI thread: stores the answer (outside 0..2 reads as 1), marks it given
  // and resumes the task.
  void setOverwriteChoice(int choice);
  checked_value<int> getOverwriteChoice() const;
  // True while the task waits, paused, for that answer about getCurrentOutput.
  bool isWaitingForAnswer() const;
  checked_value<Util::FilePath> getCurrentOutput() const;

  // The output files written completely, in track order.
  std::vector<Util::FilePath> getExportedFiles() const;
  size_t getTrackCount() const { return m_tracks.size(); }
  const Config& getConfig() const { return m_config; }
  float getTotalWork() const { return m_totalWork; }
  float getDoneWork() const { return m_doneWork.load(); }
  // The export set while execute runs; none once it returned.
  std::shared_ptr<TavroApp::TavroDSP> getExportDSP() const;
  // Called on the task's thread with the export set as the export ends,
  // whether it wrote everything or not, before the set is released.
  using ExportSetEndFunction = std::function<void(const std::shared_ptr<TavroApp::TavroDSP>&)>;
  void setExportSetEndFunction(ExportSetEndFunction ending);
  // How often removing a temporary file failed (each is logged).
  unsigned getFailedRemovals() const { return m_failedRemovals.load(); }
  // What a killed export had left beside the targets, removed at the start.
  unsigned getSweptPartials() const { return m_sweptPartials.load(); }

  // Removes the temporary files of exports that ended without removing them
  // (a killed program) from folder: only this user's files under the export's
  // temporary names, and only those no running export holds. The count.
  static unsigned removeAbandonedTemporaries(const Util::FolderPath& folder);
  // The same for what a killed export left beside its targets in folder:
  // hidden partial outputs (".<name>.<8 hex>.part") and partial copies.
  // Links are never followed.
  static unsigned removeAbandonedPartials(const Util::FolderPath& folder);

 protected:
  void execute() override;

  virtual std::shared_ptr<TavroApp::TavroDSP> createTavroDSP();
  virtual void insertElements(std::vector<Vodove::ElementPlugin*>& out, unsigned firstPosition);
  // Dither on, for 8 to 24 bits: the export set's dither runs at that depth,
  // with its own type, or triangular dither where its type is "None".
  virtual void configureDither(bool enabled, unsigned bits);
  // Called with the rendered file of each track before it is converted.
  virtual void onTrackRendered(const Util::FilePath& renderFile);

 private:
  // What the export reads of one track, taken at construction.
  struct TrackRecord {
    unsigned engineTrack = 0;
    uint64_t cropStart = 0;
    uint64_t length = 0;
    uint64_t clipStart = 0;
    float clipRate = 0.0f;
    std::vector<uint8_t> dspState;
    std::vector<uint8_t> elementOrder;
    // What the track's chain plays with that its saved state leaves out.
    std::vector<TavroApp::TavroDSP::UnsavedSetting> unsavedSettings;
    Util::FilePath sourceFile;
    Util::FilePath output;
  };
  void exportTrack(const TrackRecord& track);
  void removeElements();
  // Tells the failure, naming the current output (else path) and the
  // system's reason for error (0: none), and cancels.
  // A system error on one of the export's work files in the temporary
  // folder is told as the temporary folder's failure, not the target's.
  // What execute does before the export set goes, and its going.
  void exportTracks();
  void releaseExportSet();
  void failOutput(const Util::FilePath& path, int error = 0);
  // Tells that the temporary folder could not take the export's work files.
  void failTemporary(int error);
  // Tells that the export could not get the memory it needed.
  void failMemory();
  // 0 when the temporary folder takes a new file with room for the track's
  // render (and, for the encoders, its converted copy); else why not.
  int checkTemporaryFolder(const TrackRecord& track);
  // 0 when the target's folder exists or could be made, takes a new file
  // and has room for the track; else the error number that says why not.
  int checkTargetFolder(const Util::FilePath& output, const TrackRecord& track);
  checked_value<Util::FilePath> checkOutputPath(const Util::FilePath& path);
  checked_value<Util::FilePath> makeNumberedPath(const Util::FilePath& path) const;
  bool isKept(const Util::FilePath& path) const;
  bool renderTrack(Audio::Encode::Stream& encoder, const TrackRecord& track);
  void primeExportSet();
  // written: the frames the destination holds.
  bool resampleFile(const Util::FilePath& source, const Util::FilePath& destination, float sourceRate,
                    unsigned format, const String& shownName, uint64_t& written);
  bool writeResampledFile(Vodove::ElementOfflineHostImpl& converted, unsigned channels,
                          const Util::FilePath& destination, unsigned format, uint64_t& written);
  // Encodes into encodedPath; fails, naming outputPath, unless every one of
  // the wav file's frames, as many as written into it, was encoded.
  bool encodeFile(unsigned format, const Util::FilePath& wavPath, const Util::FilePath& encodedPath,
                  const Util::FilePath& outputPath, uint64_t frames);
  bool finishOutput(const Util::FilePath& written, const Util::FilePath& target, bool replace);
  void removeTemporary(const Util::FilePath& path);
  void addWork(double units);
  void updateProgress();
  bool ratesDiffer(const TrackRecord& track) const;
  checked_value<Util::FilePath> createTemporary(const Util::FolderPath& folder, const String& base,
                                                const String& extension);

  std::vector<TrackRecord> m_tracks;
  std::vector<Util::FilePath> m_keptFiles;
  Config m_config;
  mutable Atomic::CriticalSection m_stateLock;
  InsertElementFunction m_insertElement;
  RemoveElementFunction m_removeElement;
  Vodove::Engine* m_engine;
  std::shared_ptr<TavroApp::TavroDSP> m_exportDSP;
  ExportSetEndFunction m_exportSetEnds;
  TavroPluginInstantiator* m_pluginInstantiator;
  unsigned m_bitDepth;
  float m_sampleRate;
  checked_value<int> m_overwriteChoice;
  bool m_overwriteAnswered = false;
  checked_value<Util::FilePath> m_currentOutput;
  Util::FolderPath m_supportFilesFolder;
  Util::FolderPath m_temporaryFolder;
  float m_totalWork = 0.0f;
  std::atomic<float> m_doneWork{0.0f};
  float m_lastHostProgress = 0.0f;
  bool m_waitingForAnswer = false;
  bool m_ditherEnabled = true;
  unsigned m_currentTrack = 0;
  unsigned m_firstInsertPosition = 0;
  unsigned m_format;
  checked_value<unsigned> m_bitRate;
  std::vector<Vodove::ElementPlugin*> m_insertedElements;
  std::vector<Util::FilePath> m_exportedFiles;
  // The frames renderTrack wrote into the render file.
  uint64_t m_renderedFrames = 0;
  // The temporary files that exist now; removed on every way out.
  std::vector<Util::FilePath> m_temporaries;
  // Each temporary file is held open under an exclusive lock while the task
  // uses it: the next start's clean-up takes only files nobody holds.
  std::map<std::string, int> m_temporaryLocks;
  void releaseTemporaryLock(const Util::FilePath& path);
  std::atomic<unsigned> m_failedRemovals{0};
  std::atomic<unsigned> m_sweptPartials{0};
  // Set while the bounce bypasses the dither, which then runs on the
  // converted audio instead.
  bool m_ditherAfterConversion = false;
  // The thread that made the task answers its questions: a task run on that
  // thread cannot wait for an answer.
  pthread_t m_answeringThread;
};

}  // namespace Tasks

/*
 * Renders tracks through an element set of its own and writes them as audio files, one after
 * another. The constructor copies what it needs from the clips; execute builds the set, inserts it
 * into the engine and takes it out again at the end. A track goes through stages that each read
 * the last one's file: bounce, copy or resample, encode for MP3 and AAC, rename onto the target.
 * Failures set an error and cancel the task, which the loops notice at their next check.
 * m_stateLock guards what other threads read; the engine's major lock guards engine state.
 */
#include "app/tasks/files/ExportAudioTask.h"

#include "TsBase/Util/FreedPages.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "TsAudio/Audio/Decode/WAV/Decoder.h"
#include "TsAudio/Audio/Encode/AAC/Encoder.h"
#include "TsAudio/Audio/Encode/AIFF/Encoder.h"
#include "TsAudio/Audio/Encode/MP3/Encoder.h"
#include "TsAudio/Audio/Encode/WAV/Encoder.h"
#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/CommandPipe.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/SafeFileWrite.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/SystemInfo.h"
#include "Vodove/Clip.h"
#include "Vodove/ElementOfflineHostImpl.h"
#include "Vodove/Engine.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/ElementPlugin.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/TavroDSP.h"
#include "controller/Param.h"
#include "dsp/blocks/SampleRateConversionElement.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/element/Element.h"
#include "dsp/modules/DitherElement.h"

namespace Tasks {

namespace {

// Indexed by the format number in encodeFile, so the order must match the format constants.
const char* const kFormatNames[] = {"WAV", "AIFF", "MP3", "AAC"};

// The longest name of a file a folder takes, in bytes.
constexpr size_t kMaxNameBytes = 255;

String failedText(const Util::FilePath& path) { return String("Failed to export file %1.").Arg(path.GetPathString()); }

// The system's error number an exception carries; 0 when it carries none.
int errorOf(const ::Exception::Base& e) {
  // File errors are the one kind that brings a system number; for the others the message goes out
  // without a system reason.
  if (const auto* file = dynamic_cast<const Util::Exception::FileIO*>(&e)) return file->GetErrorNumber();
  return 0;
}

// Uses lstat, so a link that leads nowhere counts as present and its name is not taken as free.
bool exists(const Util::FilePath& path) {
  struct stat st;
  return ::lstat(path.GetPathString().CStr(), &st) == 0;
}

// Same file on disk (through any path or link).
bool sameFile(const Util::FilePath& a, const Util::FilePath& b) {
  // stat follows links, and hard links share device and inode as well. If either file cannot be
  // looked up, the two count as different.
  struct stat sa, sb;
  if (::stat(a.GetPathString().CStr(), &sa) != 0 || ::stat(b.GetPathString().CStr(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The offline host of one conversion: hands each progress step on.
class ProgressHost : public Vodove::ElementOfflineHostImpl {
 public:
  ProgressHost(const std::shared_ptr<Vodove::Clip>& clip, std::function<void(float)> onProgress)
      : ElementOfflineHostImpl(clip, 0, 1, clip->getFile(), std::shared_ptr<DSP::Region>(), nullptr, nullptr),
        onProgress_(std::move(onProgress)) {}

  // The callback gets the share done so far, not the step since the last call; resampleFile works
  // out the difference itself.
  void setProgress(float fraction) override {
    ElementOfflineHostImpl::setProgress(fraction);
    if (onProgress_) onProgress_(fraction);
  }

 private:
  std::function<void(float)> onProgress_;
};

// Planar buffers of a fixed size, allocated once.
struct Planar {
  // ptrs points into this object's own vectors, so a copied Planar would still point at the first
  // one's buffers: pass it by reference.
  Planar(unsigned channels, unsigned frames) : data(channels, std::vector<float>(frames, 0.0f)), ptrs(channels) {
    for (unsigned c = 0; c < channels; ++c) ptrs[c] = data[c].data();
  }
  void clear() {
    for (std::vector<float>& d : data) std::fill(d.begin(), d.end(), 0.0f);
  }
  std::vector<std::vector<float>> data;
  std::vector<float*> ptrs;
};

// Parses the octal "Umask:" line, so "0022" is read as 022. When the file cannot be opened or has
// no such line the result is 022, which gives new files the mode 0644.
mode_t currentUmask() {
  // Read through /proc rather than umask(), which would change it for every thread.
  FILE* f = std::fopen("/proc/self/status", "r");
  mode_t mask = 022;
  if (!f) return mask;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    unsigned value = 0;
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      mask = mode_t(value);
      break;
    }
  }
  std::fclose(f);
  return mask;
}

}  // namespace

// Copies the clip data into records, so the export does not go back to the controllers later. The
// constructing thread is remembered as the one that answers overwrite questions. A job without a
// controller keeps its output path and the record's default values.
ExportAudioTask::ExportAudioTask(TrackList tracks, const Config& config)
    : TavroTask(String("Exporting Audio"), 1.0f),
      m_config(config),
      m_stateLock("ExportAudioTask state"),
      m_engine(config.engine),
      m_pluginInstantiator(config.pluginInstantiator),
      m_bitDepth(config.bitDepth.value_or(16u)),
      m_sampleRate(config.sampleRate.value_or(0.0f)),
      m_supportFilesFolder(config.supportFilesFolder),
      m_temporaryFolder(Util::Path::GetTempFolder()),
      m_format(config.format.value_or(0u)),
      m_bitRate(config.bitRate),
      m_answeringThread(pthread_self()) {
  m_tracks.reserve(tracks.size());
  double total = 0.0;
  for (Job& job : tracks) {
    TrackRecord record;
    record.output = job.second;
    if (const std::shared_ptr<Controller::TavroClipController>& track = job.first) {
      record.engineTrack = track->clipInfo.clipTrackNumber.value_or(0u);
      const Controller::TavroClipController::SampleRange& crop = track->clipInfo.croppedSamples;
      record.cropStart = crop.isSet() ? crop.start : 0;
      // The crop's end is its last sample, so 100 to 199 is 99 + 1 = 100 samples. The addition
      // saturates because a crop over the full 64-bit range would otherwise wrap to 0.
      record.length = crop.isSet() ? Util::saturatingAdd<uint64_t>(crop.end - crop.start, 1) : 0;
      // The crop comes from a project or its history: no more than the clip.
      const checked_value<uint64_t> clipLength = track->getLengthInSamples();
      if (clipLength.valid()) {
        // In a clip of 150 samples with a crop starting at 100, 50 remain, so a length of 100 is
        // cut to 50. A start past the clip's end gives 0 instead of a wrapped difference.
        const uint64_t rest = record.cropStart < clipLength.get() ? clipLength.get() - record.cropStart : 0;
        record.length = std::min(record.length, rest);
      }
      record.clipRate = track->getSampleRate().value_or(0.0f);
      if (Vodove::Clip* clip = track->getClip()) record.clipStart = clip->getPosition();
      record.dspState = track->getDSPState();
      record.elementOrder = track->getElementOrder();
      record.unsavedSettings = track->unsavedSettings;
      record.sourceFile = track->getFirstSourceFile();
      m_keptFiles.push_back(record.sourceFile);
      m_keptFiles.push_back(track->getOriginalFilePath());
    }
    const double length = double(record.length);
    // Work is counted in frames: the bounce, two passes at the new rate when resampling (converter
    // and writer), and the encoder's pass. 44100 frames going from 44100 to 88200 Hz as MP3 give
    // 44100 + 176400 + 88200 = 308700.
    const double ratio = record.clipRate > 0.0f ? double(m_sampleRate) / double(record.clipRate) : 1.0;
    total += length;
    if (ratio != 1.0) total += 2.0 * length * ratio;
    if (m_format == kMP3 || m_format == kAAC) total += length * ratio;
    m_tracks.push_back(std::move(record));
  }
  m_totalWork = float(total);
  setProgressText(String("(%1 of %2) %3%").Arg(0u).Arg(static_cast<unsigned>(m_tracks.size())).Arg(0u));
}

ExportAudioTask::~ExportAudioTask() {
  // Unlinked before the descriptors are closed, so a listed file does not stay on disk without its
  // lock.
  for (const Util::FilePath& path : m_temporaries) ::unlink(path.GetPathString().CStr());
  for (const auto& held : m_temporaryLocks) ::close(held.second);
}

void ExportAudioTask::setExportSetEndFunction(ExportSetEndFunction ending) {
  Atomic::ScopedLock lock(m_stateLock);
  m_exportSetEnds = std::move(ending);
}

// The swap empties the member, so a second call finds nothing and returns. The callback and the
// destruction run outside the lock, so they may take long or take the lock themselves.
void ExportAudioTask::releaseExportSet() {
  std::shared_ptr<TavroApp::TavroDSP> dsp;
  ExportSetEndFunction ending;
  {
    Atomic::ScopedLock lock(m_stateLock);
    dsp.swap(m_exportDSP);
    ending = m_exportSetEnds;
  }
  if (!dsp) return;
  if (ending) ending(dsp);
  // The export's own set is a whole chain at the export's rate, made on this
  // thread: it goes with the export's end, and its pages with it.
  dsp.reset();
  Util::ReturnFreedPagesAfter(Util::FreedPages::ExportEnded);
}

void ExportAudioTask::setInsertElementFunction(InsertElementFunction insert) {
  Atomic::ScopedLock lock(m_stateLock);
  m_insertElement = std::move(insert);
}

void ExportAudioTask::setRemoveElementFunction(RemoveElementFunction remove) {
  Atomic::ScopedLock lock(m_stateLock);
  m_removeElement = std::move(remove);
}

void ExportAudioTask::setDitherEnabled(bool enabled) {
  Atomic::ScopedLock lock(m_stateLock);
  m_ditherEnabled = enabled;
}

bool ExportAudioTask::getDitherEnabled() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_ditherEnabled;
}

// Written without the lock, as in addKeptFile: both belong before the task starts.
void ExportAudioTask::setTemporaryFolder(const Util::FolderPath& folder) { m_temporaryFolder = folder; }

void ExportAudioTask::addKeptFile(const Util::FilePath& file) { m_keptFiles.push_back(file); }

void ExportAudioTask::setOverwriteChoice(int choice) {
  {
    Atomic::ScopedLock lock(m_stateLock);
    // A value outside kReplace to kSkip becomes the numbered name, the choice that replaces
    // nothing. Choice and flag are set before resume so that the woken worker finds them, and the
    // lock is given up first because the worker needs it.
    m_overwriteChoice = (choice >= kReplace && choice <= kSkip) ? choice : static_cast<int>(kNumberedName);
    m_overwriteAnswered = true;
  }
  resume();
}

checked_value<int> ExportAudioTask::getOverwriteChoice() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_overwriteChoice;
}

bool ExportAudioTask::isWaitingForAnswer() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_waitingForAnswer;
}

checked_value<Util::FilePath> ExportAudioTask::getCurrentOutput() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_currentOutput;
}

std::vector<Util::FilePath> ExportAudioTask::getExportedFiles() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_exportedFiles;
}

std::shared_ptr<TavroApp::TavroDSP> ExportAudioTask::getExportDSP() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_exportDSP;
}

// Tells the failure of a step and stops the task; path is the file being worked on. ENOSPC on the
// render, for example, is passed to failTemporary, while the same error on the target names the
// user's output.
void ExportAudioTask::failOutput(const Util::FilePath& path, int error) {
  // The message names the user's file, never a temporary one beside it, and
  // the system's reason when there is one.
  const checked_value<Util::FilePath> output = getCurrentOutput();
  const Util::FilePath named = output.valid() && !output.get().IsEmpty() ? output.get() : path;
  std::string temp = m_temporaryFolder.GetPathString().StdString();
  // The slash keeps "/tmp/work" from matching a file in "/tmp/workshop".
  if (!temp.empty() && temp.back() != '/') temp += '/';
  const std::string failed = path.GetPathString().StdString();
  // Only a system error there is the temporary folder's: a render that
  // fails of itself is the export's.
  if (error != 0 && !(path == named) && !temp.empty() && failed.compare(0, temp.size(), temp) == 0) {
    failTemporary(error);
    return;
  }
  String text = failedText(named);
  if (error != 0) text = text + String(" ") + String(std::strerror(error)) + String(".");
  setError(text, String("Error"));
  cancel();
}

// The current output is unset until the first track begins, so running out of memory while the set
// is built names the first track's file.
void ExportAudioTask::failMemory() {
  const checked_value<Util::FilePath> output = getCurrentOutput();
  Util::FilePath named = output.valid() ? output.get() : Util::FilePath();
  if (named.IsEmpty() && !m_tracks.empty()) named = m_tracks.front().output;
  setError(failedText(named) + String(" Not enough memory."), String("Error"));
  cancel();
}

void ExportAudioTask::failTemporary(int error) {
  const checked_value<Util::FilePath> output = getCurrentOutput();
  String text = failedText(output.valid() ? output.get() : Util::FilePath());
  text = text + String(" The temporary folder %1 cannot take the export's work files").Arg(m_temporaryFolder.GetPathString());
  text = text + (error != 0 ? String(": ") + String(std::strerror(error)) + String(".") : String("."));
  setError(text, String("Error"));
  cancel();
}

// The load and the store are two steps, so additions must come from one thread at a time. The sum
// is made in double before it is narrowed to float.
void ExportAudioTask::addWork(double units) {
  m_doneWork.store(float(double(m_doneWork.load()) + units));
  updateProgress();
}

void ExportAudioTask::updateProgress() {
  // Covers a total of 0, as with tracks without length, where the division would give no usable
  // number. With 250 of 1000 units done the text shows 25.0% and the task gets 0.25.
  if (!(m_totalWork > 0.0f)) return;
  const float fraction = m_doneWork.load() / m_totalWork;
  setProgressText(String("(%1 of %2) %3%")
                      .Arg(m_currentTrack)
                      .Arg(static_cast<unsigned>(m_tracks.size()))
                      .Arg(fraction * 100.0f, 1, 'f'));
  setProgress(fraction);
}

// An exact comparison, like the one in resampleFile. The two must agree: a float render made for
// conversion would otherwise be copied out as it is.
bool ExportAudioTask::ratesDiffer(const TrackRecord& track) const { return m_sampleRate != track.clipRate; }

// Releases the export set however exportTracks ends. By then its Cleanup object has taken the
// elements out of the engine, so the set is no longer in use there. Exceptions other than the two
// named ones are passed on after the release.
void ExportAudioTask::execute() {
  try {
    exportTracks();
  } catch (const std::bad_alloc&) {
    // What the export had made is gone by now (its temporary files with it);
    // its set goes before the failure is told.
    releaseExportSet();
    failMemory();
    return;
  } catch (const std::system_error& e) {
    // A thread or a resource the system refused (EAGAIN under a memory
    // limit): told with the system's reason, as a disk's error is.
    releaseExportSet();
    const checked_value<Util::FilePath> output = getCurrentOutput();
    Util::FilePath named = output.valid() ? output.get() : Util::FilePath();
    if (named.IsEmpty() && !m_tracks.empty()) named = m_tracks.front().output;
    // Codes of other categories are not errno values, and strerror would give them an unrelated
    // text, so they are told as EIO.
    failOutput(named, e.code().category() == std::generic_category() || e.code().category() == std::system_category()
                          ? e.code().value()
                          : EIO);
    return;
  } catch (...) {
    releaseExportSet();
    throw;
  }
  releaseExportSet();
}

void ExportAudioTask::exportTracks() {
  InsertElementFunction insert;
  RemoveElementFunction remove;
  {
    Atomic::ScopedLock lock(m_stateLock);
    insert = m_insertElement;
    remove = m_removeElement;
  }
  // Nothing can be written without the engine and its two callbacks.
  if (!insert || !remove || m_format > kAAC || !m_engine || !(m_sampleRate > 0.0f) ||
      !m_engine->GetSampleRate().valid()) {
    failOutput(m_tracks.empty() ? Util::FilePath() : m_tracks.front().output);
    return;
  }
  // What a killed export left beside the targets goes before this one
  // writes there.
  std::set<std::string> swept;
  for (const TrackRecord& track : m_tracks) {
    const Util::FolderPath folder = track.output.GetFolder();
    // The second member is true only when the folder is new to the set, so ten tracks going into
    // one folder sweep it once.
    if (!folder.IsEmpty() && swept.insert(folder.GetPathString().StdString()).second)
      m_sweptPartials += removeAbandonedPartials(folder);
  }
  setStatusText(String("Preparing Bounce"));
  std::shared_ptr<TavroApp::TavroDSP> dsp = createTavroDSP();
  {
    Atomic::ScopedLock lock(m_stateLock);
    m_exportDSP = dsp;
  }
  if (!dsp || !dsp->getDSPSet()) {
    failOutput(m_tracks.empty() ? Util::FilePath() : m_tracks.front().output);
    return;
  }
  // The chain order of each track is loaded without telling anyone.
  std::unique_ptr<DSP::SerialChainController::NotificationBlocker> quiet;
  // Declared after dsp and before cleanup, so it is destroyed after the elements are removed and
  // while the set it refers to still lives.
  if (DSP::SerialChainController* chain = dsp->getDSPSet()->GetSerialChainController())
    quiet.reset(new DSP::SerialChainController::NotificationBlocker(*chain));

  // Runs on return, cancellation and exception alike. It stands before insertElements so that
  // elements inserted before a failure are removed too.
  struct Cleanup {
    ExportAudioTask& task;
    ~Cleanup() {
      task.removeElements();
      // A copy is walked because removeTemporary erases from m_temporaries, which would invalidate
      // the loop's iterators.
      for (const Util::FilePath& path : std::vector<Util::FilePath>(task.m_temporaries)) task.removeTemporary(path);
    }
  } cleanup{*this};

  insertElements(m_insertedElements, m_firstInsertPosition);
  for (const TrackRecord& track : m_tracks) {
    if (isCancelled()) return;
    // A track can end without an error, for instance when the user skips it, and the loop goes on.
    // A failed one has cancelled the task, so the check above stops the loop.
    exportTrack(track);
    // Whatever the track left behind goes before the next one starts.
    for (const Util::FilePath& path : std::vector<Util::FilePath>(m_temporaries)) removeTemporary(path);
  }
}

// Takes one track through the stages. WAV and AIFF: render in the temporary folder, converted file
// beside the target, rename. MP3 and AAC: render, converted WAV in the temporary folder, encoded
// file beside the target, rename. The user's file name is touched by the last step alone, and an
// early return leaves temporaries that exportTracks removes.
void ExportAudioTask::exportTrack(const TrackRecord& track) {
  {
    Atomic::ScopedLock lock(m_stateLock);
    m_currentOutput = track.output;
  }
  ++m_currentTrack;
  {
    // The audio thread reads and the UI side's commands write the same
    // state, each under the engine's lock.
    Atomic::ScopedLock engineLock(m_engine->GetMajorLock());
    m_engine->SetTrackMuteSolo(track.engineTrack, false, true, true);
  }
  std::shared_ptr<TavroApp::TavroDSP> dsp = getExportDSP();
  dsp->setDSPState(track.dspState, track.elementOrder);
  // The set is the previous track's: its values go, the track's come.
  dsp->restoreUnsavedRenderSettings(track.unsavedSettings);
  // When the rates differ the bounce stays in floats and the dither runs
  // once, on the converted audio.
  m_ditherAfterConversion = ratesDiffer(track);
  // A 16-bit export at equal rates is dithered during the bounce. With different rates the dither
  // is bypassed here, and writeResampledFile turns it on later for the same set.
  configureDither(getDitherEnabled() && !m_ditherAfterConversion, m_ditherAfterConversion ? 32u : m_bitDepth);
  if (std::shared_ptr<DSP::Element> preview = dsp->getDSPSet()->GetElement(String("Codec Preview")))
    preview->SetParamValue(DSP::kUIThread, String("Bypass"), DSP::ParamValue(true));
  dsp->getDSPSet()->FlushParamChanges();

  // Unset can mean an invalid path, which has already cancelled the task, or a file the user
  // skips; neither needs a message here.
  const checked_value<Util::FilePath> checked = checkOutputPath(track.output);
  if (!checked.valid()) return;
  const Util::FilePath output = checked.get();
  // Read after the choice is made: a numbered path is free, so a file found here is one to be
  // replaced. finishOutput decides by it whether the rename may overwrite.
  const bool replace = exists(output);
  {
    Atomic::ScopedLock lock(m_stateLock);
    m_currentOutput = output;
  }

  // The target must be possible before anything is rendered: its folder
  // made and writable, with room for the file.
  if (const int refused = checkTargetFolder(output, track)) {
    failOutput(output, refused);
    return;
  }
  // So must the render's, in the temporary folder, which may be another disk.
  if (const int refused = checkTemporaryFolder(track)) {
    failTemporary(refused);
    return;
  }

  // Made as an empty file now to reserve the name; the encoder below then opens the same path.
  const checked_value<Util::FilePath> render =
      createTemporary(m_temporaryFolder, String("%1_temp").Arg(output.GetFileNameWithoutExtension()), String());
  if (!render.valid()) {
    failTemporary(errno);
    return;
  }
  if (isCancelled()) return;

  const unsigned channels = m_engine->GetNumOutputChannels();
  Audio::StreamFormat format;
  format.numChannels = int32_t(channels);
  // Bits are rounded up to whole bytes: 12 bits take 2 and 20 bits take 3. A render that will be
  // converted takes 4 for its floats.
  format.bytesPerSample = int32_t(m_ditherAfterConversion ? 4u : (m_bitDepth + 7) / 8);
  format.sampleRate = uint32_t(m_engine->GetSampleRate().value_or(0.0f));
  format.isFloat = m_ditherAfterConversion;
  std::unique_ptr<Audio::Encode::Stream> encoder;
  if (m_format == kAIFF)
    encoder.reset(new Audio::Encode::AIFF::Encoder(render.get(), format));
  else
    encoder.reset(new Audio::Encode::WAV::Encoder(render.get(), format));
  try {
    encoder->Open();
  } catch (const ::Exception::Base& e) {
    failOutput(render.get(), errorOf(e));
    return;
  }
  setStatusText(track.sourceFile.GetFileName());
  // The encoder is closed whether the render worked or not. When it did not, an error from Close
  // is dropped, since the first failure or the cancellation already says why.
  const bool rendered = renderTrack(*encoder, track);
  try {
    encoder->Close();
  } catch (const ::Exception::Base& e) {
    if (rendered) failOutput(render.get(), errorOf(e));
    return;
  }
  if (!rendered || isCancelled()) return;
  // A hook for derived classes, called once the render is closed and before the conversion reads
  // it; the version here does nothing.
  onTrackRendered(render.get());

  // The target's folder before anything is written beside the target; never
  // a missing path above it, which may be an unplugged disk's.
  try {
    Util::Dir(output.GetFolder()).Create(false);
  } catch (const ::Exception::Base& e) {
    failOutput(output, errorOf(e));
    return;
  }
  // The converted audio goes beside the target for WAV and AIFF, into a
  // second temporary file for the encoders.
  const bool encoded = m_format == kMP3 || m_format == kAAC;
  // The file that will be renamed has to lie in the target's folder: a rename works within one
  // file system, and the temporary folder may be on another.
  checked_value<Util::FilePath> converted =
      encoded ? createTemporary(m_temporaryFolder,
                                render.get().GetFileNameWithoutExtension() + String("_resampled"), String("wav"))
              : createTemporary(output.GetFolder(), String(".") + output.GetFileName(), String("part"));
  if (!converted.valid()) {
    failOutput(output, errno);
    return;
  }
  // The status names the intermediate file for the encoders, else the output.
  const String shown = encoded ? converted.get().GetFileName() : output.GetFileName();
  uint64_t convertedFrames = 0;
  if (!resampleFile(render.get(), converted.get(), track.clipRate, encoded ? kWAV : m_format, shown, convertedFrames))
    return;
  if (isCancelled()) return;

  Util::FilePath complete = converted.get();
  if (encoded) {
    const checked_value<Util::FilePath> target =
        createTemporary(output.GetFolder(), String(".") + output.GetFileName(), String("part"));
    if (!target.valid()) {
      failOutput(output, errno);
      return;
    }
    if (!encodeFile(m_format, converted.get(), target.get(), output, convertedFrames)) return;
    if (isCancelled()) return;
    complete = target.get();
  }
  // The output is listed after the rename has worked, so getExportedFiles does not name a
  // half-made file.
  if (!finishOutput(complete, output, replace)) return;
  Atomic::ScopedLock lock(m_stateLock);
  m_exportedFiles.push_back(output);
}

// Builds a set apart from the live one, with the engine's channel count and rate. When no DSP set
// could be made the object is still returned; exportTracks checks for that.
std::shared_ptr<TavroApp::TavroDSP> ExportAudioTask::createTavroDSP() {
  const unsigned channels = m_engine->GetNumOutputChannels();
  const float rate = m_engine->GetSampleRate().value_or(44100.0f);
  std::shared_ptr<TavroApp::TavroDSP> dsp = std::make_shared<TavroApp::TavroDSP>(
      String("DSP/DSPSet.xml"), DSP::ChannelConfigForChannelCount(channels), TavroApp::TavroDSP::DSPSetFactory(),
      TavroApp::TavroDSP::HubFactory(), rate);
  Vodove::PluginManager* manager = m_pluginInstantiator ? m_pluginInstantiator->GetPluginManager() : nullptr;
  dsp->setPluginManager(manager, false);
  dsp->setSnapshotFolder(m_supportFilesFolder.GetPathString());
  DSP::AutoDSPSet* set = dsp->getDSPSet().get();
  if (!set) return dsp;
  if (DSP::SerialChainController* chain = set->GetSerialChainController()) {
    chain->setElementMapProvider([set]() -> const DSP::SerialChainController::ElementMap& { return set->GetElements(); });
    // The factory is stored in a chain inside the set, so it holds the owner weakly: a shared
    // pointer would make the object keep itself alive. Once the owner is gone the factory returns
    // null.
    const std::weak_ptr<TavroApp::TavroDSP> weak = dsp;
    TavroPluginInstantiator* instantiator = m_pluginInstantiator;
    chain->setElementFactory([weak, instantiator](const String& name) -> std::shared_ptr<DSP::Element> {
      std::shared_ptr<TavroApp::TavroDSP> owner = weak.lock();
      if (!owner || !instantiator || !owner->getDSPSet()) return std::shared_ptr<DSP::Element>();
      DSP::AutoDSPSet* target = owner->getDSPSet().get();
      String identity;
      // The set's own chain manager is asked first, then the instantiator by name. With no
      // identity from either, null is returned and no plugin is made.
      if (std::shared_ptr<DSP::TavroElementChainManager> manager = target->GetChainManager())
        identity = manager->GetPluginIdentity(name);
      if (identity.IsEmpty()) identity = instantiator->FindPluginIdentity(name);
      if (identity.IsEmpty()) return std::shared_ptr<DSP::Element>();
      return instantiator->CreatePluginElement(identity, name, target);
    });
  }
  return dsp;
}

// Inserts in signal order: elements marked pre-chain, the chain itself, then those marked
// post-chain. A missing element takes no position, so there are no gaps: from 3, two pre-chain
// elements, the chain and one post-chain element get 3, 4, 5 and 6.
void ExportAudioTask::insertElements(std::vector<Vodove::ElementPlugin*>& out, unsigned firstPosition) {
  std::shared_ptr<TavroApp::TavroDSP> dsp = getExportDSP();
  if (!dsp || !dsp->getDSPSet()) return;
  DSP::AutoDSPSet& set = *dsp->getDSPSet();
  const DSP::ElementMap elements = set.GetElements();
  unsigned position = firstPosition;
  auto insertNamed = [&](const String& name) {
    auto it = elements.find(name);
    if (it == elements.end() || !it->second) return;
    out.push_back(m_insertElement(it->second.get(), position++));
  };
  auto isSet = [](const checked_value<bool>& flag) { return flag.valid() && flag.get(); };
  for (const DSP::ElementDescription& d : set.GetDescriptions())
    if (isSet(d.IsPreChain)) insertNamed(d.Name);
  insertNamed(String("ElementChain"));
  // An element marked both ways already stands in front of the chain and must not be inserted
  // twice.
  for (const DSP::ElementDescription& d : set.GetDescriptions())
    if (isSet(d.IsPostChain) && !isSet(d.IsPreChain)) insertNamed(d.Name);
}

void ExportAudioTask::removeElements() {
  if (!m_removeElement) {
    m_insertedElements.clear();
    return;
  }
  if (m_insertedElements.empty()) return;
  // Taken out from the last to the first, so the positions of those still inserted do not shift.
  // With first position 3 and four elements the calls use 6, 5, 4 and 3.
  while (!m_insertedElements.empty()) {
    const unsigned index = unsigned(m_insertedElements.size() - 1);
    m_removeElement(m_insertedElements.back(), m_firstInsertPosition + index);
    m_insertedElements.pop_back();
  }
  // The engine lets go of the export set's elements now, not at its next
  // cycle: the set goes with the task.
  if (Atomic::CommandPipe* pipe = m_engine->GetUIPipe()) pipe->DrainLocked();
}

// Sets the export set's dither element for one depth. A depth of 32 bits needs no dither, so it is
// bypassed just as when dither is off. The callers flush the changes afterwards.
void ExportAudioTask::configureDither(bool enabled, unsigned bits) {
  std::shared_ptr<TavroApp::TavroDSP> dsp = getExportDSP();
  if (!dsp || !dsp->getDSPSet()) return;
  std::shared_ptr<DSP::Element> dither = dsp->getDSPSet()->GetElement(String("Dither"));
  if (!dither) return;
  const bool active = enabled && bits != 32;
  dither->SetParamValue(DSP::kUIThread, String("Bypass"), DSP::ParamValue(!active));
  if (!active) return;
  static const unsigned kBits[] = {8, 12, 16, 20, 24};
  // The parameter takes the index into the table, so 16 bits set 2 and 24 bits set 4. A depth that
  // is not in the table leaves the resolution as it was.
  for (unsigned i = 0; i < 5; ++i)
    if (kBits[i] == bits) dither->SetParamValue(DSP::kUIThread, String("Dither Resolution"), DSP::ParamValue(i));
  // The type "None" would pass the audio on to be rounded without dither:
  // white triangular dither of one step either way, unshaped, takes its place
  // (the extended type with no shaping and the full amount).
  using Stage = DSP::Dither::Dither;
  if (dither->GetEnumParamValue(DSP::kUIThread, String("Dithering Type")) == Stage::kTypeNone) {
    dither->SetParamValue(DSP::kUIThread, String("Dithering Type"), DSP::ParamValue(unsigned(Stage::kTypeExtended)));
    dither->SetParamValue(DSP::kUIThread, String("Dither Shaping Amount"),
                          DSP::ParamValue(Stage::kExportShapingForNone));
    dither->SetParamValue(DSP::kUIThread, String("Dither Dither Amount"), DSP::ParamValue(Stage::kExportAmountForNone));
  }
}

void ExportAudioTask::onTrackRendered(const Util::FilePath&) {}

// Returns 0 when the folder can take the output, else an error number for failOutput. The size
// asked for is an estimate from the track's duration and the export's settings.
int ExportAudioTask::checkTargetFolder(const Util::FilePath& output, const TrackRecord& track) {
  try {
    Util::Dir(output.GetFolder()).Create(false);
  } catch (const ::Exception::Base& e) {
    if (errorOf(e) != 0) return errorOf(e);
    // The folder layer gives no number: the deepest entry that is there says
    // why (a file where a folder should be, or a folder that takes nothing).
    std::string at = output.GetFolder().GetPathString().StdString();
    // Climbs until something is found: for "/mnt/disk/new/album" with just "/mnt/disk" there, it
    // goes up twice and judges the disk's folder.
    struct stat st {};
    for (;;) {
      while (at.size() > 1 && at.back() == '/') at.pop_back();
      if (at.size() <= 1 || ::stat(at.c_str(), &st) == 0) break;
      at.erase(at.find_last_of('/') + 1);
    }
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // A size of 0 asks about making an entry without asking for room. If this finds no obstacle
    // EIO is returned, since 0 would tell the caller that the folder is usable.
    const int refused = Util::File::CanCreateIn(Util::FolderPath(String(at.c_str())), 0);
    return refused != 0 ? refused : EIO;
  }
  // The file the export writes: the converted frames in the export's format.
  const double seconds = track.clipRate > 0.0f ? double(track.length) / double(track.clipRate) : 0.0;
  const double channels = double(m_engine->GetNumOutputChannels());
  // Ten seconds of 16-bit stereo at 44100 Hz need 1764000 bytes; as MP3 at 192 kbit/s they need
  // 240000. File headers are not counted.
  double bytes = 0.0;
  if (m_format == kMP3 || m_format == kAAC)
    bytes = seconds * double(m_bitRate.value_or(192u)) * 1000.0 / 8.0;
  else
    bytes = seconds * double(m_sampleRate) * channels * double((m_bitDepth + 7) / 8);
  // Converting a double that does not fit the integer is undefined, so an absurd estimate becomes
  // 0, which asks for no room.
  const uint64_t expected = bytes > 0.0 && bytes < 1.0e18 ? uint64_t(bytes) : 0u;
  return Util::File::CanCreateIn(output.GetFolder(), expected);
}

// Adds up the files that lie here at the same time. Ten seconds of stereo bounced as floats at
// 48000 Hz count 3840000 bytes, and an MP3 or AAC export at 44100 Hz adds 3528000.
int ExportAudioTask::checkTemporaryFolder(const TrackRecord& track) {
  const double seconds = track.clipRate > 0.0f ? double(track.length) / double(track.clipRate) : 0.0;
  const double channels = double(m_engine->GetNumOutputChannels());
  const double rate = double(m_engine->GetSampleRate().value_or(0.0f));
  // The render holds floats (else samples of the export's depth) at the
  // project's rate; the encoders' converted copy 32-bit samples at the
  // export's.
  double bytes = seconds * rate * channels * double(m_ditherAfterConversion ? 4u : (m_bitDepth + 7) / 8);
  if (m_format == kMP3 || m_format == kAAC) bytes += seconds * double(m_sampleRate) * channels * 4.0;
  const uint64_t expected = bytes > 0.0 && bytes < 1.0e18 ? uint64_t(bytes) : 0u;
  return Util::File::CanCreateIn(m_temporaryFolder, expected);
}

// Settles where a track goes: the path itself when it is free or may be replaced, a numbered one,
// or unset for none. When the file exists the worker pauses until setOverwriteChoice or a
// cancellation resumes it.
checked_value<Util::FilePath> ExportAudioTask::checkOutputPath(const Util::FilePath& path) {
  if (path.IsEmpty() || path.GetFileName().IsEmpty()) {
    setError(String("%1 is an invalid file path.").Arg(path.GetPathString()), String("Error"));
    cancel();
    return checked_value<Util::FilePath>();
  }
  if (!exists(path)) return path;
  // A track's own audio is never replaced, nor asked about.
  if (isKept(path)) return makeNumberedPath(path);
  {
    Atomic::ScopedLock lock(m_stateLock);
    m_overwriteAnswered = false;
    // Set before the pause, so a listener that reacts to the paused state already finds the
    // question open.
    m_waitingForAnswer = true;
  }
  // The constructing thread is the one expected to answer, so pausing it would make it wait for
  // itself. There the numbered name is taken unless an answer has come in meanwhile.
  if (!pthread_equal(pthread_self(), m_answeringThread)) {
    pause();
    waitWhilePaused();
  }
  bool answered = false;
  int choice = kNumberedName;
  {
    Atomic::ScopedLock lock(m_stateLock);
    m_waitingForAnswer = false;
    answered = m_overwriteAnswered;
    if (!answered) {
      // Resumed by a cancellation: the numbered name, and the next check stops.
      m_overwriteChoice = static_cast<int>(kNumberedName);
      m_overwriteAnswered = true;
    }
    choice = m_overwriteChoice.value_or(kNumberedName);
  }
  if (!answered || choice == kNumberedName) return makeNumberedPath(path);
  if (choice == kReplace) return path;
  // What is left is kSkip: unset without an error, so the other tracks still run.
  return checked_value<Util::FilePath>();
}

checked_value<Util::FilePath> ExportAudioTask::makeNumberedPath(const Util::FilePath& path) const {
  const String base = path.GetFolder().GetPathString() + path.GetFileNameWithoutExtension();
  const String extension = path.GetExtension();
  for (unsigned i = 1; i <= kMaxNumberedName; ++i) {
    // Arg is applied to the pattern alone, so a '%' in the path is no placeholder. "Song.wav" is
    // tried as "Song_1.wav", then as "Song_2.wav".
    const Util::FilePath candidate(base + String("_%1.").Arg(i) + extension);
    if (!exists(candidate)) return candidate;
  }
  return checked_value<Util::FilePath>();
}

// Compares the paths first and then the files themselves, so a source reached through a link or
// another path is recognised too. Empty entries are passed over.
bool ExportAudioTask::isKept(const Util::FilePath& path) const {
  for (const Util::FilePath& kept : m_keptFiles)
    if (!kept.IsEmpty() && (kept == path || sameFile(kept, path))) return true;
  return false;
}

// Runs silence through the export set's elements after the bounce has begun and before its first
// block is read; what comes out is thrown away.
void ExportAudioTask::primeExportSet() {
  std::shared_ptr<TavroApp::TavroDSP> dsp = getExportDSP();
  const float rate = m_engine->GetSampleRate().value_or(44100.0f);
  // About one second: at 44100 Hz a block of, say, 512 frames gives 86.13, rounded to 86 blocks.
  const unsigned blocks = unsigned(std::lround(double(rate) / double(kBlockSize)));
  Planar silence(2, kBlockSize);
  for (const auto& entry : DSP::ElementMap(dsp->getDSPSet()->GetElements())) {
    if (!entry.second) continue;
    for (unsigned b = 0; b < blocks; ++b) {
      // Process works in these same buffers, so without clearing, its last output would be the
      // next input. The lock below is taken per block, which gives the audio callback its turn in
      // between.
      silence.clear();
      // The engine's list holds these elements: its audio callback skips a
      // cycle while the lock is held, so no element runs on two threads.
      Atomic::ScopedLock engineLock(m_engine->GetMajorLock());
      entry.second->Process(kBlockSize, silence.ptrs.data());
    }
  }
}

// Bounces the track block by block into the encoder. The chain delays its output by the latency,
// so that many extra frames are rendered at the end and as many are dropped at the start, which
// leaves the track's length.
bool ExportAudioTask::renderTrack(Audio::Encode::Stream& encoder, const TrackRecord& track) {
  const unsigned channels = m_engine->GetNumOutputChannels();
  Planar buffers(channels, kBlockSize);
  std::vector<float*> from(channels);
  const uint64_t latency = getExportDSP()->getTotalLatency();
  const uint64_t length = track.length;
  const uint64_t start = track.clipStart + track.cropStart;
  const uint64_t end = length + latency;
  m_renderedFrames = 0;
  {
    Atomic::ScopedLock engineLock(m_engine->GetMajorLock());
    // With a clip at 1000, a crop from 200, a length of 5000 and a latency of 100, the bounce runs
    // from 1200 to 6300.
    m_engine->SetAnchorSample(checked_value<unsigned long long>(start));
    m_engine->SetStopSample(checked_value<unsigned long long>(start + end));
  }
  if (!m_engine->BeginBounce(kBlockSize, start)) {
    failOutput(encoder.GetPath());
    return false;
  }
  // Created once BeginBounce has succeeded, so the later returns and exceptions end the bounce,
  // and a bounce that did not begin is not ended.
  struct EndBounce {
    Vodove::Engine* engine;
    ~EndBounce() { engine->EndBounce(); }
  } endBounce{m_engine};
  // Every export element must be in the engine's list, or the file would
  // miss part of the chain.
  bool allHeld = true;
  {
    Atomic::ScopedLock engineLock(m_engine->GetMajorLock());
    for (Vodove::ElementPlugin* wrapper : m_insertedElements) {
      bool held = false;
      for (const Vodove::InsertEntry& entry : m_engine->GetInsertList(0))
        held = held || entry.plugin.load() == static_cast<Vodove::Plugin*>(wrapper);
      allHeld = allHeld && held;
    }
  }
  if (!allHeld) {
    failOutput(encoder.GetPath());
    return false;
  }
  primeExportSet();
  for (uint64_t p = 0; p < end;) {
    if (isCancelled()) return false;
    const unsigned n = unsigned(std::min<uint64_t>(kBlockSize, end - p));
    if (!m_engine->RenderBounce(n, buffers.ptrs.data())) {
      failOutput(encoder.GetPath());
      return false;
    }
    // With latency 100, length 1000 and blocks of 512, for example, the first block drops 100
    // frames and writes 412, the second writes 512 and the last writes its 76, together 1000. A
    // block wholly inside the latency is not written.
    if (p + n > latency) {
      const unsigned skip = latency > p ? unsigned(latency - p) : 0u;
      for (unsigned c = 0; c < channels; ++c) from[c] = buffers.ptrs[c] + skip;
      try {
        encoder.WriteFloat(n - skip, from.data());
      } catch (const Util::Exception::FileIO& e) {
        failOutput(encoder.GetPath(), e.GetErrorNumber());
        return false;
      } catch (const Audio::Encode::Exception::EncodeError&) {
        failOutput(encoder.GetPath());
        return false;
      }
      // resampleFile reports this count as the length of the copied file when the rates are equal.
      m_renderedFrames += n - skip;
      addWork(double(n - skip));
    }
    p += n;
  }
  return true;
}

// Turns the render into a file at the export's rate and reports its frames in written. Equal rates
// need a plain copy, as the render already has the format asked for. Otherwise the converter runs
// over a clip opened on the render, and writeResampledFile stores the result.
bool ExportAudioTask::resampleFile(const Util::FilePath& source, const Util::FilePath& destination, float sourceRate,
                                   unsigned format, const String& shownName, uint64_t& written) {
  written = 0;
  Util::Dir(destination.GetFolder()).Create(false);
  if (m_sampleRate == sourceRate) {
    setStatusText(String("Copying track %1").Arg(shownName));
    try {
      // Overwriting is needed because createTemporary has already made the destination as an empty
      // file.
      Util::File::Copy(source, destination, Util::File::CopyMode::Overwrite);
    } catch (const Util::Exception::FileIO& e) {
      failOutput(destination, e.GetErrorNumber());
      return false;
    }
    written = m_renderedFrames;
    return true;
  }
  setStatusText(String("Resampling track %1").Arg(shownName));
  Vodove::ClipOpenInfo info;
  info.sourcePath = source;
  info.tempFolder = m_temporaryFolder;
  info.fileKind = format == kAIFF ? 3 : 2;
  info.fileKindValid = 1;
  std::shared_ptr<Vodove::Clip> clip = std::make_shared<Vodove::Clip>(info);
  if (!clip->getEditList()) {
    failOutput(destination);
    return false;
  }
  const unsigned channels = clip->getNumChannels();
  const double expected = double(m_sampleRate) / double(sourceRate) * double(clip->getVersionLength(0));
  m_lastHostProgress = 0.0f;
  // The host reports a total share, so the difference from the last report is counted: 0.25 and
  // then 0.5 with 88200 expected frames add 22050 each.
  ProgressHost host(clip, [this, expected](float f) {
    addWork(double(f - m_lastHostProgress) * expected);
    m_lastHostProgress = f;
  });
  bool converted = false;
  {
    // The resampler goes before the element host it was given, and both go before the output is
    // read, which comes from host.
    Vodove::ElementHostImpl elementHost;
    DSP::SRC::Resampler resampler(&elementHost, unsigned(sourceRate), DSP::ChannelConfigForChannelCount(channels),
                                  0);
    if (Controller::FloatParam* rate = resampler.GetFloatController(String("Resampler Samplingrate")))
      rate->setInOneGesture(m_sampleRate);
    converted = resampler.ProcessOffline(host);
  }
  if (!converted) {
    failOutput(destination);
    return false;
  }
  return writeResampledFile(host, channels, destination, format, written);
}

// Writes the converter's float output at the export's depth, through the dither where it applies.
// On false the incomplete file is still listed as a temporary, so the export's cleanup removes it.
bool ExportAudioTask::writeResampledFile(Vodove::ElementOfflineHostImpl& converted, unsigned channels,
                                         const Util::FilePath& destination, unsigned format, uint64_t& written) {
  written = 0;
  if (format > kAIFF) return false;
  Audio::StreamFormat record;
  record.numChannels = int32_t(channels);
  record.bytesPerSample = int32_t((m_bitDepth + 7) / 8);
  record.sampleRate = uint32_t(m_sampleRate);
  std::unique_ptr<Audio::Encode::Stream> encoder;
  if (format == kAIFF)
    encoder.reset(new Audio::Encode::AIFF::Encoder(destination, record));
  else
    encoder.reset(new Audio::Encode::WAV::Encoder(destination, record));
  try {
    encoder->Open();
  } catch (const ::Exception::Base& e) {
    failOutput(destination, errorOf(e));
    return false;
  }
  // The one quantisation: the dither of the export set first, at the export depth.
  std::shared_ptr<DSP::Element> dither;
  if (m_ditherAfterConversion) {
    configureDither(getDitherEnabled(), m_bitDepth);
    std::shared_ptr<TavroApp::TavroDSP> dsp = getExportDSP();
    dsp->getDSPSet()->FlushParamChanges();
    dither = dsp->getDSPSet()->GetElement(String("Dither"));
    // A dither made for another channel count does not fit these buffers, and a bypassed one has
    // nothing to add; both are left out.
    if (dither && (dither->GetNumChannels() != channels || dither->GetBoolParamValue(DSP::kUIThread, String("Bypass"))))
      dither.reset();
    if (dither) dither->Reset();
  }
  Planar buffers(channels, kBlockSize);
  const uint64_t length = converted.getLength();
  try {
    for (uint64_t position = 0; position < length;) {
      // The encoder is closed before the file is removed. No error is set, since a cancellation is
      // not a failure.
      if (isCancelled()) {
        encoder->Close();
        return false;
      }
      const unsigned m = unsigned(std::min<uint64_t>(kBlockSize, length - position));
      // A shorter last block would otherwise keep the previous block's samples behind its m
      // frames.
      if (m < kBlockSize) buffers.clear();
      if (!converted.readOutput(position, m, buffers.ptrs.data())) {
        encoder->Close();
        failOutput(destination);
        return false;
      }
      if (dither) {
        // Still in the engine's list, as in primeExportSet.
        Atomic::ScopedLock engineLock(m_engine->GetMajorLock());
        dither->Process(m, buffers.ptrs.data());
      }
      encoder->WriteFloat(m, buffers.ptrs.data());
      addWork(double(m));
      position += m;
    }
    // Closed inside the try because the last writes can fail here too, for instance on a disk that
    // fills up at the end.
    encoder->Close();
  } catch (const ::Exception::Base& e) {
    failOutput(destination, errorOf(e));
    return false;
  }
  written = length;
  return true;
}

// Encodes the converted WAV into the temporary beside the target. Failures are told with
// outputPath, the user's name for the file. Reading another number of frames than the conversion
// wrote is a failure even when no call threw.
bool ExportAudioTask::encodeFile(unsigned format, const Util::FilePath& wavPath, const Util::FilePath& encodedPath,
                                 const Util::FilePath& outputPath, uint64_t frames) {
  if (format != kMP3 && format != kAAC) return false;
  try {
    Audio::Decode::WAV::Decoder decoder(wavPath);
    const Audio::StreamFormat source = decoder.Sync();
    Audio::StreamFormat record;
    record.numChannels = int32_t(m_engine->GetNumOutputChannels());
    record.bytesPerSample = int32_t((m_bitDepth + 7) / 8);
    // The encoders take the rate of the file they read.
    record.sampleRate = source.sampleRate;
    std::unique_ptr<Audio::Encode::Stream> encoder;
    if (format == kMP3) {
      Audio::Encode::MP3::Encoder* mp3 = new Audio::Encode::MP3::Encoder(encodedPath, record);
      // Owned at once, so an exception from the calls below still frees it; the typed pointer is
      // kept for the MP3 settings.
      encoder.reset(mp3);
      mp3->SetVBRMode(0);
      mp3->SetBitrate(m_bitRate.value_or(192u));
    } else {
      Audio::Encode::AAC::Encoder* aac = new Audio::Encode::AAC::Encoder(encodedPath, record);
      encoder.reset(aac);
      // The rate is kept in kbit/s, which the MP3 encoder takes as it is; this encoder gets bits,
      // so 192 becomes 192000.
      aac->SetBitrate(int32_t(m_bitRate.valid() ? m_bitRate.get() * 1000u : 192000u));
    }
    encoder->Open();
    setStatusText(String("Encoding file to %1").Arg(kFormatNames[format]));
    const unsigned channels = unsigned(std::max(source.numChannels, 1));
    // The buffer is laid out by the file's channel count while the encoder reads it by the
    // engine's, so a difference would scramble the channels.
    if (channels != unsigned(record.numChannels)) {
      failOutput(outputPath);
      return false;
    }
    decoder.Seek(0);
    std::vector<float> buffer(size_t(kEncodeFrames) * channels);
    uint64_t encoded = 0;
    for (;;) {
      uint32_t read = 0;
      decoder.ReadFloatInterleaved(kEncodeFrames, buffer.data(), &read);
      if (read > 0) encoder->WriteFloatInterleaved(read, buffer.data());
      encoded += read;
      addWork(double(read));
      // A short read marks the end. A length that is an exact multiple of kEncodeFrames ends with
      // one more read of 0 frames, for which nothing is written.
      if (read < kEncodeFrames) break;
    }
    // A file cut short reads as a shorter one: only the whole of it is an export.
    const bool whole = !decoder.IsTruncated() && encoded == frames;
    decoder.Close();
    encoder->Close();
    if (!whole) {
      failOutput(outputPath);
      return false;
    }
  } catch (const Audio::Decode::Exception::BadFormat&) {
    failOutput(outputPath);
    return false;
  } catch (const Audio::Encode::Exception::EncodeError&) {
    failOutput(outputPath);
    return false;
  } catch (const Util::Exception::FileIO& e) {
    failOutput(outputPath, e.GetErrorNumber());
    return false;
  }
  return true;
}

// Gives the finished temporary its mode and renames it onto the target. Both lie in one folder, so
// the name changes in a single step and a reader finds the old file or the whole new one.
bool ExportAudioTask::finishOutput(const Util::FilePath& written, const Util::FilePath& target, bool replace) {
  const String from = written.GetPathString();
  const String to = target.GetPathString();
  // A replaced file keeps its mode; a new one gets the usual one.
  mode_t mode = 0666 & ~currentUmask();
  // The temporary was made with 0600. Under a umask of 022 a new file becomes 0644, while a
  // replaced one passes on its own mode, such as 0640.
  struct stat old;
  if (replace && ::stat(to.CStr(), &old) == 0) mode = old.st_mode & 07777;
  ::chmod(from.CStr(), mode);
  int result = 0;
  if (replace) {
    result = ::rename(from.CStr(), to.CStr());
  } else {
    // Never over a file that appeared meanwhile.
    result = ::renameat2(AT_FDCWD, from.CStr(), AT_FDCWD, to.CStr(), RENAME_NOREPLACE);
  }
  if (result != 0) {
    failOutput(target, errno);
    return false;
  }
  // The temporary name no longer exists, so it drops out of the list, and the lock on the file,
  // now the output, is given up.
  m_temporaries.erase(std::remove(m_temporaries.begin(), m_temporaries.end(), written), m_temporaries.end());
  releaseTemporaryLock(written);
  return true;
}

// Creates an empty file "<base>.<8 hex>" plus extension, locks it and lists it for removal. The
// lock tells a running export's file from one a killed export left, since the system drops it when
// the process ends.
checked_value<Util::FilePath> ExportAudioTask::createTemporary(const Util::FolderPath& folder, const String& base,
                                                               const String& extension) {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  // The counter keeps the seeds of two calls apart even if the device gave both the same value.
  std::mt19937 random(device() ^ (counter.fetch_add(1) * 2654435761u));
  const String suffix = extension.IsEmpty() ? String() : String(".") + extension;
  // A name the folder takes: a long target's name is cut after its first
  // character (a leading dot stays), keeping the end that marks the file as
  // the export's ("_temp", "_resampled").
  std::string stem = base.StdString();
  // With ".part" 241 bytes are left for the stem, since a dot, 8 digits and 5 bytes of suffix
  // follow it. A base of 300 bytes loses 60 from its second byte on and keeps 240.
  const size_t room = kMaxNameBytes - (1 + 8 + suffix.StdString().size());
  if (stem.size() > room) {
    // The cut is then widened over UTF-8 continuation bytes (10xxxxxx), so the part that is kept
    // does not begin inside a character.
    size_t cut = stem.size() - room + 1;
    while (1 + cut < stem.size() && (static_cast<unsigned char>(stem[1 + cut]) & 0xC0) == 0x80) ++cut;
    stem.erase(1, cut);
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char unique[16];
    std::snprintf(unique, sizeof unique, "%08x", unsigned(random()));
    const Util::FilePath path = folder.GetFilePath(String(stem) + String(".") + String(unique) + suffix);
    // O_EXCL fails when the name is taken, even by a link, so an existing file is not reused.
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs started meanwhile.
    const int fd = ::open(path.GetPathString().CStr(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Held until the file is removed or becomes the output.
      ::flock(fd, LOCK_EX | LOCK_NB);
      // A descriptor still held under the same name would be lost when the map entry is
      // overwritten, so it is closed first.
      releaseTemporaryLock(path);
      m_temporaryLocks[path.GetPathString().StdString()] = fd;
      m_temporaries.push_back(path);
      return path;
    }
    // A taken name gets another try, up to 100; other errors would just come back. Callers read
    // errno after an unset result to tell the reason.
    if (errno != EEXIST) break;
  }
  return checked_value<Util::FilePath>();
}

// Unlinks the file before giving up its lock, so the sweep of another export does not meet it on
// disk without a holder.
void ExportAudioTask::removeTemporary(const Util::FilePath& path) {
  m_temporaries.erase(std::remove(m_temporaries.begin(), m_temporaries.end(), path), m_temporaries.end());
  // A file that is already gone counts as removed. Other errors are counted and logged but do not
  // fail the export.
  if (::unlink(path.GetPathString().CStr()) != 0 && errno != ENOENT) {
    m_failedRemovals.fetch_add(1);
    std::fprintf(stderr, "Export: could not remove the temporary file %s\n", path.GetPathString().CStr());
  }
  releaseTemporaryLock(path);
}

void ExportAudioTask::releaseTemporaryLock(const Util::FilePath& path) {
  const auto held = m_temporaryLocks.find(path.GetPathString().StdString());
  if (held == m_temporaryLocks.end()) return;
  ::close(held->second);
  m_temporaryLocks.erase(held);
}

// Returns how many files both sweeps removed: leftovers of file copies and of earlier exports. The
// folder is the user's, so the name has to fit the whole pattern.
unsigned ExportAudioTask::removeAbandonedPartials(const Util::FolderPath& folder) {
  // ".<name>.<8 hex>.part", as createTemporary names them beside a target.
  auto isPartialOutput = [](const std::string& name) {
    const size_t tail = std::strlen(".part");
    // The shortest match is ".a.0123abcd.part" with 16 bytes: dot, one character, dot, 8 digits
    // and the tail's 5. There hex is 3 and the dot before it stands at index 2.
    if (name.size() < 2 + 1 + 8 + tail || name[0] != '.') return false;
    if (name.compare(name.size() - tail, tail, ".part") != 0) return false;
    const size_t hex = name.size() - tail - 8;
    if (name[hex - 1] != '.') return false;
    // createTemporary prints the digits in lower case, so a name with upper-case ones is not the
    // export's.
    for (size_t i = hex; i < hex + 8; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
        return false;
    return true;
  };
  return Util::File::RemoveAbandonedPartialCopies(folder) +
         Util::SafeFileWrite::RemoveUnheldFiles(folder.GetPathString().StdString(), isPartialOutput);
}

// Does for a temporary folder what removeAbandonedPartials does beside the targets, and returns
// the number of files removed.
unsigned ExportAudioTask::removeAbandonedTemporaries(const Util::FolderPath& folder) {
  // "<name>_temp.<8 hex>" (the render) and "<name>_temp_resampled.<8 hex>.wav".
  auto isExportTemporary = [](const std::string& name) {
    size_t at = name.rfind("_temp.");
    // 6 is the length of "_temp.": in "Song_temp.0123abcd" the mark is at 4, the digits begin at
    // 10 and the size must be 18.
    size_t hex = at == std::string::npos ? std::string::npos : at + 6;
    size_t tail = 0;
    if (at == std::string::npos) {
      at = name.rfind("_temp_resampled.");
      if (at == std::string::npos) return false;
      // 16 is the length of "_temp_resampled." and the tail of 4 is ".wav":
      // "Song_temp_resampled.0123abcd.wav" has the mark at 4, the digits at 20 and a size of 32.
      hex = at + 16;
      tail = 4;
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".wav") != 0) return false;
    }
    // A mark at 0 leaves no name in front of it, and another size means extra or missing
    // characters around the digits; both rule the file out.
    if (at == 0 || name.size() != hex + 8 + tail) return false;
    for (size_t i = hex; i < hex + 8; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
        return false;
    return true;
  };
  return Util::SafeFileWrite::RemoveUnheldFiles(folder.GetPathString().StdString(), isExportTemporary);
}

}  // namespace Tasks

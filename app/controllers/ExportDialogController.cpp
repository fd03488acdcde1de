/*
 * Holds the export settings while the dialog edits them and hands them to the project when an
 * export starts. There are two copies: settings_ changes with every setter, while committed_ is
 * the state restoreSettings goes back to, taken at construction and at each export. Setters store
 * a value, adjusted to the format where needed, and then emit the stored value, so a view shows
 * what was accepted. The file name, extension and format depend on each other, so setFormat
 * rebuilds the name through setFilename and, for a numbered name, offerUnusedFilename.
 */
#include "app/controllers/ExportDialogController.h"

#include <utility>
#include <vector>

#include "TsBase/Util/File.h"
#include "TsBase/Util/SystemInfo.h"
#include "app/clips/SourceFiles.h"
#include "app/controllers/FileNameRules.h"
#include "app/project/TavroProject.h"
#include "controller/ParamMemory.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/Element.h"

namespace UIControllers {

namespace {

constexpr float kLossyRate = 44100.0f;
// How far offerUnusedFilename counts before it gives up.
constexpr unsigned kMaxNumberedNames = 999;
// The position in this table is the value bitRate_ holds and the order of its item texts, so index
// 3 means 160 kbps in all three places.
constexpr unsigned kBitRates[ExportDialogController::kBitRateCount] = {96, 112, 128, 160, 192, 224, 256, 320};
// stateChanged delivers the state as a plain number; these two must agree with the numbers the
// project sends.
constexpr unsigned kSavedProject = 3;
constexpr unsigned kSavedModifiedProject = 4;

// The bit depth a format allows for the one asked.
unsigned forcedBitDepth(unsigned format, unsigned bits) {
  // Asking for 24 bits gives 16 with MP3 and 32 with AAC; WAV and AIFF keep the 24.
  if (format == ExportDialogController::kMP3) return 16;
  if (format == ExportDialogController::kAAC) return 32;
  return bits;
}

}  // namespace

String ExportDialogController::getFormatExtension(unsigned format) {
  switch (format) {
    case kWAV:
      return String("wav");
    case kAIFF:
      return String("aiff");
    case kMP3:
      return String("mp3");
    case kAAC:
      return String("m4a");
    default:
      return String();
  }
}

bool ExportDialogController::isLossyFormat(unsigned format) { return format == kMP3 || format == kAAC; }

bool ExportDialogController::isLosslessFormat(unsigned format) { return format == kWAV || format == kAIFF; }

unsigned ExportDialogController::getBitRateOfIndex(unsigned index) {
  // 0 stands for an index outside the table, since no entry has that rate.
  return index < kBitRateCount ? kBitRates[index] : 0u;
}

String ExportDialogController::getBitRateItemText(unsigned index) {
  return index < kBitRateCount ? String("%1 kbps").Arg(kBitRates[index]) : String();
}

ExportDialogController::ExportDialogController(TavroApp::TavroProject* project, DSP::AutoDSPSet* dspSet)
    : project_(project), dspSet_(dspSet) {
  settings_ = AudioEngine::TavroExportState();
  if (project_ && project_->getState() != TavroApp::TavroProject::State::None)
    settings_.savePath = project_->getProjectFolder().GetSubFolder(TavroApp::TavroProject::getExportedAudioFolderName());
  if (project_) {
    project_->stateChanged.connect(this, [this](unsigned state) { onProjectStateChanged(state); });
    project_->trackSelecting.connect(this, [this](unsigned index) {
      // An index past the last track leaves the current name alone.
      if (index < project_->getTrackCount()) setFilename(trackName(index));
    });
  }
  // This has to come before commit, because it fills in settings_.bitRate; committed_ would
  // otherwise lack the default bit rate.
  createBitRateController();
  commit();
}

ExportDialogController::~ExportDialogController() = default;

void ExportDialogController::onProjectStateChanged(unsigned state) {
  // Only a project in one of the two saved states has its own folder used for exports; in any
  // other state the path goes to the documents folder.
  if (state == kSavedProject || state == kSavedModifiedProject)
    setSavePath(project_->getProjectFolder().GetSubFolder(TavroApp::TavroProject::getExportedAudioFolderName()));
  else
    setSavePath(Util::GetDocumentsFolder());
}

void ExportDialogController::createBitRateController() {
  std::vector<String> items;
  for (unsigned i = 0; i < kBitRateCount; ++i) items.push_back(getBitRateItemText(i));
  bitRate_ = std::make_unique<Controller::EnumParamMemory>(
      kDefaultBitRateIndex, value_range<unsigned int>(0, kBitRateCount - 1), std::move(items));
  // Set by hand once, because the handler connected below only hears later changes.
  settings_.bitRate = getBitRateOfIndex(bitRate_->get());
  bitRate_->valueChanged.connect(this, [this](const unsigned int& index) {
    settings_.bitRate = getBitRateOfIndex(index);
  });
}

void ExportDialogController::commit() { committed_ = settings_; }

void ExportDialogController::exportAudio() {
  // Committing first makes the settings of this export the ones a later restoreSettings returns
  // to, even when there is no project to export.
  commit();
  if (project_) project_->ExportAudio(settings_, false, AudioEngine::TavroFileTagState());
}

void ExportDialogController::exportAudioWithTags(AudioEngine::TavroFileTagState tags) {
  commit();
  if (project_) project_->ExportAudio(settings_, true, std::move(tags));
}

void ExportDialogController::setExportAllTracks(bool all) {
  settings_.exportAllTracks = all;
  exportAllTracksChanged(settings_.exportAllTracks);
}

void ExportDialogController::setAppendTextBeforeName(bool before) {
  settings_.appendTextBeforeName = before;
  appendTextPositionChanged(settings_.appendTextBeforeName);
}

void ExportDialogController::setDitherEnabled(bool enabled) {
  settings_.ditherEnabled = enabled;
  ditherEnabledChanged(settings_.ditherEnabled);
}

void ExportDialogController::toggleDither() { setDitherEnabled(!settings_.ditherEnabled); }

void ExportDialogController::setWriteTrackNumbers(bool write) {
  settings_.writeTrackNumbers = write;
  writeTrackNumbersChanged(settings_.writeTrackNumbers);
}

void ExportDialogController::setFilename(const String& name) {
  // A name set from outside is no longer an offered one, so the next offer counts from it as it
  // stands. This happens even if the name is then refused.
  offeredStem_ = String();
  if (isUsableFileName(name)) {
    const std::vector<String> pieces = name.Split('.');
    const String last = pieces.empty() ? name : pieces.back();
    // The extension is added only if the last dotted part isn't already it: with "wav", "my.song"
    // becomes "my.song.wav" and "mix.wav" stays as it is.
    settings_.filename = last == settings_.extension ? name : name + String(".") + settings_.extension;
  }
  // Emitted for a refused name too, so that a text field showing it gets the kept name back.
  filenameChanged(settings_.filename);
}

void ExportDialogController::offerUnusedFilename() {
  if (settings_.filename.IsEmpty() || settings_.savePath.IsEmpty()) return;
  const String folder = settings_.savePath.GetPathString();
  auto taken = [&folder](const String& name) { return Util::File(Util::FilePath(folder + name)).Exists(); };
  const String ending = String(".") + settings_.extension;
  String base = settings_.filename;
  if (base.EndsWith(ending)) base.Truncate(base.Length() - ending.Length());
  // The name offered at an earlier show is offered again from the name it
  // numbered; a name set since is taken as it stands.
  if (!offeredStem_.IsEmpty() && base == offeredStem_) base = wantedStem_;
  wantedStem_ = base;
  // With "mix.wav" and "mix_1.wav" on disk, this offers "mix_2.wav". If "mix_2.wav" has been
  // written by the next show, base goes back from "mix_2" to "mix" and the count gives "mix_3",
  // not "mix_2_1". When all the names are taken, the loop runs out and the file name stays
  // unchanged.
  for (unsigned n = 0; n <= kMaxNumberedNames; ++n) {
    const String stem = n == 0 ? base : base + String("_%1").Arg(n);
    if (taken(stem + ending)) continue;
    offeredStem_ = stem;
    if (settings_.filename != stem + ending) {
      // Assigned directly, because setFilename would clear offeredStem_ and the name would no
      // longer count as offered.
      settings_.filename = stem + ending;
      filenameChanged(settings_.filename);
    }
    return;
  }
}

void ExportDialogController::setAppendText(const String& text) {
  settings_.appendText = text;
  appendTextChanged(settings_.appendText);
}

void ExportDialogController::setSavePath(const Util::FolderPath& folder) {
  settings_.savePath = folder;
  savePathChanged(settings_.savePath);
}

void ExportDialogController::setSupportFilesFolder(const Util::FolderPath& folder) {
  settings_.supportFilesFolder = folder;
}

void ExportDialogController::setSampleRate(float rate) {
  // With MP3 or AAC chosen, asking for 96000 stores and announces 44100.
  settings_.sampleRate = isLossyFormat(settings_.format) ? kLossyRate : rate;
  // A committed rate of zero means none has been set yet, so the first one becomes the rate to
  // return to.
  if (committed_.sampleRate == 0.0f) committed_.sampleRate = settings_.sampleRate;
  sampleRateChanged(settings_.sampleRate);
}

void ExportDialogController::setBitDepth(unsigned bits) {
  settings_.bitDepth = forcedBitDepth(settings_.format, bits);
  bitDepthChanged(static_cast<float>(settings_.bitDepth));
}

void ExportDialogController::setFormat(unsigned format) {
  String name = settings_.filename;
  const String ending = String(".") + settings_.extension;
  // The old extension must come off before settings_.extension changes; otherwise "mix.wav" would
  // turn into "mix.wav.mp3".
  if (name.EndsWith(ending)) name.Truncate(name.Length() - ending.Length());
  // An offered name is offered again for the new format's file.
  const bool offered = !offeredStem_.IsEmpty() && name == offeredStem_;
  const String wanted = wantedStem_;
  settings_.format = format;
  settings_.extension = getFormatExtension(format);
  // An offer is started over from the wanted name, since the numbers taken differ by extension:
  // "mix_1.wav" becomes "mix.mp3" if that file is free. The offered flag is worked out beforehand
  // because setFilename clears offeredStem_.
  setFilename(offered ? wanted : name);
  if (offered) offerUnusedFilename();
  if (format == kMP3 || format == kAAC) {
    settings_.bitDepth = forcedBitDepth(format, settings_.bitDepth);
    bitDepthChanged(static_cast<float>(settings_.bitDepth));
    settings_.sampleRate = kLossyRate;
    if (committed_.sampleRate == 0.0f) committed_.sampleRate = kLossyRate;
    sampleRateChanged(settings_.sampleRate);
  }
  formatChanged(settings_.format);
}

void ExportDialogController::restoreSettings() {
  // Each value is announced as it is put back, so that views follow without asking; the support
  // files folder is the exception, as it has no signal here.
  settings_.exportAllTracks = committed_.exportAllTracks;
  exportAllTracksChanged(settings_.exportAllTracks);
  settings_.appendTextBeforeName = committed_.appendTextBeforeName;
  appendTextPositionChanged(settings_.appendTextBeforeName);
  settings_.ditherEnabled = committed_.ditherEnabled;
  ditherEnabledChanged(settings_.ditherEnabled);

  // setFilename refuses an empty name and would keep the current one, so an empty committed name
  // is assigned directly.
  if (!committed_.filename.IsEmpty())
    setFilename(committed_.filename);
  else
    settings_.filename = String();

  setAppendText(committed_.appendText);
  setSavePath(committed_.savePath);
  settings_.supportFilesFolder = committed_.supportFilesFolder;

  settings_.sampleRate = isLossyFormat(settings_.format) ? kLossyRate : committed_.sampleRate;
  if (committed_.sampleRate == 0.0f) committed_.sampleRate = settings_.sampleRate;
  sampleRateChanged(settings_.sampleRate);

  settings_.bitDepth = forcedBitDepth(settings_.format, committed_.bitDepth);
  bitDepthChanged(static_cast<float>(settings_.bitDepth));

  settings_.writeTrackNumbers = committed_.writeTrackNumbers;
  writeTrackNumbersChanged(settings_.writeTrackNumbers);

  // Also repairs the name set above under the previous extension. Going from MP3 back to WAV,
  // "mix.wav" first becomes "mix.wav.mp3"; setFormat takes off ".mp3" and finds "wav" already in
  // place.
  setFormat(committed_.format);

  const unsigned bitRate = committed_.bitRate;
  for (unsigned i = 0; i < kBitRateCount; ++i) {
    // Settings hold the rate but bitRate_ holds an index, so the rate is looked up: 192 is index
    // 4.
    if (kBitRates[i] != bitRate) continue;
    if (bitRate_) bitRate_->setInOneGesture(i);
    break;
  }
  // Covers a committed rate that isn't in the table, for which the loop leaves bitRate_ where it
  // was.
  settings_.bitRate = bitRate;
}

String ExportDialogController::getSavePathText() const {
  return settings_.savePath.IsEmpty() ? String() : settings_.savePath.GetPathString();
}

String ExportDialogController::trackName(unsigned index) const {
  if (!project_) return String();
  const std::vector<TavroApp::TavroProject::TrackPtr> tracks = project_->getTracks();
  if (index >= tracks.size() || !tracks[index]) return String();
  // Leaves out the extension, because setFilename adds the one of the export format. The pair
  // "drums.L.wav" and "drums.R.wav" gives "drums".
  return Controller::SourceFiles::getBaseName(tracks[index]->getSourceFiles(), false);
}

String ExportDialogController::getCurrentTrackName() const {
  if (!project_) return String();
  const checked_value<unsigned> selected = project_->getSelectedTrack();
  // No selected track is a normal state and gives an empty name.
  if (!selected.valid()) return String();
  return trackName(selected.get());
}

bool ExportDialogController::isDitherModuleActive() const {
  if (!dspSet_) return false;
  DSP::Element* dither = dspSet_->GetElementPointer(String("Dither"));
  Controller::BoolParam* bypass = dither ? dither->GetBoolController(String("Bypass")) : nullptr;
  // A missing set, element or bypass switch counts as inactive; only a switch that exists and is
  // off means dither is running in the chain.
  return bypass && !bypass->get();
}

}  // namespace UIControllers

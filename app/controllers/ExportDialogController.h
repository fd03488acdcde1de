#pragma once

// The application's export settings: what the export dialog shows and edits,
// the settings of the last export that a cancelled dialog returns to, and
// starting the project's export with them.

#include <memory>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "app/tasks/files/TavroExportState.h"

namespace Controller {
class EnumParamMemory;
}
namespace DSP {
class AutoDSPSet;
}
namespace TavroApp {
class TavroProject;
}

namespace UIControllers {

class ExportDialogController : public Trackable {
 public:
  enum Format : unsigned { kWAV = 0, kAIFF = 1, kMP3 = 2, kAAC = 3 };
  static constexpr unsigned kBitRateCount = 8;
  static constexpr unsigned kDefaultBitRateIndex = 4;

  // Neither is owned; both must outlive the controller. The project may be
  // null (nothing is exported then).
  ExportDialogController(TavroApp::TavroProject* project, DSP::AutoDSPSet* dspSet);
  virtual ~ExportDialogController();
  ExportDialogController(const ExportDialogController&) = delete;
  ExportDialogController& operator=(const ExportDialogController&) = delete;

  // "wav", "aiff", "mp3", "m4a"; empty for any other index.
  static String getFormatExtension(unsigned format);
  static bool isLossyFormat(unsigned format);
  static bool isLosslessFormat(unsigned format);
  // kbit/s of a bit-rate item (96 to 320); 0 past the last item.
  static unsigned getBitRateOfIndex(unsigned index);
  // "96 kbps" and so on; empty past the last item.
  static String getBitRateItemText(unsigned index);

  // A new bit-rate choice at 192 kbit/s in place of the old one.
  void createBitRateController();
  // Commits the working settings, then hands them to the project's export
  // without tags.
  void exportAudio();
  // Commits the working settings, then hands them and the tags to the
  // project's export.
  void exportAudioWithTags(AudioEngine::TavroFileTagState tags);
  // Returns the working settings to the committed ones, announcing each.
  void restoreSettings();

  void setExportAllTracks(bool all);
  void setAppendTextBeforeName(bool before);
  void setDitherEnabled(bool enabled);
  void toggleDither();
  void setWriteTrackNumbers(bool write);
  // Adds the format's extension unless the name ends in it; a name that is
  // not one usable path component (isUsableFileName) is refused. Emits the
  // stored name either way.
  void setFilename(const String& name);
  // Where the save folder already holds a file of the name (the track's own
  // source, a former export), the name becomes the first "<name>_<n>" that
  // is free; emits the new name. A free name is left alone. Offered again
  // (at a later show or a format change) before a name is set, a numbered
  // name goes back to the name it numbered and counts from there.
  void offerUnusedFilename();
  void setAppendText(const String& text);
  void setSavePath(const Util::FolderPath& folder);
  // Stored without a signal.
  void setSupportFilesFolder(const Util::FolderPath& folder);
  // 44100 for the lossy formats.
  void setSampleRate(float rate);
  // 16 for MP3, 32 for AAC.
  void setBitDepth(unsigned bits);
  // Swaps the file name's extension and forces the lossy formats' rate and
  // depth; emits file name, bit depth, sample rate, format, in that order.
  void setFormat(unsigned format);

  bool getExportAllTracks() const { return settings_.exportAllTracks; }
  bool getAppendTextBeforeName() const { return settings_.appendTextBeforeName; }
  bool getDitherEnabled() const { return settings_.ditherEnabled; }
  bool getWriteTrackNumbers() const { return settings_.writeTrackNumbers; }
  String getFilename() const { return settings_.filename; }
  String getAppendText() const { return settings_.appendText; }
  // The save folder's text, ending in '/'.
  String getSavePathText() const;
  float getSampleRate() const { return settings_.sampleRate; }
  unsigned getBitDepth() const { return settings_.bitDepth; }
  unsigned getFormat() const { return settings_.format; }
  unsigned getBitRate() const { return settings_.bitRate; }
  // The bit-rate choice the dialog's combo box binds to.
  Controller::EnumParamMemory* getBitRateParam() const { return bitRate_.get(); }
  // The working settings, and those of the last export (or of construction).
  const AudioEngine::TavroExportState& getExportState() const { return settings_; }
  const AudioEngine::TavroExportState& getCommittedState() const { return committed_; }

  // The selected track's display name; empty without a selected track.
  String getCurrentTrackName() const;
  // True when the set's "Dither" element is not bypassed.
  bool isDitherModuleActive() const;

  TavroApp::TavroProject* getProject() const { return project_; }
  DSP::AutoDSPSet* getDSPSet() const { return dspSet_; }

  Signal<bool> exportAllTracksChanged;
  Signal<bool> appendTextPositionChanged;
  Signal<bool> ditherEnabledChanged;
  Signal<bool> writeTrackNumbersChanged;
  Signal<String> filenameChanged;
  Signal<String> appendTextChanged;
  Signal<Util::FolderPath> savePathChanged;
  Signal<float> sampleRateChanged;
  // The bit depth as a float: 16.0, 24.0 or 32.0.
  Signal<float> bitDepthChanged;
  Signal<unsigned int> formatChanged;

 private:
  String trackName(unsigned index) const;
  void onProjectStateChanged(unsigned state);
  void commit();

  AudioEngine::TavroExportState settings_;
  AudioEngine::TavroExportState committed_;
  TavroApp::TavroProject* project_;
  DSP::AutoDSPSet* dspSet_;
  std::unique_ptr<Controller::EnumParamMemory> bitRate_;
  // Without extension: the name offerUnusedFilename was asked to keep free,
  // and the name it offered for it.
  String wantedStem_;
  String offeredStem_;
};

}  // namespace UIControllers

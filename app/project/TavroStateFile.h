#pragma once

// The project's state file: an XML document (root "State", element text only,
// no attributes) with the sampling rate, one record per open track, the
// per-track undo history lists and the selected track.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/XMLReader.h"
#include "app/clips/TavroClipController.h"
#include "ui/panels/history/TavroAppHistoryWindow.h"

namespace TavroApp {

using Segment = ::Segment;

// One track's undo history as the history window keeps it: the items and
// preset entries, one element order and one crop range per item, and the
// selected item.
using HistoryStateRecord = Util::AppHistoryState;

// The record of one open track. A start/end pair whose end is below its start
// is the empty range and is not written.
struct OpenClipRecord {
  String clipPath;
  String originalFilename;
  checked_value<int> trackNumber;
  std::vector<uint8_t> dspState;
  std::vector<uint8_t> elementOrder;
  checked_value<int> selectedModule;
  uint64_t selectionStart = 1;
  uint64_t selectionEnd = 0;
  uint64_t cropStart = 1;
  uint64_t cropEnd = 0;
  checked_value<unsigned long long> playHeadPos;
  std::vector<Segment> segments;
  float amplitudeRangeStart = 1.0f;
  float amplitudeRangeEnd = 0.0f;
  uint64_t timeRangeStart = 1;
  uint64_t timeRangeEnd = 0;
  String uiState;
  // The parts whose numbers did not read (not a number of their kind, or
  // out of the range any track allows): they hold their defaults.
  std::vector<String> damagedParts;
};

// The ids of the reader's state stack.
enum StateFileElement : uint32_t {
  kStateFileStart = 0,
  kProductVersion = 1,
  kBuildNumber = 2,
  kLastSaveArchitecture = 3,
  kDSPState = 4,
  kElementOrder = 5,
  kState = 6,
  kSamplingRate = 7,
  kOpenClip = 8,
  kClipTrackNumber = 9,
  kClipPath = 10,
  kClipSegments = 11,
  kSegment = 12,
  kSegmentStartTime = 13,
  kSegmentEndTime = 14,
  kSegmentLabel = 15,
  kHistoryState = 16,
  kHistoryParams = 17,
  kHistoryItem = 18,
  kHistoryPreset = 19,
  kHistoryElementOrder = 20,
  kHistoryCroppedSamplesStart = 21,
  kHistoryCroppedSamplesEnd = 22,
  kHistorySelectedItem = 23,
  kSelectedTrack = 24,
  kOriginalFilename = 25,
  kSelectedModule = 26,
  kSelectionStartSample = 27,
  kSelectionEndSample = 28,
  kPlayHeadPos = 29,
  kCroppedSamplesStart = 30,
  kCroppedSamplesEnd = 31,
  kAmplitudeRangeStart = 32,
  kAmplitudeRangeEnd = 33,
  kTimeRangeStart = 34,
  kTimeRangeEnd = 35,
  kUIState = 36,
  kStateFileEnd = 37,
};

// What the writer reads: the project.
class TavroStateFileDataSource {
 public:
  virtual ~TavroStateFileDataSource() = default;
  virtual checked_value<float> getSamplingRate() = 0;
  // One record per track, in track order.
  virtual std::vector<OpenClipRecord> getOpenClips() = 0;
  virtual checked_value<unsigned> getSelectedTrack() = 0;
  // The project-wide DSP state blob and element order, written only when
  // there is no open track.
  virtual std::vector<uint8_t> getDSPState() = 0;
  virtual std::vector<uint8_t> getElementOrder() = 0;
};

class TavroStateFile : public Util::XMLSAXParserHandler {
 public:
  // Sees every chunk of the document before it reaches the disk; answering
  // false refuses the chunk and fails the write.
  using OutputFilter = std::function<bool(const char* data, size_t count)>;

  TavroStateFile();
  ~TavroStateFile() override;
  TavroStateFile(const TavroStateFile&) = delete;
  TavroStateFile& operator=(const TavroStateFile&) = delete;

  // Writes the whole document into a new file beside path, flushes it to disk
  // and renames it over path. False when any step fails; path is then left as
  // it was and the new file is removed.
  bool write(TavroStateFileDataSource& source, const Util::FilePath& path);
  // Parses the file into this object's fields and into the history records in
  // place. False on any parse failure; the fields then hold what was read up
  // to the failure.
  bool read(const Util::FilePath& path);

  void StartElement(const char* name, const Util::XMLSAXAttributes& attributes) override;
  void EndElement(const char* name) override;
  void Characters(const char* text) override;

  // Emitted after each "OpenClip" read, with the number of records so far.
  Signal<unsigned>& getRecordReadSignal() { return recordRead_; }

  // What the last read found.
  const checked_value<float>& getSamplingRate() const { return samplingRate_; }
  const std::vector<OpenClipRecord>& getOpenClips() const { return openClips_; }
  unsigned getSelectedTrack() const { return selectedTrack_; }
  const std::vector<uint8_t>& getDSPState() const { return track_.dspState; }
  const std::vector<uint8_t>& getElementOrder() const { return track_.elementOrder; }
  const String& getProductVersion() const { return productVersion_; }
  const String& getBuildNumber() const { return buildNumber_; }
  const checked_value<unsigned>& getLastSaveArchitecture() const { return lastSaveArchitecture_; }
  // The parts outside the tracks' records whose numbers did not read ("the
  // sampling rate", "the history of track 2"); they hold their defaults.
  const std::vector<String>& getDamagedParts() const { return damagedParts_; }

  // The per-track histories, shared with the history window: written by
  // write, filled in place by read.
  void setTrackHistories(const std::vector<std::shared_ptr<HistoryStateRecord>>& histories) {
    histories_ = histories;
  }
  const std::vector<std::shared_ptr<HistoryStateRecord>>& getTrackHistories() const { return histories_; }
  // Whether read takes the steps of histories this version wrote (kept
  // edits come back with theirs); a saved project's start from its state.
  void setReadsOwnHistories(bool reads) { readsOwnHistories_ = reads; }

  void setOutputFilter(OutputFilter filter) { outputFilter_ = std::move(filter); }

  // The element's name; raises Util::Exception::XMLReader for 0, 37 and ids
  // outside the table.
  const char* elementName(uint32_t id) const;

  static constexpr const char* kVersionText = "7.0";
  static constexpr int kBuild = 1299;

 private:
  uint32_t elementId(const char* name) const;
  void writeDocument(TavroStateFileDataSource& source, int fd);
  void endOpenClip();
  void resetTrack();
  void endHistoryElement(uint32_t id);
  String takeText();
  [[noreturn]] void fail(const char* message) const;
  // Notes a part of the project-wide state or of the track being read as
  // damaged.
  void damaged(const String& part, bool ofTrack);
  void endSegment();

  Signal<unsigned> recordRead_;
  std::string text_;
  checked_value<float> samplingRate_;
  std::vector<OpenClipRecord> openClips_;
  // The track being read; outside a track, its DSP state and element order
  // are the project-wide ones.
  OpenClipRecord track_;
  unsigned selectedTrack_ = 0;
  // The pending segment's bounds keep their values from one segment to the
  // next; a segment without a bound takes the previous one's.
  float segmentStart_ = 0.0f;
  float segmentEnd_ = 0.0f;
  String segmentLabel_;
  bool segmentDamaged_ = false;
  std::vector<String> damagedParts_;
  std::vector<std::shared_ptr<HistoryStateRecord>> histories_;
  String productVersion_;
  bool readsOwnHistories_ = false;
  String buildNumber_;
  checked_value<unsigned> lastSaveArchitecture_;
  unsigned historyIndex_ = 0;
  unsigned recordCounter_ = 1;
  checked_value<unsigned long long> historyCropStart_;
  std::vector<uint32_t> stack_;
  Util::XMLSAXParser* parser_ = nullptr;
  OutputFilter outputFilter_;
};

}  // namespace TavroApp

#pragma once

#include <cstdint>
#include <vector>

#include <json/value.h>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "app/clips/ClipController.h"
#include "app/clips/UnsavedSetting.h"

// A labelled stretch of a track, in seconds.
struct Segment {
  float startTime = 0.0f;
  float endTime = 0.0f;
  String label;
};

namespace Controller {

// The application's track: a clip controller with everything the project
// saves per track. Each start/end pair whose end is below its start is unset.
class TavroClipController : public ClipController {
 public:
  struct SampleRange {
    uint64_t start = 1;
    uint64_t end = 0;
    bool isSet() const { return end >= start; }
  };
  struct AmplitudeRange {
    float start = 1.0f;
    float end = 0.0f;
    bool isSet() const { return end >= start; }
  };

  struct TavroClipInfo {
    checked_value<Util::FilePath> originalFilePath;
    checked_value<unsigned> clipTrackNumber;
    checked_value<unsigned> selectedModule{0u};
    SampleRange selection;
    checked_value<uint64_t> playHeadPos{uint64_t(0)};
    SampleRange croppedSamples;
    std::vector<Segment> segments;
    AmplitudeRange amplitudeRange;
    SampleRange timeRange;
    std::vector<uint8_t> dspState;
    std::vector<uint8_t> elementOrder;
    Json::Value uiState;
  };

  explicit TavroClipController(TavroClipInfo info);
  ~TavroClipController() override;

  // This track's own number, never given to another track of the program
  // (never 0).
  uint64_t identity() const { return identity_; }

  virtual std::vector<Segment>& getSegments();

  // Empty when the track has no source file.
  Util::FilePath getFirstSourceFile() const;
  const Util::FilePath& setOriginalFilePath(const Util::FilePath& path);
  Util::FilePath getOriginalFilePath() const;
  void setDSPState(const std::vector<uint8_t>& state);
  std::vector<uint8_t> getDSPState() const;
  void setElementOrder(const std::vector<uint8_t>& order);
  std::vector<uint8_t> getElementOrder() const;
  void setUIState(const Json::Value& state);
  Json::Value getUIState() const;

  TavroClipInfo clipInfo;
  // What the chain played with beyond the saved state when this track was
  // last the current one; kept while the program runs, never saved.
  std::vector<UnsavedSetting> unsavedSettings;
  // Set while the engine front renders a copy at the session's rate.
  bool resamplePending = false;

 private:
  void clampCrop();

  const uint64_t identity_;
};

}  // namespace Controller

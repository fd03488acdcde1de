/*
 * Holds what the project saves for a track in one record, clipInfo, and gives access to parts of
 * it. The setters store values without signalling, and most getters hand out copies, while
 * getSegments gives the caller the live list. When the base class signals ready, the crop is
 * checked against the clip's length.
 */
#include "app/clips/TavroClipController.h"

#include <atomic>

namespace Controller {

namespace {
uint64_t nextIdentity() {
  // Counting up before returning makes the first number 1 and leaves 0 unused; the atomic keeps
  // numbers distinct across threads.
  static std::atomic<uint64_t> last{0};
  return ++last;
}
}  // namespace

TavroClipController::TavroClipController(TavroClipInfo info) : clipInfo(std::move(info)), identity_(nextIdentity()) {
  readySignal.connect(this, [this] { clampCrop(); });
}

TavroClipController::~TavroClipController() = default;

std::vector<Segment>& TavroClipController::getSegments() { return clipInfo.segments; }

Util::FilePath TavroClipController::getFirstSourceFile() const {
  const SourceFiles files = getSourceFiles();
  return files.files.empty() ? Util::FilePath() : files.files.front();
}

const Util::FilePath& TavroClipController::setOriginalFilePath(const Util::FilePath& path) {
  clipInfo.originalFilePath = path;
  return clipInfo.originalFilePath.get();
}

Util::FilePath TavroClipController::getOriginalFilePath() const {
  return clipInfo.originalFilePath.valid() ? clipInfo.originalFilePath.get() : Util::FilePath();
}

void TavroClipController::setDSPState(const std::vector<uint8_t>& state) { clipInfo.dspState = state; }

std::vector<uint8_t> TavroClipController::getDSPState() const { return clipInfo.dspState; }

void TavroClipController::setElementOrder(const std::vector<uint8_t>& order) { clipInfo.elementOrder = order; }

std::vector<uint8_t> TavroClipController::getElementOrder() const { return clipInfo.elementOrder; }

void TavroClipController::setUIState(const Json::Value& state) { clipInfo.uiState = state; }

Json::Value TavroClipController::getUIState() const { return clipInfo.uiState; }

void TavroClipController::clampCrop() {
  const checked_value<uint64_t> length = getLengthInSamples();
  SampleRange& crop = clipInfo.croppedSamples;
  // Length 0 must leave here, or the subtraction below would wrap to the largest uint64_t.
  if (!length.valid() || length.get() == 0) {
    crop = SampleRange();
    return;
  }
  const uint64_t last = length.get() - 1;
  // The end is inclusive: with 1000 samples {10, 999} stays, while {10, 1000} becomes {0, 999}.
  if (crop.start <= crop.end && crop.end <= last) return;
  crop.start = 0;
  crop.end = last;
}

}  // namespace Controller

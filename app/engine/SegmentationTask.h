#pragma once

// Finds a track's sections in the background and hands them, in seconds, to
// the track's clip controller when the task completes.
#include <memory>
#include <vector>

#include "app/clips/TavroClipController.h"
#include "app/tasks/TavroTask.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/modules/Segmentation.h"

namespace Vodove {
class Clip;
class EditListReader;
}  // namespace Vodove

namespace DSP {
namespace Segmentation {

// A clip read from its first edit-list version as a mono mix.
class SegmentationTavroReader : public FileReader {
 public:
  explicit SegmentationTavroReader(Vodove::Clip* clip);
  ~SegmentationTavroReader() override;

  float getSampleRate() override;
  unsigned getLength() override;
  void setBlockSize(unsigned n) override;
  // At most the block size; the frames the clip delivered.
  unsigned read(unsigned n, float* out) override;
  // Reads asked for more than the block size (cut to it).
  unsigned getOversizedReads() const { return m_oversizedReads; }

 private:
  Vodove::Clip* m_clip;
  std::unique_ptr<Vodove::EditListReader> m_cursor;
  unsigned m_channels;
  DSP::MultichannelBuffer m_planar;
  std::vector<float> m_interleaved;
  unsigned m_oversizedReads = 0;
};

// The segmenter's settings for a track.
SegmenterParams tavroSegmenterParams();

}  // namespace Segmentation
}  // namespace DSP

namespace AudioEngine {

class SegmentationTask : public Tasks::TavroTask {
 public:
  explicit SegmentationTask(std::weak_ptr<Controller::TavroClipController> clipController);
  ~SegmentationTask() override;

  // The result so far; empty once handed to the track.
  const std::vector<Segment>& getSegments() const { return m_segments; }

 protected:
  void execute() override;
  void onFinished() override;

 private:
  std::weak_ptr<Controller::TavroClipController> m_clipController;
  // Taken with the list at construction: a track closed meanwhile cannot
  // free the clip under the analysis.
  std::shared_ptr<Vodove::Clip> m_clip;
  std::vector<Segment> m_segments;
};

}  // namespace AudioEngine

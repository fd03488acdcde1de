/*
 * Splits a track into labelled sections in three stages that share m_segments. The constructor
 * copies the track's segments and takes its clip on the owning thread, execute analyses a mono mix
 * of that clip, and onFinished moves the list into the track. The reader feeds the segmenter block
 * by block, and frame positions become seconds only at the end of execute.
 */
#include "app/engine/SegmentationTask.h"

#include <algorithm>
#include <list>

#include "TsBase/Util/ErrorTrail.h"
#include "Vodove/Clip.h"
#include "Vodove/EditList.h"
#include "dsp/modules/FeatureExtraction.h"
#include "math/IPPMemory.h"

namespace DSP {
namespace Segmentation {

SegmentationTavroReader::SegmentationTavroReader(Vodove::Clip* clip)
    : m_clip(clip),
      m_cursor(clip ? clip->createReader(0) : nullptr),
      m_channels(clip ? clip->getNumChannels() : 0),
      m_planar(m_channels) {}

SegmentationTavroReader::~SegmentationTavroReader() = default;

float SegmentationTavroReader::getSampleRate() { return m_clip ? m_clip->getVersionSampleRate(0) : 0.0f; }

unsigned SegmentationTavroReader::getLength() {
  if (!m_clip) return 0;
  const uint64_t length = m_clip->getVersionLength(0);
  // Clamped rather than wrapped: 4294967296 frames report as 4294967295, not 0.
  return length > 0xffffffffu ? 0xffffffffu : unsigned(length);
}

// Must run before a clip of two or more channels is read: the interleaved buffer starts empty,
// which makes the capacity in read 0. A block of 1024 frames in stereo needs 2048 floats.
void SegmentationTavroReader::setBlockSize(unsigned n) {
  m_planar.resize(n);
  m_interleaved.resize(size_t(n) * m_channels);
}

unsigned SegmentationTavroReader::read(unsigned n, float* out) {
  if (!m_clip || !m_cursor || m_channels == 0) return 0;
  uint64_t got = 0;
  // A failed read still reports the frames it delivered.
  if (m_channels < 2) {
    // One channel needs no mixing, so the clip writes straight into out and the block buffers stay
    // unused.
    m_clip->ReadInterleaved(m_cursor.get(), n, out, got, nullptr);
    return unsigned(std::min<uint64_t>(got, n));
  }
  // Never more than the buffers hold.
  const unsigned capacity = unsigned(m_interleaved.size() / m_channels);
  if (n > capacity) {
    ++m_oversizedReads;
    n = capacity;
  }
  m_clip->ReadInterleaved(m_cursor.get(), n, m_interleaved.data(), got, nullptr);
  // Keeps the mixing loop inside out and the buffers whatever count the clip reports.
  got = std::min<uint64_t>(got, n);
  IPP::Deinterleave(m_channels, unsigned(got), m_interleaved.data(), m_planar.getChannelPointers());
  float* const* channels = m_planar.getChannelPointers();
  // The mix is the mean, not the sum: samples 0.5 and 0.25 give 0.375, so it cannot exceed the
  // loudest channel.
  const float scale = 1.0f / float(m_channels);
  for (uint64_t f = 0; f < got; ++f) {
    float sum = 0.0f;
    for (unsigned c = 0; c < m_channels; ++c) sum += channels[c][f];
    out[f] = sum * scale;
  }
  return unsigned(got);
}

SegmenterParams tavroSegmenterParams() {
  SegmenterParams p;
  p.frameSeconds = 0.209f;
  // The hop is about two thirds of the frame, so neighbouring frames overlap by about a third.
  p.hopSeconds = 0.1393f;
  p.peakWindowSeconds = 3.0f;
  p.embeddingSeconds = 4.0f;
  p.peakThreshold = 0.05f;
  p.neighbourFraction = 0.03f;
  p.kernelWidth = 0.4f;
  p.lagKernelSeconds = 0.5f;
  p.timeKernelSeconds = 32.0f;
  p.clusterThresholdFactor = 1.1f;
  p.silenceThresholdDb = -30.0f;
  p.maxDurationSeconds = 600.0f;
  p.maxClusters = 5;
  return p;
}

}  // namespace Segmentation
}  // namespace DSP

namespace AudioEngine {

SegmentationTask::SegmentationTask(std::weak_ptr<Controller::TavroClipController> clipController)
    : TavroTask(String("Segmentation Task"), 1.0f), m_clipController(std::move(clipController)) {
  // The track's list is read here, on the thread that owns it, so that
  // execute never touches it.
  if (auto track = m_clipController.lock()) {
    m_segments = track->getSegments();
    m_clip = track->getSharedClip();
  }
}

SegmentationTask::~SegmentationTask() = default;

void SegmentationTask::execute() {
  // Only whether the track is still there: a worker holding it could be
  // the last owner of a track the UI thread closed.
  if (m_clipController.expired()) {
    m_segments.clear();
    return;
  }
  if (!m_segments.empty()) return;  // a track that has segments keeps them
  std::list<std::shared_ptr<DSP::FeatureExtraction::FeatureCalculator>> features;
  features.push_back(std::make_shared<DSP::FeatureExtraction::ChromaHistogram>(1, 440.0f));
  DSP::Segmentation::Segmenter segmenter(features, DSP::Segmentation::tavroSegmenterParams());
  DSP::Segmentation::SegmentationTavroReader reader(m_clip.get());
  const float rate = reader.getSampleRate();
  // Written as a negation so that a NaN rate stops here too, as does the 0 of a missing clip; the
  // rate is the divisor below.
  if (!(rate > 0.0f)) return;
  const unsigned length = reader.getLength();
  const std::vector<DSP::Segmentation::Segment> found = segmenter.Analyze(reader);
  m_segments.resize(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    const unsigned first = unsigned(found[i].start);
    // A segment without an end runs to the end of the clip. At 44100, a start of frame 441000
    // becomes 10.0 seconds.
    const unsigned last = found[i].end.valid() ? unsigned(found[i].end.get()) : length;
    m_segments[i].startTime = float(first) / rate;
    m_segments[i].endTime = float(last) / rate;
    m_segments[i].label = found[i].label;
  }
}

void SegmentationTask::onFinished() {
  // Released on each outcome, before the checks, so a cancelled or failed task does not keep the
  // clip in memory.
  m_clip.reset();
  std::shared_ptr<Controller::TavroClipController> track = m_clipController.lock();
  if (!track || isCancelled() || isFailed()) return;
  track->getSegments() = std::move(m_segments);
  m_segments.clear();
}

}  // namespace AudioEngine

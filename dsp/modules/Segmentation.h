/*
 * Declares an analyser that turns a mono audio source into a list of labelled spans. The tuning
 * values are given once, at construction, and Analyze then takes its audio through the abstract
 * FileReader. status_ starts as kAnalysed, so GetStatus tells something about a source only after
 * Analyze has run.
 */
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "dsp/modules/FeatureExtraction.h"

namespace DSP {
namespace Segmentation {

struct SegmenterParams {
  float frameSeconds = 0.209f;
  // With the defaults a hop is about two thirds of a frame, so neighbouring frames share about a
  // third of their samples.
  float hopSeconds = 0.1393f;
  float peakWindowSeconds = 3.0f;
  float embeddingSeconds = 4.0f;
  float peakThreshold = 0.05f;
  float neighbourFraction = 0.03f;
  float kernelWidth = 0.4f;
  float lagKernelSeconds = 0.5f;
  float timeKernelSeconds = 32.0f;
  float clusterThresholdFactor = 1.1f;
  float silenceThresholdDb = -30.0f;
  float maxDurationSeconds = 600.0f;
  int maxClusters = 5;
};

struct Segment {
  int start = 0;
  checked_value<int> end;
  String label;
  String extra;
};

// The mono audio an analysis reads.
class FileReader {
 public:
  virtual ~FileReader() = default;
  virtual float getSampleRate() = 0;
  virtual unsigned getLength() = 0;
  virtual void setBlockSize(unsigned n) = 0;
  virtual unsigned read(unsigned n, float* destination) = 0;
};

// Divides a file into sections labelled by similarity, and silences.
class Segmenter {
 public:
  enum Status { kAnalysed = 0, kSilent = 1, kTooShort = 2, kTooLong = 3 };

  Segmenter(std::list<std::shared_ptr<FeatureExtraction::FeatureCalculator>> calculators, SegmenterParams params);
  ~Segmenter();

  std::vector<Segment> Analyze(FileReader& reader);
  Status GetStatus() const { return status_; }
  unsigned GetEmbeddingFrames() const { return L_; }
  unsigned GetPeakFrames() const { return P_; }
  unsigned GetLagTaps() const { return S_; }
  unsigned GetTimeTaps() const { return T_; }
  // Frame length and hop in samples at a rate.
  static unsigned FrameLength(float frameSeconds, float sampleRate);

 private:
  std::vector<Segment> Run(FileReader& reader);

  SegmenterParams params_;
  // These four have no initialiser, unlike the counters below, so the constructor must set them
  // before the getters are used.
  unsigned L_, P_, S_, T_;
  unsigned firstFrame_ = 0, lastFrame_ = 0, trailingFrames_ = 0;
  Status status_ = kAnalysed;
  // Declared before extractor_, so the calculators are built first and released last.
  std::list<std::shared_ptr<FeatureExtraction::FeatureCalculator>> calculators_;
  FeatureExtraction::FeatureExtractor extractor_;
};

}  // namespace Segmentation
}  // namespace DSP

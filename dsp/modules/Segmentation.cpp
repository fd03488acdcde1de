/*
 * Splits a recording into labelled segments by finding where its pattern of self-repetition
 * changes. Run turns the audio into feature frames, trims silence at both ends, builds a matrix of
 * mutually similar moments, takes boundaries from the peaks of a novelty curve and gives segments
 * that align well the same letter. Input that is too long, too short or silent skips that
 * analysis, and status_ then selects simpler records. The frame range and trailing count kept in
 * the object are set by the analysis and read again when the records are written.
 */
#include "dsp/modules/Segmentation.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <eigen3/Eigen/Dense>

namespace DSP {
namespace Segmentation {

namespace {
typedef Eigen::MatrixXf Matrix;

// Gaussian window with a peak of 1, not normalised to unit sum. For n = 5 and width 0.4, c is 2
// and the end points have t = -2.5 and 2.5, giving about 0.044. Lengths 0 and 1 return a single 1,
// which makes the convolution a plain copy and avoids dividing by c = 0.
std::vector<float> Kernel(unsigned n, float width) {
  if (n <= 1) return std::vector<float>(1, 1.0f);
  const float c = float(n - 1) / 2.0f;
  std::vector<float> g(n);
  for (unsigned i = 0; i < n; ++i) {
    const float t = (float(i) - c) / (width * c);
    g[i] = float(std::exp(-0.5 * double(t) * double(t)));
  }
  return g;
}

// Full convolution of x with g, keeping outputs half .. half + size - 1.
void ConvolveKeep(const float* x, unsigned size, const std::vector<float>& g, float* out) {
  // Samples outside x count as zero. With n = 5, out[0] is x[0]g[2] + x[1]g[1] + x[2]g[0], so the
  // kernel is centred on the output. out must not overlap x, because later outputs still read
  // earlier inputs.
  const int n = int(g.size()), half = n / 2;
  for (int i = 0; i < int(size); ++i) {
    const int o = i + half;
    double acc = 0;
    const int lo = std::max(0, o - (n - 1)), hi = std::min(int(size) - 1, o);
    for (int j = lo; j <= hi; ++j) acc += double(x[j]) * g[o - j];
    out[i] = float(acc);
  }
}

Segment Record(int start, int end, const char* label) {
  Segment s;
  s.start = start;
  s.end = checked_value<int>(end);
  s.label = String(label);
  return s;
}
}  // namespace

Segmenter::Segmenter(std::list<std::shared_ptr<FeatureExtraction::FeatureCalculator>> calculators,
                     SegmenterParams params)
    : params_(params), calculators_(std::move(calculators)) {
  // Durations become whole frame counts by truncation, so a length shorter than one hop becomes 0.
  L_ = unsigned(params.embeddingSeconds / params.hopSeconds);
  P_ = unsigned(params.peakWindowSeconds / params.hopSeconds);
  S_ = unsigned(params.lagKernelSeconds / params.hopSeconds);
  T_ = unsigned(params.timeKernelSeconds / params.hopSeconds);
  // The extractor receives raw pointers; the shared pointers held in calculators_ keep the
  // calculators alive.
  for (auto& c : calculators_) extractor_.RegisterFeature(c.get());
}

Segmenter::~Segmenter() = default;

unsigned Segmenter::FrameLength(float frameSeconds, float sampleRate) {
  unsigned n = 8;
  while ((frameSeconds * 0.7f) * sampleRate > float(n)) n *= 2;
  return n;
}

std::vector<Segment> Segmenter::Analyze(FileReader& reader) {
  try {
    return Run(reader);
  } catch (const std::bad_alloc&) {
    // The distance matrix grows with the square of the frame count; if memory runs out, the whole
    // recording becomes one segment.
    return {Record(0, int(reader.getLength()), "A")};
  }
}

std::vector<Segment> Segmenter::Run(FileReader& reader) {
  const float fs = reader.getSampleRate();
  const unsigned length = reader.getLength();
  const unsigned N = FrameLength(params_.frameSeconds, fs);
  const unsigned H = std::max(1u, unsigned(params_.hopSeconds * fs));
  // Counts full frames only: 10000 samples with N = 4096 and H = 1000 give 6. The length test
  // keeps the unsigned subtraction from wrapping.
  const unsigned F = length < N ? 0 : (length - N) / H + 1;
  std::vector<unsigned> B;
  std::vector<int> labels;
  firstFrame_ = 0;
  lastFrame_ = F ? F - 1 : 0;
  trailingFrames_ = 0;
  // In the too-short test, F <= L_ comes first so that F - L_ cannot wrap.
  if (double(length) / fs > params_.maxDurationSeconds) status_ = kTooLong;
  else if (F <= L_ || F - L_ + 1 <= P_) status_ = kTooShort;
  else {
    status_ = kAnalysed;
    extractor_.Configure(1, N, H, 0, fs);
    reader.setBlockSize(N);
    FeatureExtraction::RMS rmsCalc;
    FeatureExtraction::FeatureExtractor rmsExtractor;
    rmsExtractor.RegisterFeature(&rmsCalc);
    rmsExtractor.Configure(1, N, H, 0, fs);
    const unsigned G = extractor_.GetFeatureSize();
    Matrix X(G, F);
    std::vector<float> rms(F), window(N), hop(H);
    reader.read(N, window.data());
    // The reader moves forward only, so each step shifts the window by one hop and appends H new
    // samples. Features go straight into column i of X, which Eigen stores contiguously.
    for (unsigned i = 0; i < F; ++i) {
      if (i > 0) {
        reader.read(H, hop.data());
        std::move(window.begin() + H, window.end(), window.begin());
        std::copy(hop.begin(), hop.end(), window.end() - H);
      }
      const float* p[1] = {window.data()};
      extractor_.CalculateFeatures(p, FeatureExtraction::FeatureOutput(X.col(i).data(), G));
      rmsExtractor.CalculateFeatures(p, FeatureExtraction::FeatureOutput(&rms[i], 1));
    }
    int first = -1, last = -1;
    for (unsigned i = 0; i < F; ++i)
      if (rms[i] > params_.silenceThresholdDb) {
        if (first < 0) first = int(i);
        last = int(i);
      }
    if (first < 0) {
      status_ = kSilent;
      firstFrame_ = F;
      lastFrame_ = F - 1;
    } else {
      firstFrame_ = unsigned(first);
      lastFrame_ = unsigned(last);
      trailingFrames_ = F - 1 - unsigned(last);
      // With first = 10 and last = 110, Fp is 100 and columns 10 to 109 are used. The length test
      // is repeated because trimming may have left too few frames.
      const unsigned Fp = unsigned(last - first);
      if (Fp <= L_ || Fp - L_ + 1 <= P_) {
        status_ = kTooShort;
      } else {
        const Matrix Xc = X.middleCols(first, Fp);
        const unsigned M = Fp - L_ + 1;
        // Delay-embedded distances, one column distance per entry.
        Matrix D = Matrix::Zero(M, M);
        // The squared distance between two embedded vectors is a sum of L_ frame distances along
        // one diagonal. The ring holds those terms, so moving one step swaps the oldest for the
        // newest instead of summing again. ring[0] starts as a dummy 0 that the first step
        // replaces. Rounding can push the running sum slightly below zero, hence the clamp before
        // the square root.
        std::vector<double> ring(L_);
        for (unsigned k = 1; k < M; ++k) {
          ring[0] = 0;
          for (unsigned t = 0; t + 1 < L_; ++t) ring[t + 1] = (Xc.col(t + k) - Xc.col(t)).squaredNorm();
          double sum = 0;
          for (double v : ring) sum += v;
          unsigned oldest = 0;
          for (unsigned l = 0; l + k < M; ++l) {
            const double q = (Xc.col(l + k + L_ - 1) - Xc.col(l + L_ - 1)).squaredNorm();
            sum = sum - ring[oldest] + q;
            ring[oldest] = q;
            oldest = (oldest + 1) % L_;
            D(l, l + k) = D(l + k, l) = float(std::sqrt(std::max(0.0, sum)));
          }
        }
        // Mutual nearest neighbours.
        const unsigned K = std::max(1u, unsigned(std::floor(M * params_.neighbourFraction + 0.5f)));
        // theta is the K-th smallest distance in the column, counting the entry's own zero
        // distance; ties with it also pass. The copy is needed because nth_element reorders its
        // input.
        std::vector<float> column(M);
        for (unsigned j = 0; j < M; ++j) {
          for (unsigned i = 0; i < M; ++i) column[i] = D(i, j);
          std::nth_element(column.begin(), column.begin() + (std::min(K, M) - 1), column.end());
          const float theta = column[std::min(K, M) - 1];
          for (unsigned i = 0; i < M; ++i) D(i, j) = D(i, j) <= theta ? 1.0f : 0.0f;
        }
        // A pair stays only if each is among the other's neighbours, which makes the matrix
        // symmetric. All columns must already be 0 or 1 here.
        for (unsigned i = 0; i < M; ++i)
          for (unsigned j = i + 1; j < M; ++j) D(i, j) = D(j, i) = (D(i, j) == 1.0f && D(j, i) == 1.0f) ? 1.0f : 0.0f;
        for (unsigned i = 0; i < M; ++i) D(i, i) = 1.0f;
        const Matrix& R = D;
        // Circular time-lag matrix, smoothed along lags then along time.
        Matrix Pm(M, M);
        // Row l is the lag and column m the time, so a repetition at a constant lag becomes a
        // horizontal line. Lags wrap: with M = 100, m = 90 and l = 20 read row 10.
        for (unsigned m = 0; m < M; ++m)
          for (unsigned l = 0; l < M; ++l) Pm(l, m) = R((m + l) % M, m);
        const std::vector<float> gS = Kernel(S_, params_.kernelWidth), gT = Kernel(T_, params_.kernelWidth);
        std::vector<float> tmp(M), res(M);
        for (unsigned m = 0; m < M; ++m) {
          ConvolveKeep(Pm.col(m).data(), M, gS, res.data());
          std::copy(res.begin(), res.end(), Pm.col(m).data());
        }
        for (unsigned l = 0; l < M; ++l) {
          for (unsigned m = 0; m < M; ++m) tmp[m] = Pm(l, m);
          ConvolveKeep(tmp.data(), M, gT, res.data());
          for (unsigned m = 0; m < M; ++m) Pm(l, m) = res[m];
        }
        // Novelty and its peaks.
        std::vector<float> c(M - 1);
        // A large change between neighbouring columns means the set of repeating lags has changed,
        // which suggests a boundary.
        for (unsigned m = 0; m + 1 < M; ++m) c[m] = (Pm.col(m + 1) - Pm.col(m)).norm();
        const float mn = *std::min_element(c.begin(), c.end());
        for (float& v : c) v -= mn;
        const float mx = *std::max_element(c.begin(), c.end());
        // The small constant avoids dividing by zero on a flat curve, whose values then stay 0.
        const float scale = float(1.0 / (double(mx) + 1e-15));
        for (float& v : c) v *= scale;
        B.push_back(0);
        const unsigned n = M - 1;
        // Keeps P_ values available on both sides of a candidate, and gives 0 instead of wrapping
        // when the curve is too short. On a plateau the first point wins, since only a strictly
        // larger neighbour rejects it. After a peak at 20 with P_ = 4 the search resumes at 25.
        const unsigned stop = n > P_ ? n - P_ : 0;
        for (unsigned i = P_; i < stop;) {
          bool peak = c[i] > params_.peakThreshold;
          for (unsigned j = i - P_; peak && j <= i + P_ && j < c.size(); ++j)
            if (c[j] > c[i]) peak = false;
          if (peak) {
            B.push_back(i);
            i += P_ + 1;
          } else {
            ++i;
          }
        }
        B.push_back(n);
        // Segment similarity by alignment on the recurrence plot.
        const unsigned V = unsigned(B.size()) - 1;
        Matrix sim = Matrix::Identity(V, V);
        for (unsigned s = 0; s < V; ++s)
          for (unsigned u = s + 1; u < V; ++u) {
            const unsigned a = B[s + 1] - B[s], b = B[u + 1] - B[u];
            // Q holds the best count of recurrence hits on a path ending at each cell. The allowed
            // steps (1,1), (2,1) and (1,2) tolerate tempo differences up to a factor of two, and a
            // miss adds nothing without ending the path. Each step advances both segments, so a
            // path has at most min(a, b) cells and the score stays within 1: 30 hits for lengths
            // 40 and 60 give 0.75.
            std::vector<int> Q(size_t(a) * b, 0);
            int best = 0;
            for (unsigned i = 0; i < a; ++i)
              for (unsigned j = 0; j < b; ++j) {
                auto at = [&](int ii, int jj) { return ii < 0 || jj < 0 ? 0 : Q[size_t(ii) * b + jj]; };
                const int v = std::max(at(int(i) - 1, int(j) - 1), std::max(at(int(i) - 2, int(j) - 1), at(int(i) - 1, int(j) - 2))) +
                              int(R(B[s] + i, B[u] + j));
                Q[size_t(i) * b + j] = v;
                best = std::max(best, v);
              }
            sim(s, u) = sim(u, s) = float(best) / float(std::min(a, b));
          }
        // Clustering by the transitive closure of the thresholded similarities.
        labels.assign(V, -1);
        float lambda = params_.clusterThresholdFactor;
        for (;;) {
          float sum = 0, sum2 = 0;
          for (unsigned i = 0; i < V; ++i)
            for (unsigned j = 0; j < V; ++j) {
              sum += sim(i, j);
              sum2 += sim(i, j) * sim(i, j);
            }
          const float count = float(V) * float(V);
          const float mean = sum / count, meanSq = sum2 / count, diff = meanSq - mean * mean;
          // Capping at 1 keeps the diagonal, which is exactly 1, above the threshold.
          const double theta = std::min(1.0, double(mean) + double(lambda) * std::sqrt(std::max(0.0, double(diff))));
          Matrix A = sim;
          for (unsigned i = 0; i < V; ++i)
            for (unsigned j = 0; j < V; ++j)
              if (A(i, j) < theta) A(i, j) = 0;
          // Squaring links segments that share a linked partner, until nothing changes. In the
          // first pass the unit diagonal counts a direct similarity twice, so 0.6 gives 1.2 and
          // survives alone, while 0.4 gives 0.8 and needs support from a third segment.
          for (;;) {
            Matrix A2 = A * A;
            for (unsigned i = 0; i < V; ++i)
              for (unsigned j = 0; j < V; ++j) A2(i, j) = A2(i, j) >= 1.0f ? 1.0f : 0.0f;
            const float d = (A - A2).squaredNorm();
            const float tolerance = 1e-10f * std::min(A.squaredNorm(), A2.squaredNorm());
            A = A2;
            if (d <= tolerance) break;
          }
          std::fill(labels.begin(), labels.end(), -1);
          int next = 0;
          // Clusters are numbered by first appearance, so the first segment gets 0, written as A.
          for (unsigned s = 0; s < V; ++s) {
            if (labels[s] >= 0) continue;
            for (unsigned u = 0; u < V; ++u)
              if (labels[u] < 0 && (u == s || A(s, u) > 0)) labels[u] = next;
            ++next;
          }
          // A smaller lambda lowers the threshold, which links more segments for the next attempt.
          // Once it falls below 0.01 the loop ends and surplus clusters share the last label: with
          // a maximum of 4, label 5 becomes 3.
          lambda *= 0.9f;
          const int largest = *std::max_element(labels.begin(), labels.end());
          if (lambda < 0.01f) {
            for (int& l : labels) l = std::min(l, params_.maxClusters - 1);
            break;
          }
          if (largest + 1 <= params_.maxClusters) break;
        }
      }
    }
  }
  // Records.
  std::vector<Segment> out;
  // Boundaries index embedded vectors spanning L_ frames, so w moves them to the centre of that
  // span; L_ = 9 gives 4 frames. The first segment omits it and starts at the first frame above
  // the silence threshold.
  const float w = float(L_ - 1) / 2.0f;
  const float h = float(H);
  if (status_ == kAnalysed) {
    if (firstFrame_ > 0) out.push_back(Record(0, int(float(firstFrame_) * h), "silence"));
    for (size_t s = 0; s + 1 < B.size(); ++s) {
      const char letter[2] = {char('A' + labels[s]), 0};
      const int start = int((float(B[s]) + float(firstFrame_) + (s == 0 ? 0.0f : w)) * h);
      const int end = int((float(B[s + 1]) + float(firstFrame_) + w) * h);
      out.push_back(Record(start, end, letter));
    }
    if (trailingFrames_ > 0) {
      // The last segment is stretched to where the trailing silence starts, leaving no gap.
      out.back().end = checked_value<int>(int(float(lastFrame_ + 1) * h));
      out.push_back(Record(int(float(lastFrame_ + 1) * h), int(length), "silence"));
    }
  } else if (status_ == kSilent) {
    out.push_back(Record(0, int(length), "silence"));
  } else {
    // Reached for too long or too short input. If trimming had already run, its silences are kept
    // around the single segment.
    int start = 0;
    if (firstFrame_ > 0) {
      start = int(float(firstFrame_) * h);
      out.push_back(Record(0, start, "silence"));
    }
    out.push_back(Record(start, int(length), "A"));
    if (trailingFrames_ > 0) {
      const int from = int(float(lastFrame_ + 1) * h);
      out.back().end = checked_value<int>(from);
      out.push_back(Record(from, int(length), "silence"));
    }
  }
  // Every branch adds at least one record. Pinning the ends makes the list cover the whole
  // recording, including samples after the last full frame.
  out.front().start = 0;
  out.back().end = checked_value<int>(int(length));
  return out;
}

}  // namespace Segmentation
}  // namespace DSP

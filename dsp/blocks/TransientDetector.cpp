/*
 * Scores spectral change once per hop: the filterbank yields a spectrum, its band or bin levels go
 * into a ring of seven frames, and sums of three frames at either end are compared. Process works
 * on one channel's bands, or hands over to ProcessPerChannel, which compares single bins, when
 * Init asked for that. Both share the frame counter, band states and overall value, so Reset
 * clears them together. Init must precede processing, and SetupBinMapping must precede
 * BandsToBins.
 */
#include "dsp/blocks/TransientDetector.h"

#include <algorithm>
#include <cmath>

#include "dsp/kernels/Windows.h"

namespace DSP {

namespace {
// Rounding as truncation of x + 0.5 (the values are never negative).
int RoundBin(double x) { return static_cast<int>(x + 0.5); }
}  // namespace

const float Transience::kCriticalBandEdges[26] = {0,    100,  200,  300,  400,  510,  630,  770,   920,
                                                  1080, 1270, 1480, 1720, 2000, 2320, 2700, 3150,  3700,
                                                  4400, 5300, 6400, 7700, 9500, 12000, 15500, 1000000};

Transience::Transience() { SetBandResolution(1); }

void Transience::Init(int channels, int blockSize, unsigned fftSize, unsigned overlap, int perChannel,
                      float sampleRate, float releaseSeconds) {
  channels_ = channels;
  perChannel_ = perChannel != 0 ? 1u : 0u;
  sampleRate_ = sampleRate;
  fftSize_ = fftSize;
  bins_ = fftSize / 2 + 1;
  hop_ = overlap > 0 ? fftSize / overlap : fftSize;
  const int analysed = perChannel_ ? channels : 1;
  filterbank_.Init(analysed, static_cast<int>(std::lround(sampleRate)), blockSize);
  filterbank_.ConfigureSizes(static_cast<int>(fftSize), static_cast<int>(hop_), -1, -1.0f);
  spectrum_.Init(analysed, 0, static_cast<int>(2 * bins_), 0, true);
  if (perChannel_) binHistory_.Init(7 * channels, 0, static_cast<int>(bins_), 0, true);
  // Runs again with the stored resolution because the bin tables depend on the FFT size and sample
  // rate set above.
  SetBandResolution(bandsPerBand_);
  for (int i = 0; i < 26; ++i)
    criticalBandBin_[i] = std::min(RoundBin(fftSize * static_cast<double>(kCriticalBandEdges[i]) / sampleRate),
                                   static_cast<int>(bins_));
  // The band states advance once per hop, so the release is computed for the frame rate, not the
  // sample rate.
  release_ = OnePoleCoefficient(releaseSeconds, sampleRate / static_cast<float>(std::max(hop_, 1u)));
  overall_ = 0;
  std::fill(bandState_.begin(), bandState_.end(), 0.0f);
  frameCounter_ = -3;
}

void Transience::InitForWindow(int channels, int blockSize, unsigned overlap, int perChannel, float sampleRate,
                               float windowSeconds, float releaseSeconds) {
  // For 0.01 s at 48000 Hz the target is 0.7 * 480 = 336, so n doubles from 8 up to 512.
  const double target = 0.7 * std::lround(static_cast<double>(windowSeconds) * sampleRate);
  unsigned n = 8;
  while (n < target) n *= 2;
  Init(channels, blockSize, n, overlap, perChannel, sampleRate, releaseSeconds);
}

void Transience::SetBandResolution(unsigned a) {
  a = std::max(a, 1u);
  bandsPerBand_ = a;
  // Rounds 25 / a up. With a = 2 there are 13 bands, and the edge index 26 of the last one is held
  // at 25, so that band covers a single critical band.
  bandCount_ = (a + 24) / a;
  const unsigned B = bandCount_;
  bandEdgeHz_.resize(B + 1);
  for (unsigned i = 0; i <= B; ++i) bandEdgeHz_[i] = kCriticalBandEdges[std::min(i * a, 25u)];
  bandCentreHz_.resize(B);
  for (unsigned i = 0; i < B; ++i) {
    const float lo = bandEdgeHz_[i], hi = bandEdgeHz_[i + 1];
    // The lowest band starts at 0 Hz, where a geometric mean would place its centre at 0; the
    // first five bands use the arithmetic mean.
    bandCentreHz_[i] = i <= 4 ? 0.5f * (lo + hi) : std::sqrt(lo * hi);
  }
  const double N = fftSize_, fs = sampleRate_ > 0 ? sampleRate_ : 1.0;
  const int bins = static_cast<int>(bins_);
  bandEdgeBin_.resize(B + 1);
  for (unsigned i = 0; i <= B; ++i) bandEdgeBin_[i] = std::min(RoundBin(N * bandEdgeHz_[i] / fs), bins);
  bandBinRange_.resize(2 * B);
  for (unsigned j = 0; j < B; ++j) {
    const double lo = j == 0 ? 0.0 : bandEdgeHz_[j];
    const double hi = j + 1 == B ? fs / 2 : bandEdgeHz_[j + 1];
    bandBinRange_[2 * j] = std::max(0, std::min(RoundBin(N * lo / fs), bins - 1));
    bandBinRange_[2 * j + 1] = std::min(RoundBin(N * hi / fs), bins);
  }
  // The band ring and band values follow the band count, so that a change of
  // resolution after Init never addresses past them.
  bandHistory_.Init(7, 0, static_cast<int>(B), 0, true);
  SizeBandState();
}

void Transience::SizeBandState() {
  if (bandState_.size() < bandCount_) bandState_.resize(bandCount_, 0.0f);
}

// Uses the band centres and sample rate of the moment, so it has to run again after either
// changes. It also zeroes the band states, ending any release in progress.
void Transience::SetupBinMapping(unsigned n) {
  const unsigned bins = n / 2 + 1;
  binBand_.assign(bins, 0);
  binWeights_.assign(bins, std::vector<float>());
  bandState_.assign(std::max<size_t>(bins, bandCount_), 0.0f);
  const std::vector<float>& c = bandCentreHz_;
  const unsigned B = bandCount_;
  for (unsigned j = 0; j < bins; ++j) {
    std::vector<float>& w = binWeights_[j];
    if (B < 2) {
      // A single band: every bin takes its value.
      w.assign(1, 1.0f);
      continue;
    }
    const double f = static_cast<double>(j) * sampleRate_ / n;
    unsigned i = 0;
    while (i + 2 < B && f >= c[i + 1]) ++i;
    if (i == 0) {
      if (f < c[0]) {
        w.assign(1, 1.0f);
      } else {
        const double span = c[1] - c[0];
        w = {static_cast<float>((c[1] - f) / span), static_cast<float>((f - c[0]) / span)};
      }
    } else if (i + 2 == B) {
      if (f < c[B - 1]) {
        binBand_[j] = i;
        const double span = c[i + 1] - c[i];
        w = {static_cast<float>((c[i + 1] - f) / span), static_cast<float>((f - c[i]) / span)};
      } else {
        binBand_[j] = i + 1;
        w.assign(1, 1.0f);
      }
    } else {
      binBand_[j] = i - 1;
      w.resize(4);
      for (unsigned m = 0; m < 4; ++m) {
        // Cubic Lagrange weights over the four centres around f. With centres 50, 150, 250 and 350
        // Hz, 200 Hz gets -1/16, 9/16, 9/16 and -1/16; negative weights let a bin fall outside its
        // neighbours' values.
        double v = 1;
        for (unsigned k = 0; k < 4; ++k)
          if (k != m) v *= (f - c[i - 1 + k]) / (c[i - 1 + m] - c[i - 1 + k]);
        w[m] = static_cast<float>(v);
      }
    }
  }
}

void Transience::Reset() {
  filterbank_.Reset();
  bandHistory_.Reset(0.0f);
  // The per-bin ring is cleared as well, so that a new run is never compared
  // with the frames of the previous one.
  if (binHistory_.numChannels > 0) binHistory_.Reset(0.0f);
  overall_ = 0;
  std::fill(bandState_.begin(), bandState_.end(), 0.0f);
  frameCounter_ = -3;
}

int Transience::Row(int back) const {
  // Frame t lives in row (t + 3) mod 7. The remainder of a negative number is negative in C++,
  // hence the correction: counter -3 and back 1 give -1, which becomes row 6.
  const int r = (frameCounter_ + 3 - back) % 7;
  return r < 0 ? r + 7 : r;
}

void Transience::Process(float** in, unsigned frames, int offset, float* overall, float** perBand) {
  if (perChannel_) {
    ProcessPerChannel(in, frames, offset, overall, perBand);
    return;
  }
  if (hop_ == 0) return;
  const unsigned steps = frames / hop_;
  const unsigned B = bandCount_;
  const int bins = static_cast<int>(bins_);
  for (unsigned s = 0; s < steps; ++s) {
    filterbank_.Process(in, hop_, spectrum_.channelPointers.data(), offset + static_cast<int>(hop_ * s), 0);
    const float* X = spectrum_.channelPointers[0];
    float* rows[7];
    for (int k = 0; k < 7; ++k) rows[k] = bandHistory_.channelPointers[Row(k)];
    double sum = 0;
    for (unsigned b = 0; b < B; ++b) {
      double P = 0;
      for (int k = bandEdgeBin_[b]; k < bandEdgeBin_[b + 1] && k < bins; ++k) P += X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1];
      // Three square roots give the eighth root of the power, compressing the level: 256 times the
      // power only doubles the value.
      rows[0][b] = static_cast<float>(std::sqrt(std::sqrt(std::sqrt(P))));
      // The middle frame, 3 back, belongs to neither side.
      const float d = rows[0][b] + rows[1][b] + rows[2][b] - rows[4][b] - rows[5][b] - rows[6][b];
      const float dd = d > 0 ? d : -0.7f * d;
      float st = bandState_[b];
      st = dd < st ? st - (st - dd) * release_ : dd;
      bandState_[b] = st;
      if (perBand) perBand[s][b] = st;
      // The unsmoothed change is summed, so that the release acts on the overall value just once,
      // below. With one critical band per analysis band, index 10 starts at 1270 Hz.
      if (b >= 10) sum += dd;
    }
    float v = static_cast<float>(std::sqrt(sum / B));
    if (overall_ > v) v = overall_ - (overall_ - v) * release_;
    overall_ = v;
    if (overall) overall[s] = v;
    // Advancing the counter turns the ring: the row just written becomes the one that is 1 back,
    // and the oldest is overwritten next.
    ++frameCounter_;
  }
}

void Transience::ProcessPerChannel(float** in, unsigned frames, int offset, float* overall, float** perBand) {
  if (hop_ == 0 || binHistory_.numChannels == 0) return;
  const unsigned steps = frames / hop_;
  const unsigned B = bandCount_;
  const int bins = static_cast<int>(bins_);
  const int C = channels_;
  for (unsigned s = 0; s < steps; ++s) {
    filterbank_.Process(in, hop_, spectrum_.channelPointers.data(), offset + static_cast<int>(hop_ * s), 0);
    int rowIndex[7];
    for (int k = 0; k < 7; ++k) rowIndex[k] = Row(k);
    double sum = 0;
    for (unsigned b = 0; b < B; ++b) {
      double score = 0;
      int count = 0;
      for (int c = 0; c < C; ++c) {
        const float* X = spectrum_.channelPointers[c];
        float* rows[7];
        for (int k = 0; k < 7; ++k) rows[k] = binHistory_.channelPointers[c * 7 + rowIndex[k]];
        for (int k = bandEdgeBin_[b]; k < bandEdgeBin_[b + 1] && k < bins; ++k) {
          rows[0][k] = X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1];
          const double N = static_cast<double>(rows[0][k]) + rows[1][k] + rows[2][k];
          const double O = static_cast<double>(rows[4][k]) + rows[5][k] + rows[6][k];
          if (N >= O) {
            // The 1e-9 keeps silence at a ratio of 1 and a score of 0. Scores run linearly from
            // ratio 1 to 8: 4.5 gives 0.5 on a rise and 0.35 on a fall.
            const double r = (N + 1e-9) / (O + 1e-9);
            score += r <= 1 ? 0.0 : r >= 8 ? 1.0 : (r - 1) / 7;
          } else {
            const double r = (O + 1e-9) / (N + 1e-9);
            score += r <= 1 ? 0.0 : r >= 8 ? 0.7 : 0.7 * (r - 1) / 7;
          }
          ++count;
        }
      }
      // Averages over bins and channels, which keeps F within 0 to 1. A band narrower than the bin
      // spacing may hold no bin and then scores 0.
      const float F = count > 0 ? static_cast<float>(score / count) : 0.0f;
      if (b >= 10) sum += F;
      float st = bandState_[b];
      st = F < st ? st - (st - F) * release_ : F;
      bandState_[b] = st;
      if (perBand) perBand[s][b] = st;
    }
    float v = static_cast<float>(std::sqrt(sum / B));
    if (overall_ > v) v = overall_ - (overall_ - v) * release_;
    overall_ = v;
    if (overall) overall[s] = v;
    ++frameCounter_;
  }
}

void Transience::BandsToBins(float** bandValues, float** binValues, unsigned channels) const {
  for (unsigned ch = 0; ch < channels; ++ch)
    for (size_t j = 0; j < binBand_.size(); ++j) {
      const std::vector<float>& w = binWeights_[j];
      float v = 0;
      // One, two or four weights apply to consecutive bands starting at binBand_[j].
      for (size_t k = 0; k < w.size(); ++k) v += bandValues[ch][binBand_[j] + k] * w[k];
      binValues[ch][j] = v;
    }
}

}  // namespace DSP

#pragma once

#include <memory>
#include <vector>

namespace DSP {

class IIRFilter;

// Second-order Butterworth section (b0, b1, b2, 1, a1, a2) by the bilinear
// transform; gain is 1/|H|^2 at DC (lowpass) or Nyquist (highpass).
void DesignSecondOrderSection(double* sixCoefficients, double& gain, bool highpass, double normalizedFrequency);
// Response of one section at w radians per sample.
double SectionPhase(const double* six, double w);
double SectionMagnitude(const double* six, double w);

// Splits into a fourth-order lowpass and the delayed input minus it, so
// that the bands always sum to the input delayed by p + n + a samples.
class Crossover2band {
 public:
  Crossover2band(unsigned channels, int maxBlockSize, float sampleRate);
  virtual ~Crossover2band();
  Crossover2band(const Crossover2band&) = delete;
  Crossover2band& operator=(const Crossover2band&) = delete;

  void Setup(const double* coefficients12, int ownDelay, int alignmentDelay, int preDelay, bool reset);
  void Process(float* const* input, unsigned frames, float* const* low, float* const* high,
               float* const* highUndelayed);
  void Reset();
  void SetAlignmentDelay(int a, bool reset);
  void SetPreDelay(int p, bool reset);
  void DesignFromCutoff(bool reset, float cutoff, float evaluationFrequency);
  double GetLowMagnitude(float frequency) const;
  double GetHighMagnitude(float frequency) const;

  int GetOwnDelay() const { return ownDelay_; }
  int GetPreDelay() const { return preDelay_; }
  int GetAlignmentDelay() const { return alignment_; }
  unsigned GetLatency() const { return unsigned(preDelay_ + ownDelay_ + alignment_); }
  const std::vector<double>& GetCoefficients() const { return coefficients_; }

 private:
  struct Line {
    std::vector<float> data;
    int delay = 0;
  };
  void InitLine(Line& line, int delay, bool reset);

  unsigned channels_;
  int maxBlock_;
  float sampleRate_;
  int ownDelay_ = 0;
  int preDelay_ = 0;
  int alignment_ = 0;
  std::vector<std::shared_ptr<IIRFilter>> filters_;
  std::vector<double> coefficients_;
  std::vector<Line> input_, low_, high_;
  int capacity_;
};

}  // namespace DSP

#pragma once

#include <map>
#include <memory>
#include <vector>

#include "dsp/blocks/IIRDesign.h"
#include "dsp/blocks/IIRFilter.h"

namespace DSP {
namespace Dynamics {

// Filters the signal a dynamics detector listens to. Cascades for every
// section count are made at construction, so mode and slope changes only clear
// filter memory and load coefficients.
class SidechainFilter {
 public:
  enum Mode : int { kNone = 0, kHighpass, kHighpassFlat, kLowpass, kLowpassFlat, kHighpassLowpass, kTilt };

  // A value with a presence flag.
  struct Optional {
    Optional() : value(0.0f), present(false) {}
    Optional(float v) : value(v), present(true) {}  // NOLINT: implicit on purpose
    float value;
    bool present;
  };
  // Coefficients handed from another filter (pointer and value count).
  struct Coefficients {
    Coefficients() : data(nullptr), count(0) {}
    Coefficients(const double* d, size_t n) : data(d), count(n) {}
    explicit Coefficients(const std::vector<double>& v) : data(v.data()), count(v.size()) {}
    const double* data;
    size_t count;
  };
  // A designer for one rate and the owner that keeps it alive.
  struct DesignHandle {
    std::shared_ptr<IIRDesign> owner;
    IIRDesign* design = nullptr;
  };

  SidechainFilter(unsigned channels, const std::shared_ptr<IIRDesignSet>& designs, float sampleRate);
  ~SidechainFilter();
  SidechainFilter(const SidechainFilter&) = delete;
  SidechainFilter& operator=(const SidechainFilter&) = delete;

  // cache 0: the set's first cache, 1: its second; otherwise (or without a
  // set) a private designer.
  static std::unique_ptr<DesignHandle> AcquireDesign(int cache, const std::shared_ptr<IIRDesignSet>& designs,
                                                     float sampleRate);
  static unsigned MaxSections() { return 8; }
  static unsigned SectionCount(int mode, int slope);
  // Writes sections x 6 values (b0 b1 b2 a0 a1 a2 per section); returns the count.
  static size_t Design(std::vector<double>& out, const DesignHandle& handle, int mode, int slope, double hpf,
                       double hpfQ, double lpf, double lpfQ, double thrust);

  void SetMode(int mode, Coefficients c = Coefficients());
  void SetSlope(int slope, Coefficients c = Coefficients());
  void SetHighpass(Optional frequency, Optional q, Coefficients c = Coefficients());
  void SetLowpass(Optional frequency, Optional q, Coefficients c = Coefficients());
  void SetHighpassFrequency(Optional frequency, Coefficients c = Coefficients());
  void SetLowpassFrequency(Optional frequency, Coefficients c = Coefficients());
  void SetThrust(float thrust, Coefficients c = Coefficients());
  void SetAll(Optional mode, Optional slope, Optional highpassFrequency, Optional thrust,
              Coefficients c = Coefficients());
  void SetModeWithoutUpdate(int mode);
  void SetSlopeWithoutUpdate(int slope);

  void Update(Coefficients c = Coefficients());
  void ApplyHighpass(Coefficients c = Coefficients());
  void ApplyLowpass(Coefficients c = Coefficients());
  void ApplyTilt(Coefficients c = Coefficients());

  void Process(unsigned frames, const float* const* in, float* const* out);
  void Reset();
  void ResetCurrent();
  std::vector<std::shared_ptr<IIRFilter>>* CurrentCascades();

  int GetMode() const { return mode_; }
  int GetSlope() const { return slope_; }
  const std::vector<double>& GetCoefficients() const { return coefficients_; }

 private:
  void clearCascades(int mode, int slope);
  void loadCascades();
  void applySingle(Coefficients c, int mode, unsigned sections);

  unsigned channels_;
  int mode_ = kNone;
  int slope_ = 1;
  float hpf_ = 50.0f, lpf_ = 18000.0f, hpfQ_ = 0.707f, lpfQ_ = 0.707f, thrust_ = 0.0f;
  std::vector<double> coefficients_;
  std::map<unsigned, std::vector<std::shared_ptr<IIRFilter>>> cascades_;
  std::unique_ptr<DesignHandle> design_;
};

}  // namespace Dynamics
}  // namespace DSP

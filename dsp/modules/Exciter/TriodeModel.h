#pragma once

#include <atomic>
#include <memory>

#include "TsBase/Util/Exception.h"
#include "dsp/modules/Exciter/TubeModel.h"

namespace DSP {
namespace Shared {
namespace Exciter {

namespace Exception {
// A model file of the wrong kind, version or rate.
class InvalidFormat : public ::Exception::Base {
 public:
  InvalidFormat(const String& message, const String& file, int line) : ::Exception::Base(message, file, line) {}
  String getDescription() const override;
};
}  // namespace Exception

// Output DC blocker of the tube models (single precision).
struct TubeDCBlocker {
  float coefficient = 0.999f;
  float prevIn = 0, prevOut = 0;
  float opIn = 0, opOut = 0;
  float Process(float y);
};

// Default lookup grid size; smaller grids are for quick builds.
constexpr unsigned kTubeGridSize = 360;

// One triode amplifier stage.
class Triode {
 public:
  static constexpr uint32_t kMagic = 0x8BAD43FC;
  static constexpr uint32_t kVersion = 4;

  // A set `stop` flag ends the build early: the model is then abandoned
  // and of no use.
  explicit Triode(float sampleRate, unsigned gridSize = kTubeGridSize, const std::atomic<bool>* stop = nullptr);
  Triode(Util::DataStream& stream, KTableMap* tableMap, float expectedRate);
  // Copies have their own stage state and share the lookup table.
  Triode(const Triode& other);
  Triode& operator=(const Triode& other);

  float Process(float in);
  void Reset();
  bool Write(Util::DataStream& stream) const;

  float GetSampleRate() const { return sampleRate_; }
  const KState& GetStage() const { return *stage_; }
  bool IsAbandoned() const { return abandoned_; }

 private:
  struct OperatingPoint {
    Eigen::Vector3d x = Eigen::Vector3d::Zero();
    Eigen::Vector2d uPrev = Eigen::Vector2d::Zero();
    Eigen::Vector2d iPrev = Eigen::Vector2d::Zero();
  };
  float sampleRate_;
  std::shared_ptr<KState> stage_;
  OperatingPoint op_;
  TubeDCBlocker dc_;
  bool abandoned_ = false;
};

// Two cascaded triode stages.
class DualTriode {
 public:
  static constexpr uint32_t kMagic = 0x9DFBCC23;
  static constexpr uint32_t kVersion = 4;

  // A set `stop` flag ends the build early: the model is then abandoned
  // and of no use.
  explicit DualTriode(float sampleRate, unsigned gridSize = kTubeGridSize, const std::atomic<bool>* stop = nullptr);
  DualTriode(Util::DataStream& stream, KTableMap* tableMap, float expectedRate);
  DualTriode(const DualTriode& other);
  DualTriode& operator=(const DualTriode& other);

  float Process(float in);
  void Reset();
  bool Write(Util::DataStream& stream) const;

  float GetSampleRate() const { return sampleRate_; }
  bool IsAbandoned() const { return abandoned_; }
  const KState& GetFirstStage() const { return *first_; }
  const KState& GetSecondStage() const { return *second_; }

 private:
  struct OperatingPoint {
    Eigen::Vector3d x = Eigen::Vector3d::Zero();
    Eigen::Vector2d uPrev = Eigen::Vector2d::Zero();
    Eigen::Vector2d iPrev = Eigen::Vector2d::Zero();
  };
  float sampleRate_;
  std::shared_ptr<KState> first_;
  std::shared_ptr<KState> second_;
  OperatingPoint op1_, op2_;
  TubeDCBlocker dc_;
  bool abandoned_ = false;
};

}  // namespace Exciter
}  // namespace Shared
}  // namespace DSP

#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Window.h"

namespace DSP {
namespace Meter {
template <typename R>
class MeterResultDelegate;
class SingleValueResult;
}  // namespace Meter
}  // namespace DSP

namespace UI {

// The least form of the threshold meter: it keeps its result streams, its
// narrow flag and the level range it shows, and clears its held state on
// reset. The level bars, histories and readout drawing come with the
// meters' own stage.
class ThresholdMeter : public Window {
 public:
  using ValueStream = DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>;

  ThresholdMeter(Frame* frame, Window* parent, String name, ValueStream* level, ValueStream* gainReduction,
                 ValueStream* readout, bool compact);
  ~ThresholdMeter() override;

  void setDelegates(ValueStream* level, ValueStream* gainReduction, ValueStream* readout);
  ValueStream* getLevelDelegate() const { return m_pLevel; }
  ValueStream* getGainReductionDelegate() const { return m_pGainReduction; }
  ValueStream* getReadoutDelegate() const { return m_pReadout; }
  bool isCompact() const { return m_bCompact; }

  // The levels shown from the bottom to the top edge; -130..0 until set.
  void setDisplayRange(value_range<float> range);
  value_range<float> getDisplayRange() const { return m_range; }

  // Clears the held levels and hides the readout.
  void reset();
  bool isReadoutShown() const { return m_bReadoutShown; }
  unsigned int getResetCount() const { return m_uResets; }

 private:
  ValueStream* m_pLevel;
  ValueStream* m_pGainReduction;
  ValueStream* m_pReadout;
  bool m_bCompact;
  value_range<float> m_range{-130.0f, 0.0f};
  bool m_bReadoutShown = false;
  unsigned int m_uResets = 0;
};

}  // namespace UI

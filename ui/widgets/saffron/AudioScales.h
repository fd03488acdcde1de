#pragma once

// Least forms of the audio scales, as far as the styled
// rulers and the styled filter curve use them; the audio canvas widgets
// replace them.
#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "ui/views/audio-canvas/AudioCanvas.h"

namespace UI {

// A scale over a length in pixels.
class AudioScale {
 public:
  virtual ~AudioScale() = default;
  void setLength(int pixels) { m_nLength = pixels; }
  int getLength() const { return m_nLength; }

 private:
  int m_nLength = 0;
};

// A scale whose length is split into lanes: with n lanes on a length l each
// lane is (l - n + 1) / n pixels long and lane k starts at k x (that + 1).
class LaneScale : public AudioScale {
 public:
  void setLaneCount(int lanes) { m_nLanes = lanes; }
  int getLaneCount() const { return m_nLanes; }
  int getLaneLength() const;
  int getLaneStart(int lane) const { return lane * (getLaneLength() + 1); }

 private:
  int m_nLanes = 1;
};

class DelayScale : public LaneScale {};
class PhaseScale : public LaneScale {};
// The frequency axis is the DSP set's (dsp/chain/FreqScale.h); the rulers
// only hold it.
class FreqScale;

// Magnitudes from the top row (maximum) down to the last row (minimum),
// and the colour of a magnitude in the colour strip.
class MagScale : public AudioScale {
 public:
  MagScale(float minimum, float maximum) : m_fMinimum(minimum), m_fMaximum(maximum) {}
  float getMagnitudeAt(int row) const;
  unsigned int getStripColor(float magnitude) const;
  void setStripColors(boost::function<unsigned int(float)> colors) { m_stripColors = std::move(colors); }

 private:
  float m_fMinimum, m_fMaximum;
  boost::function<unsigned int(float)> m_stripColors;
};

}  // namespace UI

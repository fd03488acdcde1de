#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"

namespace Controller {
class FloatParam;
class FloatParamMemory;
}  // namespace Controller

namespace UI {

// Axis laws of a magnitude axis, in menu order.
enum class MagScaleType : int32_t { Decibel = 0, Db90PlusInf = 1, Db120PlusInf = 2, Linear = 3 };

// Menu text of a law ("Decibel", "90 dB + Inf.", ...); empty otherwise.
String MagScaleTypeName(MagScaleType type);

// The model of a vertical magnitude axis: visible range in dB (two float
// params), axis law and pixel length. Row 0 carries the high end; the range
// ends lie 0.4999 pixel inside the outer edges of the first and last rows.
// It also carries the colour map of spectrogram previews.
class MagScale : public Object {
 public:
  explicit MagScale(String name);
  // Over two outside params: the visible range is their values, their limits
  // and defaults hold, and setParamRange and setDefaults do nothing. Null
  // params give the scale its own, as the first form.
  MagScale(String name, Controller::FloatParam* low, Controller::FloatParam* high);
  ~MagScale() override;

  // The range or the law changed.
  Signal<void> changed;
  // The colour map was replaced.
  Signal<void> colorMapChanged;

  int32_t length = 1;
  MagScaleType scaleType = static_cast<MagScaleType>(-1);
  float lowGain = 1.0f, highGain = 0.0f;
  double gainOffset = 0.0;
  // Logarithmic mapping of the "+ Inf." laws: pixel = slope * ln(gain +
  // gainOffset) + intercept.
  double slope = 0.0, inverseSlope = 0.0, intercept = 0.0;
  // The resampled colour map, 0 to 255 per component.
  std::vector<float> colorRed, colorGreen, colorBlue;
  // While set, panByPixels does nothing.
  bool panLocked = false;
  uint32_t colorMap = 1;
  Controller::FloatParam* highParam = nullptr;
  Controller::FloatParam* lowParam = nullptr;

  int getLength() const { return length; }

  virtual double getValueAtPixel(bool clamp, double pixel) const;
  // Negative zero is returned as zero.
  virtual double getPixelForValue(bool clamp, double value) const;
  virtual double getMagAtPixel(bool clamp, double pixel) const;
  virtual double getPixelForMag(bool clamp, double dB) const;
  virtual double getGainAtPixel(bool clamp, double pixel) const;
  virtual double getPixelForGain(bool clamp, double gain) const;

  // Ignored when not positive; recomputes the mapping; emits nothing.
  void setLength(int pixels);
  // Ignores values above Linear and the current law; moves the range as the
  // law needs it and emits changed.
  void setScaleType(MagScaleType type);
  // The limits of both own params.
  void setParamRange(value_range<float> limits);
  void setDefaults(value_range<float> defaults);
  // Ignores an unchanged range unless forced and refuses one narrower than 1;
  // an inverted range sets (1, 0). Emits changed only with notify.
  void setRange(value_range<float> range, bool force, bool notify);
  void zoomOutFull();
  // The content follows a pointer travel of delta rows (downwards), pinned
  // at the limits with the span in the axis law kept.
  void panByPixels(bool force, bool notify, float delta);
  // Ignores an index above 7 and the current one; emits colorMapChanged.
  void setColorMap(unsigned index);
  // Opaque 0xAARRGGBB colour of a magnitude; 0 in the Linear law.
  uint32_t getColorForValue(float dB) const;

  value_range<float> getRange() const;
  value_range<float> getLimits() const;
  checked_value<value_range<float>> getDefaultRange() const;
  value_range<int> getPixelRange() const;

 protected:
  // Bottom edge position: length - 1 + 0.4999.
  double bottomEdge() const;

 private:
  void recompute();
  void buildColorTable();

  std::shared_ptr<Controller::FloatParamMemory> ownHigh_;
  std::shared_ptr<Controller::FloatParamMemory> ownLow_;
  ScopedConnection highConnection_;
  ScopedConnection lowConnection_;
};

// Puts the range ends on the centres of the first and last rows.
class MagScaleInt : public MagScale {
 public:
  explicit MagScaleInt(String name);
  ~MagScaleInt() override;

  double getMagAtPixel(bool clamp, double pixel) const override;
  double getPixelForMag(bool clamp, double dB) const override;
};

namespace mag_scale_detail {
struct Lab {
  float L, a, b;
};
// Lab of an sRGB colour (components 0 to 255), without a reference white.
Lab LabOfColor(float red, float green, float blue);
// CIEDE2000 colour difference with kL = kC = kH = 1.
float DeltaE2000(const Lab& x, const Lab& y);
}  // namespace mag_scale_detail

}  // namespace UI

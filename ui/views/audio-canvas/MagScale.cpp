/*
 * Converts between dB values, gains and rows of a vertical axis, and gives a colour for each
 * value. The visible range is not stored here but lives in two float parameters, the scale's own
 * or a supplied pair; whichever way they change, recompute refreshes the coefficients of the
 * logarithmic mapping before changed is emitted. Decibel and Linear interpolate straight from the
 * range, while the two "+ Inf." types go through gain and those coefficients. Colour tables are
 * built once per map and copied into each scale. MagScaleInt replaces the dB mapping with one
 * whose ends lie on whole rows.
 */
#include "ui/views/audio-canvas/MagScale.h"

#include <cmath>
#include <map>
#include <mutex>

#include "controller/ParamMemory.h"
#include "ui/views/audio-canvas/ScaleMath.h"

namespace UI {

using scale_math::GuardedLog;

namespace {
// The range ends lie just under half a row beyond the centres of the first and last rows, so that
// they still round to those rows: -0.4999 gives row 0.
const double kTopEdge = -0.4999;
// ln(10) / 20 and its inverse, for amplitude gains: 20 dB is a gain of 10.
const double kDbToLn = 0.11512925464970228;
const double kLnToDb = 8.685889638065037;
// Half the gains of -90 dB (3.1623e-5) and -120 dB (1e-6). Added to a gain before the logarithm,
// they give zero gain a finite row.
const double kOffset90 = 1.58113883008419e-5;
const double kOffset120 = 5.000000000000002e-7;

// Anything below -400 dB is exactly zero gain. DbOfGain closes the circle: gains under 1e-20,
// including zero and negative ones, come back as -400, so the logarithm is not taken of them.
double GainOfDb(double dB) { return dB < -400.0 ? 0.0 : std::exp(dB * kDbToLn); }
float GainOfDbSingle(float dB) { return dB < -400.0f ? 0.0f : std::exp(dB * 0.115129255f); }
double DbOfGain(double gain) { return gain < 1e-20 ? -400.0 : kLnToDb * std::log(gain); }

struct Breakpoint {
  float position, red, green, blue;
};
// A blend of 0 keeps the colours where the breakpoints put them; larger values move them towards
// even steps of perceived difference. Points must be in rising order of position, as ColorAt
// relies on it.
struct ColorMapDefinition {
  double blend;
  std::vector<Breakpoint> points;
};

const std::vector<Breakpoint> kRainbow = {
    {-120, 0, 0, 0},     {-89, 129, 0, 0},    {-87, 201, 0, 0},     {-85, 255, 1, 0},     {-83, 255, 46, 0},
    {-80, 255, 147, 0},  {-75, 220, 255, 0},  {-70, 73, 255, 0},    {-65, 0, 255, 72},    {-60, 0, 255, 216},
    {-55, 0, 160, 255},  {-50, 0, 16, 255},   {-45, 124, 0, 255},   {-40, 255, 16, 255},  {-35, 255, 160, 255},
    {-30, 255, 250, 255}, {0, 255, 255, 255}};

// Takes its list by value, so the shared kRainbow is left as it is.
std::vector<Breakpoint> SwapRedBlue(std::vector<Breakpoint> points) {
  for (Breakpoint& p : points) std::swap(p.red, p.blue);
  return points;
}

// The order is the index used by setColorMap, whose upper bound of 7 must follow the number of
// entries here.
const std::vector<ColorMapDefinition>& ColorMaps() {
  static const std::vector<ColorMapDefinition> maps = {
      {0.7, {{-120, 7, 12, 0}, {-85, 50, 51, 48}, {-67, 96, 128, 64}, {0, 195, 217, 173}}},
      {0.7,
       {{-120, 0, 0, 0},
        {-112, 0.5f, 13.3f, 36.5f},
        {-103, 5.3f, 22.7f, 52.7f},
        {-94, 13.5f, 30, 64.7f},
        {-85, 31.5f, 42.5f, 70.5f},
        {-76, 57.7f, 55.7f, 55.7f},
        {-67, 100.7f, 66, 45.5f},
        {-57, 152, 76, 32},
        {-47, 199, 92, 32},
        {-36, 237, 124, 39},
        {-25, 248, 201, 72},
        {-13, 251, 255, 138},
        {0, 255, 255, 249}}},
      {0.7,
       {{-120, 0, 0, 0},
        {-110, 1, 3, 30},
        {-100, 1, 3, 53},
        {-90, 28, 2, 78},
        {-80, 80, 2, 110},
        {-70, 144, 3, 133},
        {-60, 182, 3, 102},
        {-50, 229, 3, 46},
        {-40, 252, 73, 31},
        {-30, 253, 174, 81},
        {-20, 254, 245, 140},
        {-10, 239, 254, 203},
        {0, 242, 255, 236}}},
      {0.0, {{-120, 0, 0, 0}, {0, 255, 255, 255}}},
      {0.2, kRainbow},
      {0.2, SwapRedBlue(kRainbow)},
      {0.5, {{-120, 22, 33, 35}, {-48, 99, 176, 184}, {0, 255, 255, 255}}},
      {0.5, {{-120, 15, 28, 31}, {-48, 83, 188, 210}, {0, 255, 255, 255}}},
  };
  return maps;
}

struct Rgb {
  float r, g, b;
};

// Interpolates between the last breakpoint below x and the next one; outside the breakpoints the
// end colours hold. In the plain black-to-white map, -60 is halfway and gives 127.5 for each
// component.
Rgb ColorAt(const std::vector<Breakpoint>& points, double x) {
  const Breakpoint& first = points.front();
  if (x <= first.position) return {first.red, first.green, first.blue};
  for (size_t i = points.size(); i-- > 0;) {
    if (!(points[i].position < x)) continue;
    const Breakpoint& s = points[i];
    if (i + 1 == points.size()) return {s.red, s.green, s.blue};
    const Breakpoint& e = points[i + 1];
    const double width = double(e.position) - double(s.position);
    if (width == 0.0) return {s.red, s.green, s.blue};
    const double t = (x - s.position) / width;
    return {float(s.red + (e.red - s.red) * t), float(s.green + (e.green - s.green) * t),
            float(s.blue + (e.blue - s.blue) * t)};
  }
  // Reached when x is NaN, for which every comparison above fails.
  return {first.red, first.green, first.blue};
}

int RoundComponent(double v) { return scale_math::RoundHalfAway(v); }
}  // namespace

namespace mag_scale_detail {

// Takes sRGB components from 0 to 255, undoes the sRGB curve, converts to XYZ and then to Lab.
// Black leaves early with exact zeros.
Lab LabOfColor(float red, float green, float blue) {
  const auto linear = [](float c) {
    const float v = c * 0.003921569f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  const float R = linear(red), G = linear(green), B = linear(blue);
  const float X = 0.4124f * R + 0.3576f * G + 0.1805f * B;
  const float Y = 0.2126f * R + 0.7152f * G + 0.0722f * B;
  const float Z = 0.0193f * R + 0.1192f * G + 0.9505f * B;
  if (X + Y + Z <= 0.0f) return {0.0f, 0.0f, 0.0f};
  const auto f = [](float t) { return t > 0.00885645f ? std::cbrt(t) : 7.787f * t + 0.13793103f; };
  return {116.0f * f(Y) - 16.0f, 500.0f * (f(X) - f(Y)), 200.0f * (f(Y) - f(Z))};
}

// The CIEDE2000 colour difference with its three weighting factors at 1. Angles are kept in
// degrees and converted where a sine or cosine is taken.
float DeltaE2000(const Lab& x, const Lab& y) {
  const double kPi = 3.14159265358979323846;
  const double deg = 180.0 / kPi, rad = kPi / 180.0;
  const double pow25_7 = 6103515625.0;  // 25^7
  const double c1 = std::hypot(double(x.a), double(x.b)), c2 = std::hypot(double(y.a), double(y.b));
  const double cMean7 = std::pow((c1 + c2) / 2.0, 7.0);
  const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + pow25_7)));
  const double a1 = (1.0 + g) * x.a, a2 = (1.0 + g) * y.a;
  const double cp1 = std::hypot(a1, double(x.b)), cp2 = std::hypot(a2, double(y.b));
  const auto hue = [&](double b, double a) {
    if (a == 0.0 && b == 0.0) return 0.0;
    const double h = std::atan2(b, a) * deg;
    return h < 0.0 ? h + 360.0 : h;
  };
  const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
  const double dL = double(y.L) - double(x.L), dC = cp2 - cp1;
  double dh = 0.0;
  // Takes the short way round the hue circle: from 350 to 10 degrees, -340 becomes 20. When either
  // colour is grey its hue means nothing and the difference stays 0.
  if (cp1 * cp2 != 0.0) {
    dh = h2 - h1;
    if (dh > 180.0)
      dh -= 360.0;
    else if (dh < -180.0)
      dh += 360.0;
  }
  const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(dh * rad / 2.0);
  const double lMean = (double(x.L) + double(y.L)) / 2.0, cMean = (cp1 + cp2) / 2.0;
  // For a grey colour the hue is 0, so the plain sum is the other colour's hue. Otherwise the mean
  // is taken on the short arc: 350 and 10 give 0, not 180.
  double hMean = h1 + h2;
  if (cp1 * cp2 != 0.0) {
    if (std::fabs(h1 - h2) <= 180.0)
      hMean = (h1 + h2) / 2.0;
    else if (h1 + h2 < 360.0)
      hMean = (h1 + h2 + 360.0) / 2.0;
    else
      hMean = (h1 + h2 - 360.0) / 2.0;
  }
  const double t = 1.0 - 0.17 * std::cos((hMean - 30.0) * rad) + 0.24 * std::cos(2.0 * hMean * rad) +
                   0.32 * std::cos((3.0 * hMean + 6.0) * rad) - 0.20 * std::cos((4.0 * hMean - 63.0) * rad);
  const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
  const double cMeanP7 = std::pow(cMean, 7.0);
  const double rc = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + pow25_7));
  const double l50 = (lMean - 50.0) * (lMean - 50.0);
  const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
  const double sc = 1.0 + 0.045 * cMean, sh = 1.0 + 0.015 * cMean * t;
  const double rt = -std::sin(2.0 * dTheta * rad) * rc;
  const double tl = dL / sl, tc = dC / sc, th = dH / sh;
  return float(std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th));
}

}  // namespace mag_scale_detail

String MagScaleTypeName(MagScaleType type) {
  switch (type) {
    case MagScaleType::Decibel: return String("Decibel");
    case MagScaleType::Db90PlusInf: return String("90 dB + Inf.");
    case MagScaleType::Db120PlusInf: return String("120 dB + Inf.");
    case MagScaleType::Linear: return String("Linear");
  }
  return String();
}

MagScale::MagScale(String name) : MagScale(std::move(name), nullptr, nullptr) {}

// Supplied parameters are used only as a pair; if either is null the scale makes both itself,
// showing -120 to 0 within -400 to 100.
MagScale::MagScale(String name, Controller::FloatParam* low, Controller::FloatParam* high)
    : Object(std::move(name)), colorRed(256), colorGreen(256), colorBlue(256) {
  if (low && high) {
    highParam = high;
    lowParam = low;
  } else {
    ownHigh_ = std::make_shared<Controller::FloatParamMemory>(String(), 0.0f, value_range<float>(-400.0f, 100.0f));
    ownLow_ = std::make_shared<Controller::FloatParamMemory>(String(), -120.0f, value_range<float>(-400.0f, 100.0f));
    highParam = ownHigh_.get();
    lowParam = ownLow_.get();
  }
  setScaleType(MagScaleType::Decibel);
  // Catches writes made straight to a parameter. The coefficients are refreshed first, so that
  // listeners already see the new mapping.
  highConnection_ = highParam->valueChanged.connect(this, [this](const float&) {
    recompute();
    changed();
  });
  lowConnection_ = lowParam->valueChanged.connect(this, [this](const float&) {
    recompute();
    changed();
  });
  buildColorTable();
}

// Supplied parameters are not owned and may live on, so their signals must stop calling into this
// object.
MagScale::~MagScale() {
  highConnection_.disconnect();
  lowConnection_.disconnect();
}

// The row position of the low end: 99.4999 for a length of 100.
double MagScale::bottomEdge() const { return double(length - 1) + 0.4999; }

value_range<float> MagScale::getRange() const { return value_range<float>(lowParam->get(), highParam->get()); }

value_range<float> MagScale::getLimits() const {
  return value_range<float>(lowParam->getRange().min, highParam->getRange().max);
}

checked_value<value_range<float>> MagScale::getDefaultRange() const {
  return value_range<float>(lowParam->getDefault(), highParam->getDefault());
}

value_range<int> MagScale::getPixelRange() const { return value_range<int>(0, length - 1); }

// Lengths of zero or less are ignored. The coefficients depend on the length, so they are renewed,
// but changed is not emitted: the caller has to lay out again itself.
void MagScale::setLength(int pixels) {
  if (pixels <= 0) return;
  length = pixels;
  recompute();
}

// Finds the line row = slope * ln(gain + gainOffset) + intercept that puts the low gain on the
// bottom edge and the high gain on the top edge. An empty range leaves the previous coefficients
// in place.
void MagScale::recompute() {
  const value_range<float> r = getRange();
  if (r.max < r.min) return;
  // On the other types a low end of -150 dB or less counts as zero gain, so that the bottom edge
  // stands for minus infinity.
  lowGain = (scaleType != MagScaleType::Decibel && r.min <= -150.0f) ? 0.0f : GainOfDbSingle(r.min);
  highGain = GainOfDbSingle(r.max);
  const double e = bottomEdge();
  const double t = double(lowGain) + gainOffset;
  const double ratio = t != 0.0 ? (double(highGain) + gainOffset) / t : HUGE_VAL;
  const double u = GuardedLog(ratio);
  // Equal gains at both ends make u zero; the division is then replaced by an infinite slope.
  slope = u != 0.0 ? (kTopEdge - e) / u : -HUGE_VAL;
  intercept = e - GuardedLog(t) * slope;
  inverseSlope = 1.0 / slope;
}

// Unknown types and the current type are ignored. In each branch that uses it, gainOffset is set
// before setRange, because setRange recomputes and notifies with it.
void MagScale::setScaleType(MagScaleType type) {
  if (static_cast<uint32_t>(type) > 3u || type == scaleType) return;
  scaleType = type;
  const float high = highParam->get();
  switch (type) {
    case MagScaleType::Decibel:
      gainOffset = 0.0;
      // A low end left at -400 by a "+ Inf." type is too deep for a linear dB axis. It returns to
      // -120, and the high end is raised to at least -50, which leaves 70 dB or more.
      if (lowParam->get() < -200.0f) setRange(value_range<float>(-120.0f, std::max(-50.0f, high)), false, true);
      break;
    case MagScaleType::Db90PlusInf:
    case MagScaleType::Db120PlusInf:
      gainOffset = type == MagScaleType::Db90PlusInf ? kOffset90 : kOffset120;
      setRange(value_range<float>(-400.0f, high), false, true);
      break;
    case MagScaleType::Linear: setRange(value_range<float>(-1.0f, high), false, true); break;
  }
  // setRange may have been skipped or have returned early, yet the type and offset are new, so the
  // mapping is renewed and announced in any case.
  recompute();
  changed();
}

// Applies to the scale's own parameters; a supplied pair keeps the limits its owner gave it.
// setDefaults follows the same rule.
void MagScale::setParamRange(value_range<float> limits) {
  if (!ownLow_) return;
  ownLow_->setRange(limits);
  ownHigh_->setRange(limits);
}

void MagScale::setDefaults(value_range<float> defaults) {
  if (!ownLow_) return;
  ownLow_->setDefault(defaults.min);
  ownHigh_->setDefault(defaults.max);
}

void MagScale::setRange(value_range<float> range, bool force, bool notify) {
  if (!force && scale_math::SameRange(range, getRange())) return;
  // A span under 1 dB is refused even when forced. An empty range passes, as the way to show
  // nothing.
  if (range.min <= range.max && range.max - range.min < 1.0f) return;
  // Two writes make one change. With both connections blocked, this scale does not recompute or
  // notify with one end new and the other old. A connection that was already blocked stays so
  // afterwards.
  const bool highWasBlocked = highConnection_.blocked(), lowWasBlocked = lowConnection_.blocked();
  highConnection_.block();
  lowConnection_.block();
  if (range.min <= range.max) {
    highParam->setInOneGesture(range.max);
    lowParam->setInOneGesture(range.min);
  } else {
    // Any empty range is stored in one form, low 1 and high 0, which getRange returns as min above
    // max.
    lowParam->setInOneGesture(1.0f);
    highParam->setInOneGesture(0.0f);
  }
  if (!highWasBlocked) highConnection_.unblock();
  if (!lowWasBlocked) lowConnection_.unblock();
  recompute();
  if (notify) changed();
}

void MagScale::zoomOutFull() {
  setRange(value_range<float>(lowParam->getDefault(), highParam->getDefault()), false, true);
}

// Reads the new ends at the edges shifted by delta rows, so the pan is right on logarithmic types
// too. At 0.5 dB a row, a delta of 10 turns -100 to -40 into -95 to -35. Nothing happens when the
// whole of the limits is already in view.
void MagScale::panByPixels(bool force, bool notify, float delta) {
  const value_range<float> limits = getLimits();
  if (panLocked || scale_math::SameRange(getRange(), limits)) return;
  const double e = bottomEdge();
  double low = getValueAtPixel(false, e - delta), high = getValueAtPixel(false, kTopEdge - delta);
  const double span = e - kTopEdge;
  // When one end meets a limit it is pinned there, and the other is read a full height of rows
  // away. Clamping alone would squeeze the range and so change the zoom.
  if (low <= limits.min) {
    low = limits.min;
    high = getValueAtPixel(false, getPixelForValue(false, limits.min) - span);
  } else if (high >= limits.max) {
    high = limits.max;
    low = getValueAtPixel(false, getPixelForValue(false, limits.max) + span);
  }
  low = scale_math::Clamp(low, limits.min, limits.max);
  high = scale_math::Clamp(high, limits.min, limits.max);
  setRange(value_range<float>(float(low), float(high)), force, notify);
}

double MagScale::getValueAtPixel(bool clamp, double pixel) const { return getMagAtPixel(clamp, pixel); }

double MagScale::getPixelForValue(bool clamp, double value) const {
  const double p = getPixelForMag(clamp, value);
  // Turns -0 into 0, since the two compare equal.
  return p == 0.0 ? 0.0 : p;
}

// This and getGainAtPixel call each other for different types: here the "+ Inf." types ask for the
// gain, there Decibel asks for the dB value, so the calls do not loop.
double MagScale::getMagAtPixel(bool clamp, double pixel) const {
  const value_range<float> r = getRange();
  switch (scaleType) {
    case MagScaleType::Db90PlusInf:
    case MagScaleType::Db120PlusInf: return DbOfGain(getGainAtPixel(clamp, pixel));
    default: break;
  }
  const double e = bottomEdge();
  const double lo = r.min, hi = r.max;
  // Linear between the edges: with a length of 100 and -120 to 0, row 49.5 gives -60. Linear
  // scales ignore clamp, here and in getPixelForMag.
  const double v = lo + (hi - lo) * (pixel - e) / (kTopEdge - e);
  if (clamp && scaleType == MagScaleType::Decibel) return scale_math::Clamp(v, lo, hi);
  return v;
}

double MagScale::getPixelForMag(bool clamp, double dB) const {
  switch (scaleType) {
    case MagScaleType::Db90PlusInf:
    case MagScaleType::Db120PlusInf: return getPixelForGain(clamp, GainOfDb(dB));
    default: break;
  }
  const value_range<float> r = getRange();
  const double e = bottomEdge();
  const double lo = r.min, hi = r.max;
  // Equal ends would divide by zero, so each value is put on the bottom edge. Clamping goes to the
  // row centres, not the edges: the high end at -0.4999 becomes 0.
  const double p = lo == hi ? e : e + (kTopEdge - e) * (dB - lo) / (hi - lo);
  if (clamp && scaleType == MagScaleType::Decibel) return scale_math::Clamp(p, 0.0, double(length - 1));
  return p;
}

double MagScale::getGainAtPixel(bool clamp, double pixel) const {
  switch (scaleType) {
    case MagScaleType::Decibel: return GainOfDb(getMagAtPixel(clamp, pixel));
    case MagScaleType::Linear: return 0.0;
    default: break;
  }
  // The inverse of the line made in recompute. Unclamped rows below zero gain give a small
  // negative result, which DbOfGain reports as -400.
  const double g = std::exp((pixel - intercept) * inverseSlope) - gainOffset;
  return clamp ? scale_math::Clamp(g, lowGain, highGain) : g;
}

double MagScale::getPixelForGain(bool clamp, double gain) const {
  switch (scaleType) {
    case MagScaleType::Decibel: return getPixelForMag(clamp, DbOfGain(gain));
    case MagScaleType::Linear: return 0.0;
    default: break;
  }
  // On a range that reaches zero gain, a gain of 0 lands on the bottom edge, because intercept was
  // chosen from the same logarithm.
  const double p = slope * GuardedLog(gain + gainOffset) + intercept;
  return clamp ? scale_math::Clamp(p, 0.0, double(length - 1)) : p;
}

void MagScale::setColorMap(unsigned index) {
  if (index > 7 || index == colorMap) return;
  colorMap = index;
  buildColorTable();
  colorMapChanged();
}

namespace {

struct ColorTable {
  std::vector<float> red = std::vector<float>(256), green = std::vector<float>(256), blue = std::vector<float>(256);
};

// The table of a colour map, spaced evenly in perceived colour difference.
ColorTable BuildColorTable(const ColorMapDefinition& map) {
  using mag_scale_detail::Lab;
  ColorTable table;
  std::vector<Rgb> c(256);
  std::vector<Lab> lab(256);
  for (int i = 0; i < 256; ++i) {
    // Samples the map evenly, entry 0 at -120 and entry 255 at 0.
    c[i] = ColorAt(map.points, i * 120.0 / 255.0 - 120.0);
    lab[i] = mag_scale_detail::LabOfColor(c[i].r, c[i].g, c[i].b);
  }
  std::vector<double> d(256, 0.0);
  // d is the running total of perceived difference up to each entry. Differences are taken over
  // five distances, so that one abrupt step does not dominate, and each is divided by the entries
  // really spanned: near the start, i = 1 and h = 4 span 0 to 5.
  for (int i = 1; i < 256; ++i) {
    double step = 0.0;
    for (int h : {1, 2, 4, 8, 16}) {
      const int l = std::max(i - h, 0), o = std::min(i + h, 255);
      const float de = mag_scale_detail::DeltaE2000(lab[l], lab[o]);
      const float dr = c[o].r - c[l].r, dg = c[o].g - c[l].g, db = c[o].b - c[l].b;
      const float rgb = std::sqrt(dr * dr + dg * dg + db * db);
      step += (de + 0.3f * rgb) * 2.0 / (o - l);
    }
    d[i] = d[i - 1] + step;
  }
  const double total = d[255];
  // Targets do not fall as i grows, so j moves only forwards, and it stops at 254 to keep j + 1
  // within the table.
  int j = 0;
  for (int i = 0; i < 256; ++i) {
    // The exponent leans the targets towards the lower entries: halfway along, 0.5 becomes about
    // 0.47 of the total. With a blend of 0 the target is d[i] itself, which gives back the sampled
    // colour.
    const double target = d[i] + (total * std::pow(i / 255.0, 1.1) - d[i]) * map.blend;
    while (j + 1 <= 254 && target > d[j + 1]) ++j;
    const double gap = d[j + 1] - d[j];
    const double t = gap != 0.0 ? (target - d[j]) / gap : 0.0;
    table.red[i] = float(c[j].r + (double(c[j + 1].r) - c[j].r) * t);
    table.green[i] = float(c[j].g + (double(c[j + 1].g) - c[j].g) * t);
    table.blue[i] = float(c[j].b + (double(c[j + 1].b) - c[j].b) * t);
  }
  return table;
}

// Each map's table is built once and shared by every scale.
const ColorTable& ColorTableOf(uint32_t index) {
  static std::mutex mutex;
  static std::map<uint32_t, ColorTable> tables;
  // Scales on several threads may ask at once. The reference stays valid after the lock is
  // released, because a std::map does not move its elements and none is erased here.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = tables.find(index);
  if (it == tables.end()) it = tables.emplace(index, BuildColorTable(ColorMaps()[index])).first;
  return it->second;
}

}  // namespace

void MagScale::buildColorTable() {
  const ColorTable& table = ColorTableOf(colorMap);
  colorRed = table.red;
  colorGreen = table.green;
  colorBlue = table.blue;
}

// Colours spread over the visible range, not over fixed dB values: on a Decibel range of -60 to 0,
// -30 gives q = -60 and x = 127.5, midway between entries 127 and 128.
uint32_t MagScale::getColorForValue(float dB) const {
  double q;
  const value_range<float> r = getRange();
  switch (scaleType) {
    case MagScaleType::Decibel:
      q = r.min == r.max ? -120.0 : (double(dB) - r.min) / (double(r.max) - r.min) * 120.0 - 120.0;
      break;
    case MagScaleType::Db90PlusInf:
    case MagScaleType::Db120PlusInf: {
      // The "+ Inf." types take the colour from the row, so the strip changes evenly along the
      // axis.
      const float p = float(getPixelForGain(false, GainOfDb(dB)));
      const float e = float(bottomEdge());
      q = (p - e) / (-0.4999f - e) * 120.0f - 120.0f;
      break;
    }
    default: return 0;
  }
  double x = (q + 120.0) / 120.0 * 255.0;
  // Stopping at 254.99 keeps k + 1 at 255 or less. NaN, which a degenerate mapping can give, takes
  // the first entry.
  x = std::isnan(x) ? 0.0 : scale_math::Clamp(x, 0.0, 254.99);
  const int k = int(x);
  const double f = x - k;
  const auto component = [&](const std::vector<float>& t) {
    return uint32_t(RoundComponent(t[k] + (double(t[k + 1]) - t[k]) * f));
  };
  return 0xFF000000u | component(colorRed) << 16 | (component(colorGreen) & 0xFF) << 8 | (component(colorBlue) & 0xFF);
}

MagScaleInt::MagScaleInt(String name) : MagScale(std::move(name)) {}
MagScaleInt::~MagScaleInt() = default;

// Puts the high end on row 0 and the low end on row length - 1, whatever the scale type. With a
// length of 101 and -100 to 0, row 25 is exactly -25. A length of 1 has no distance to divide by
// and gives the low end.
double MagScaleInt::getMagAtPixel(bool clamp, double pixel) const {
  const value_range<float> r = getRange();
  const double n1 = length - 1, lo = r.min, hi = r.max;
  const double v = n1 == 0.0 ? lo : lo + (hi - lo) * (pixel - n1) / (0.0 - n1);
  return clamp ? scale_math::Clamp(v, lo, hi) : v;
}

double MagScaleInt::getPixelForMag(bool clamp, double dB) const {
  const value_range<float> r = getRange();
  const double n1 = length - 1, lo = r.min, hi = r.max;
  // The inverse, with the last row for a range whose ends are equal.
  const double p = lo == hi ? n1 : n1 - n1 * (dB - lo) / (hi - lo);
  return clamp ? scale_math::Clamp(p, 0.0, n1) : p;
}

}  // namespace UI

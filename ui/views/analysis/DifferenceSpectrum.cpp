/*
 * Shades the area below a spectrum curve, column by column, by how far one meter's values exceed
 * another's. Results enter through onResults, which passes those of the two compared meters to
 * storeResult and the rest to the base class. storeResult holds a result until one with the same
 * sequence number follows, so both compared arrays describe one frame. On each paint
 * drawDifference walks the bins along the pixel map, turns ratios into opacities, limits their
 * rise against fillHistory and smooths them across columns before filling.
 */
#include "ui/views/analysis/DifferenceSpectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

namespace {

const char* const kFillColorProperty = "Difference Fill Color";

// Rows of columns that the scan does not reach: never filled.
constexpr int32_t kUnreached = std::numeric_limits<int32_t>::min();

// Amplitude to dB: 8.685889 is 20 / ln 10, so 0.5 gives about -6.02. Zero, negative and tiny
// values end at -400, which is also what 1e-20 converts to, so the floor joins the curve without a
// step and log never sees 0.
float decibels(float v) { return v < 1e-20f ? -400.0f : 8.685889f * std::log(v); }

// The channel-0 values a result holds: its value count (or, without one,
// the bins of its FFT size), never more than its array.
size_t resultValueCount(const SpectrumUI::Result& r) {
  // Without a value count, an FFT size of 2048 gives 1025 values, from DC up to and including
  // Nyquist.
  const size_t wanted = r.bins != 0 ? r.bins : size_t(r.fftSize / 2 + 1);
  return std::min(wanted, r.mid.size());
}

void copyValues(const SpectrumUI::Result& r, std::vector<float>& into) {
  into.assign(r.mid.begin(), r.mid.begin() + static_cast<std::ptrdiff_t>(resultValueCount(r)));
}

}  // namespace

// Before C++17 a static constexpr member needs this definition outside the class as soon as its
// address or a reference to it is used.
constexpr DifferenceSpectrum::DifferenceRange DifferenceSpectrum::differenceRange;

DifferenceSpectrum::DifferenceSpectrum(Frame* frame, Window* parent, const String& name, float sampleRate,
                                       Meter* first, Meter* second, Meter* third, FreqScale* freqScale,
                                       MagScale* magScale)
    : SpectrumUI(frame, parent, name, sampleRate, first, freqScale, magScale),
      referenceMeter(second),
      comparedMeter(third),
      referenceToken(new Token()),
      comparedToken(new Token()) {
  // The styled property is the source of the colour and fillColor its cached copy for drawing. An
  // unset property reads as 0, which is black. The top byte of fillColor has no effect, since each
  // use masks it off and supplies its own alpha.
  const String fill(kFillColorProperty);
  addStyledProperty<unsigned int>(fill, Util::PropertyTypeName::Color(), fillColor);
  getPropertyChangedSignal(fill).connect(this, [this, fill]() {
    fillColor = getProperty<unsigned int>(fill).value_or(0u);
    invalidate();
  });

  // The view keeps plain pointers to the compared meters: forget each one
  // when it goes.
  if (referenceMeter) referenceMeter->GetDestructionSignal().connect(this, [this]() { referenceMeter = nullptr; });
  if (comparedMeter) comparedMeter->GetDestructionSignal().connect(this, [this]() { comparedMeter = nullptr; });

  *referenceToken = Token(referenceMeter, ChannelMid);
  *comparedToken = Token(comparedMeter, ChannelMid);
  // Both compared meters report to this same view, so onResults has to tell their results apart by
  // delegate name.
  if (referenceMeter) setDelegate(referenceMeter->GetDelegate());
  if (comparedMeter) setDelegate(comparedMeter->GetDelegate());
}

DifferenceSpectrum::~DifferenceSpectrum() = default;

// ---- Window ----------------------------------------------------------------

void DifferenceSpectrum::onShow() {
  // The base class knows only the first meter, so the compared pair is enabled here. Either may be
  // null, or have become null when its meter was destroyed.
  if (referenceMeter) referenceMeter->enable();
  if (comparedMeter) comparedMeter->enable();
  SpectrumUI::onShow();
}

void DifferenceSpectrum::layoutChildren() {
  // One entry per column, whatever the value count.
  const int width = getWidth();
  // Only added columns get the fill value; existing ones keep their history. Starting at 255 in
  // each byte means nothing can count as a rise, so a new column shows its computed opacity in its
  // first frame instead of climbing to it.
  fillHistory.resize(width > 0 ? size_t(width) : 0, 0xFFFFFFFFu);
  SpectrumUI::layoutChildren();
}

void DifferenceSpectrum::draw(DrawContext& dc) {
  Window::draw(dc);
  if (!metersEnabled) return;
  if (meter) updatePeakHoldTime();
  const uint32_t elapsedMs = takeElapsedMs();
  if (binPixelMap.empty()) return;
  // Type 0 is the curve with the difference fill. The other types draw bands, without any fill.
  if (spectrumType != 0) {
    drawBands(dc, spectrumType != 1, elapsedMs);
    return;
  }
  drawDifference(dc, elapsedMs);
}

// ---- Results ---------------------------------------------------------------

void DifferenceSpectrum::onResults(const std::vector<Result*>& results, checked_value<unsigned int> index) {
  if (results.empty()) return;
  // Only the newest result of a batch is used; older ones are dropped.
  const Result* newest = results.back();
  const DSP::Meter::MeterDSPHolder* source = newest ? newest->source : nullptr;
  if (source) {
    const String& name = source->GetName();
    Delegate* reference = referenceMeter ? referenceMeter->GetDelegate() : nullptr;
    Delegate* compared = comparedMeter ? comparedMeter->GetDelegate() : nullptr;
    // The match is by name and the reference is tested first, so the meters need distinct names. A
    // null result, one without a source and one with an unknown name all fall through to the base
    // class.
    if (reference && name == reference->GetName()) {
      storeResult(*newest, Side::Reference);
      return;
    }
    if (compared && name == compared->GetName()) {
      storeResult(*newest, Side::Compared);
      return;
    }
  }
  SpectrumUI::onResults(results, index);
}

// Joins the two sides by sequence number, whichever comes first. For example, reference frame 7
// goes to pendingMagnitudes; when compared frame 7 arrives, it is copied to comparedMagnitudes and
// the pending values to referenceMagnitudes. A result with another number replaces the pending
// one, so a frame whose partner is late is given up and the last complete pair stays on display.
void DifferenceSpectrum::storeResult(const Result& r, Side side) {
  const uint32_t frameNumber = r.sequence;
  std::vector<float>& own = side == Side::Reference ? referenceMagnitudes : comparedMagnitudes;
  std::vector<float>& partner = side == Side::Reference ? comparedMagnitudes : referenceMagnitudes;
  (side == Side::Reference ? referenceFrame : comparedFrame) = frameNumber;
  if (frameNumber != pendingFrame) {
    copyValues(r, pendingMagnitudes);
    pendingFrame = frameNumber;
    return;
  }
  copyValues(r, own);
  partner.assign(pendingMagnitudes.begin(), pendingMagnitudes.end());
  // A new value count changes how bins map to columns, so the layout is redone, but just on a
  // change and not for each frame.
  if (referenceMagnitudes.size() != referenceSize || comparedMagnitudes.size() != comparedSize) {
    referenceSize = uint32_t(referenceMagnitudes.size());
    comparedSize = uint32_t(comparedMagnitudes.size());
    recomputeLayout(false);
  }
}

// ---- Colours ---------------------------------------------------------------

uint32_t DifferenceSpectrum::fillColorForDifference(float dB) const {
  // Linear in dB and clamped to a byte: 10.5 dB is halfway from 1 to 20, giving 127.5, which
  // rounds to alpha 128. Negative differences clamp to 0.
  const float scaled = (dB - differenceRange.low) / (differenceRange.high - differenceRange.low) * 255.0f;
  const float alpha = std::min(255.0f, std::max(0.0f, std::round(scaled)));
  return uint32_t(alpha) << 24 | (fillColor & 0xFFFFFFu);
}

uint32_t DifferenceSpectrum::fillColorForBin(float, float, uint32_t) const {
  return 0x7D000000u | (fillColor & 0xFFFFFFu);
}

// Goes through the virtual fillColorForBin, so overriding that one changes both colours.
uint32_t DifferenceSpectrum::colorForBin(float a, float b, uint32_t bin) const { return fillColorForBin(a, b, bin); }

// The stored sizes are left alone because the arrays keep their lengths, so the next pair causes
// no new layout.
void DifferenceSpectrum::clearDifference() {
  std::fill(pendingMagnitudes.begin(), pendingMagnitudes.end(), 0.0f);
  std::fill(referenceMagnitudes.begin(), referenceMagnitudes.end(), 0.0f);
  std::fill(comparedMagnitudes.begin(), comparedMagnitudes.end(), 0.0f);
  pendingFrame = referenceFrame = comparedFrame = 0;
  invalidate();
}

// ---- Smoothing -------------------------------------------------------------

uint32_t DifferenceSpectrum::smoothingHalfWidth(uint32_t count) {
  if (count > 9) return 4;
  return count >= 4 ? count / 2 - 1 : 0;
}

// Source and destination must not overlap, since later columns still read source values that
// earlier ones have passed.
void DifferenceSpectrum::smoothChannel(const uint8_t* source, uint8_t* destination, uint32_t count) {
  if (count == 0) return;
  const int h = int(smoothingHalfWidth(count));
  if (h == 0) {
    std::copy(source, source + count, destination);
    return;
  }
  const int length = 2 * h + 1;
  float weights[9];
  // The cosines cover one full period and cancel, so the weights add up to 1 and a flat run keeps
  // its level. For length 3 they are 1/6, 2/3 and 1/6.
  for (int k = 0; k < length; ++k)
    weights[k] = float((1.0 - std::cos((2.0 * k + 1.0) * M_PI / length)) / length);
  const int n = int(count);
  // Mirrored about the first column (not repeated) and about the edge after
  // the last one (repeated).
  auto at = [source, n](int i) -> float {
    // Index -1 reads column 1, while index n reads column n - 1.
    if (i < 0) return source[-i];
    if (i >= n) return source[2 * n - 1 - i];
    return source[i];
  };
  for (int j = 0; j < n; ++j) {
    float sum = 0.0f;
    if (j >= h && j + h < n) {
      const uint8_t* x = source + (j - h);
      for (int k = 0; k < length; ++k) sum += weights[k] * float(x[k]);
    } else {
      for (int k = 0; k < length; ++k) sum += weights[k] * at(j - h + k);
    }
    // Rounding in the weights could lift a sum just past 255, which does not fit the byte.
    destination[j] = uint8_t(std::min(255.0f, std::round(sum)));
  }
}

// ---- Difference drawing ----------------------------------------------------

void DifferenceSpectrum::drawDifference(DrawContext& dc, uint32_t elapsedMs) {
  const std::vector<int32_t>& M = binPixelMap;
  const std::vector<uint32_t>& C = pixelBinCount;
  const std::vector<float>& S = magnitudes;
  const std::vector<float>& A = referenceMagnitudes;
  const std::vector<float>& T = comparedMagnitudes;
  if (M.empty() || C.empty() || A.empty() || T.empty()) return;
  const int W = getWidth(), H = getHeight();
  if (W <= 0 || H <= 0) return;

  // Arrays shorter than the value count end the walk at their end.
  const size_t N = std::min({size_t(valueCount), M.size(), S.size(), A.size(), T.size()});
  const uint32_t unfilled = fillColor & 0xFFFFFFu;
  std::vector<int32_t> rowOf(size_t(W), kUnreached);
  std::vector<uint32_t> colourOf(size_t(W), unfilled);

  // Screen row of a linear magnitude, not rounded, so that the interpolation below keeps its
  // fractions.
  auto rowFor = [this](float v) { return getExactPixelForMag(decibels(v), true); };
  float px = 0.0f, py = float(H), pa = 0.0f, pb = 0.0f;
  // Keeps the previous pair between calls, so it must be called once per step, from left to right.
  // Where the compared value falls, the previous pair's ratio is used: after (0.1, 0.4), the pair
  // (0.1, 0.2) yields 12 dB and not 6. A zero reference counts as no difference, which avoids
  // dividing by zero.
  auto differenceOf = [&pa, &pb](float a, float b) {
    float d;
    if (pb > b && pa != 0.0f) d = decibels(pb / pa);
    else if (a == 0.0f) d = 0.0f;
    else d = decibels(b / a);
    pa = a;
    pb = b;
    return d;
  };

  bool placed = false, dense = false, sawVisible = false;
  uint32_t lastColour = unfilled;
  size_t k = 0;
  int32_t column = -1;
  // Sparse part, with at most one bin per column: rows between two bins are interpolated, and the
  // whole stretch takes the colour of its right-hand bin. The walk stops at the first column that
  // holds several bins, or at a bin just past the right edge.
  for (; k < N; ++k) {
    column = M[k];
    if (column == -1 || column >= W + kColumnSlack) continue;
    sawVisible = true;
    if (column >= W || C[size_t(column)] > 1) {
      dense = true;
      break;
    }
    const float x = float(column), y = rowFor(S[k]);
    lastColour = fillColorForDifference(differenceOf(A[k], T[k]));
    for (int j = int(px); j <= column; ++j) {
      // Two bins on one column would divide by zero, so the previous row is used.
      const float yj = x == px ? py : py + (float(j) - px) / (x - px) * (y - py);
      rowOf[size_t(j)] = int32_t(yj - 1.0f);
      colourOf[size_t(j)] = lastColour;
    }
    px = x;
    py = y;
    placed = true;
  }
  // Nothing of the spectrum lies in the visible range.
  if (!sawVisible && N == std::min(size_t(valueCount), M.size())) return;

  if (dense) {
    // Dense part: k is the first bin of this column, and each column takes the next n bins and
    // keeps the maximum of each array. A pass writes the position of the pass before it, so the
    // last one is left for after the loop.
    for (int c = column; c < W; ++c) {
      const size_t n = C[size_t(c)];
      if (n == 0 || k + n > N) break;
      float sMax = S[k], aMax = A[k], tMax = T[k];
      for (size_t i = k + 1; i < k + n; ++i) {
        sMax = std::max(sMax, S[i]);
        aMax = std::max(aMax, A[i]);
        tMax = std::max(tMax, T[i]);
      }
      k += n;
      lastColour = fillColorForDifference(differenceOf(aMax, tMax));
      rowOf[size_t(px)] = int32_t(py);
      colourOf[size_t(px)] = lastColour;
      px = float(c);
      py = rowFor(sMax);
      placed = true;
    }
  }

  // Drawn before the fill, so the translucent lines lie over the curve.
  SpectrumUI::drawSpectrum(dc, elapsedMs, magnitudes, valueCount, false, false, OptionalColor(), OptionalColor());

  // Completes the last position. If nothing was placed, px is 0 and py is the view height, a row
  // that the final loop skips.
  rowOf[size_t(px)] = int32_t(py);
  if (placed) colourOf[size_t(px)] = lastColour;

  // Each byte rises by at most 16 per drawn frame and falls at once.
  const size_t columns = size_t(W);
  const size_t limited = std::min(columns, fillHistory.size());
  std::vector<uint8_t> planes(columns * 8);
  uint8_t* split[4] = {planes.data(), planes.data() + columns, planes.data() + 2 * columns,
                       planes.data() + 3 * columns};
  uint8_t* smooth[4] = {planes.data() + 4 * columns, planes.data() + 5 * columns, planes.data() + 6 * columns,
                        planes.data() + 7 * columns};
  static const int kShifts[4] = {16, 8, 0, 24};
  // The history keeps the limited values from before smoothing; storing smoothed ones would blur
  // them again in each frame. A column going from alpha 0 to 255 needs sixteen drawn frames. The
  // test against 239 keeps the sum within a byte.
  for (size_t j = 0; j < columns; ++j) {
    uint32_t out = 0;
    for (int p = 0; p < 4; ++p) {
      unsigned v = (colourOf[j] >> kShifts[p]) & 0xFF;
      if (j < limited) {
        const unsigned previous = (fillHistory[j] >> kShifts[p]) & 0xFF;
        if (previous < v) v = previous < 239 ? previous + 16 : 255;
      }
      split[p][j] = uint8_t(v);
      out |= uint32_t(v) << kShifts[p];
    }
    if (j < limited) fillHistory[j] = out;
  }
  for (int p = 0; p < 4; ++p) smoothChannel(split[p], smooth[p], uint32_t(columns));

  for (int j = 0; j < W; ++j) {
    const int32_t row = rowOf[size_t(j)];
    // Skips unreached columns, rows above the view and lines with no height. Row -1 is allowed and
    // starts the line at the top pixel.
    if (row < -1 || row + 1 >= H - 1) continue;
    const uint8_t alpha = smooth[3][j];
    if (alpha == 0) continue;
    const uint32_t colour =
        0xFF000000u | uint32_t(smooth[0][j]) << 16 | uint32_t(smooth[1][j]) << 8 | uint32_t(smooth[2][j]);
    // A one-column rectangle: the pixels of a plain vertical line, without
    // a renderer per column at backing scales above 1.
    dc.fillRect(Rect(j, j, row + 1, H - 1), 1, colour, alpha);
  }
}

}  // namespace UI

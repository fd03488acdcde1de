// The two dot modes of the vectorscope: every sample pair lights one cell of
// a float grid of the view's pixel size, which fades row by row 30 times a
// second; clipped samples leave marks that stay until the display is cleared.
#include <algorithm>
#include <cmath>

#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/analysis/Vectorscope.h"

namespace UI {

namespace {

// Audio enters through the two process methods, which fade the phosphor grid and then plot each
// sample pair that frontEnd has prepared; the draw methods read the grid through convertGrid,
// which fills the image. A grid value above 0 is a glowing dot, 0 an empty cell and -1 a clip
// mark. Fading comes before plotting, so a block's own dots start at full brightness. Rows count
// from the top.
const double kPi = 3.14159265358979323846;

inline int nearInt(double v) { return static_cast<int>(v >= 0.0 ? v + 0.5 : v - 0.5); }

inline uint32_t premultiplied(uint32_t color, int alpha) {
  if (alpha <= 0) return 0;
  // The formula below would turn a byte of 0xFF into 65153 / 256 = 254 at alpha 255, so full
  // opacity returns early.
  if (alpha >= 255) return color | 0xFF000000u;
  const uint32_t a = static_cast<uint32_t>(alpha);
  const uint32_t r = (((color >> 16) & 0xFF) * a + 128) / 256;
  const uint32_t g = (((color >> 8) & 0xFF) * a + 128) / 256;
  const uint32_t b = ((color & 0xFF) * a + 128) / 256;
  return a << 24 | r << 16 | g << 8 | b;
}

}  // namespace

// Edits both samples in place and returns whether either was beyond full scale, which has to be
// tested before the clamp. NaN and infinity become 0 first and so never count as clipped.
// samplePeak carries over from pair to pair, so calls must follow the order of the audio.
bool Vectorscope::frontEnd(float& left, float& right) {
  if (!std::isfinite(left)) left = 0.0f;
  if (!std::isfinite(right)) right = 0.0f;
  const bool clipped = std::fabs(left) > 1.0f || std::fabs(right) > 1.0f;
  left = std::clamp(left, -1.0f, 1.0f);
  right = std::clamp(right, -1.0f, 1.0f);
  samplePeak = std::max({std::fabs(left), std::fabs(right), samplePeak * samplePeakDecay});
  if (samplePeak < 1e-5f) samplePeak = 0.0f;
  // The peak already includes this pair, so the gain cannot lift it past 1: with a peak of 0.5, a
  // sample of 0.5 becomes about 0.99998.
  if (!clipped && autoNormalizeOn()) {
    const float g = 1.0f / (samplePeak + 1e-5f);
    left *= g;
    right *= g;
    if (std::fabs(left) < 1e-20f) left = 0.0f;
    if (std::fabs(right) < 1e-20f) right = 0.0f;
  }
  return clipped;
}

// Each block fades only the next fadeRowsPerBlock rows, going on where the last one stopped. The
// factor is kept until the block size changes or fadeDirty is set, so a change of slowFade, height
// or scale needs that flag to reach it.
void Vectorscope::fadeGrid(unsigned frames, bool slowFade, int height) {
  const int rows = static_cast<int>(phosphor.getNumChannels());
  if (static_cast<int>(frames) != fadeBlockFrames || fadeDirty) {
    AudioDelegate* d = firstDelegate();
    const uint64_t fs = d ? d->GetHolder()->GetSampleRate() : 0;
    // Without a rate the parameters stay as they are until one is known.
    if (fs > 0) {
      // Rounded up so that small blocks still fade a row: 200 rows, 512 frames and 48000 Hz give
      // 3072000 / 48000 = 64 rows.
      const uint64_t swept = static_cast<uint64_t>(rows) * 30u * frames;
      fadeRowsPerBlock = static_cast<int>((swept + fs - 1) / fs);
      const double seconds = slowFade ? 2.0 : 0.1;
      const double s = image ? image->getScaleFactor() : 1.0;
      // tau is the number of visits a row gets within the fade time, counted with the rounded row
      // number so that rounding does not change the speed. In the same example with height 200 and
      // scale 1, 2 seconds give 60 visits and a factor of about 0.983.
      const double tau = static_cast<double>(fs * static_cast<uint64_t>(fadeRowsPerBlock)) /
                         (static_cast<double>(static_cast<int64_t>(frames) * height) * s) * seconds;
      fadeFactor = static_cast<float>(std::exp(-1.0 / tau));
      fadeBlockFrames = static_cast<int>(frames);
      fadeDirty = false;
    }
  }
  const unsigned columns = phosphor.getNumFrames();
  // A slow fade rests at 0.001, so a cell once lit stays above 0 and convertGrid still treats it
  // as a dot.
  const float floor = slowFade ? 0.001f : 0.0f;
  for (int i = 0; i < fadeRowsPerBlock; ++i) {
    // A grid remade smaller at a new backing scale, before the next layout
    // resets the cursor, goes on fading from its first row.
    if (fadeCursor < 0 || fadeCursor >= rows) fadeCursor = 0;
    float* row = phosphor.channel(static_cast<unsigned>(fadeCursor));
    for (unsigned x = 0; x < columns; ++x) {
      float& v = row[x];
      // Skips empty cells and clip marks; plot would no longer recognise a scaled -1.
      if (v <= 0.0f) continue;
      v *= fadeFactor;
      if (v < 0.001f) v = floor;
    }
    if (++fadeCursor >= rows) fadeCursor = 0;
  }
}

// Does not check its indices, so callers bound both first. A dot never replaces a clip mark.
void Vectorscope::plot(int row, int column, bool clipped) {
  float& cell = phosphor.channel(static_cast<unsigned>(row))[column];
  if (clipped)
    cell = -1.0f;
  else if (cell != -1.0f)
    cell = 1.0f;
}

void Vectorscope::processPolarSample(unsigned frames, const float* const* channels, unsigned channelCount) {
  const int rows = static_cast<int>(phosphor.getNumChannels());
  const int columns = static_cast<int>(phosphor.getNumFrames());
  if (rows == 0 || columns == 0 || channelCount == 0) return;
  const bool slowFade = config.autoNormalizeParam && config.autoNormalizeParam->get();
  fadeGrid(frames, slowFade, plotSize);
  const double s = image ? image->getScaleFactor() : 1.0;
  const double c = (plotSize >> 1) * s;
  const double rLimit = ((plotSize >> 1) + 1) * s - 1.0;
  const int bottom = static_cast<int>(plotSize * s) - 1;
  const float* leftIn = channels[0];
  const float* rightIn = channelCount > 1 ? channels[1] : channels[0];
  for (unsigned i = 0; i < frames; ++i) {
    float left = leftIn[i], right = rightIn[i];
    const bool clipped = frontEnd(left, right);
    const double D = static_cast<double>(right) - left;
    const double S = static_cast<double>(left) + right;
    double theta = std::atan2(D, S);
    // Turns the lower half of the circle into the upper one: left = right = -0.5 gives theta = pi,
    // which becomes 0, straight up as for +0.5.
    if (std::fabs(theta) > kPi / 2) theta -= kPi;
    // |D| + |S| is twice the larger of |left| and |right|, so full scale on either channel reaches
    // half the plot's side.
    double r = plotSize * 0.25 * s * (std::fabs(D) + std::fabs(S));
    if (clipped) r = std::min(r, rLimit);
    int column = static_cast<int>(std::rint(std::sin(theta) * r) + c);
    int row = bottom - static_cast<int>(std::rint(std::cos(theta) * r) + c);
    column = std::clamp(column, 0, columns - 1);
    row = std::clamp(row, 0, rows - 1);
    plot(row, column, clipped);
  }
}

void Vectorscope::processLissajous(unsigned frames, const float* const* channels, unsigned channelCount) {
  const int rows = static_cast<int>(phosphor.getNumChannels());
  const int columns = static_cast<int>(phosphor.getNumFrames());
  if (rows == 0 || columns == 0 || channelCount == 0) return;
  fadeGrid(frames, historyOn(), halfSize);
  const double s = image ? image->getScaleFactor() : 1.0;
  const int h = halfSize;
  const double B = (h - 1) * s * 0.25;
  const double c = (h >> 1) * s;
  const int lim = static_cast<int>((plotSize - 1) * s);
  const double top = (h - 1) * s;
  const float* leftIn = channels[0];
  const float* rightIn = channelCount > 1 ? channels[1] : channels[0];
  for (unsigned i = 0; i < frames; ++i) {
    float left = leftIn[i], right = rightIn[i];
    const bool clipped = frontEnd(left, right);
    // With halfSize 100 and scale 1, B is 24.75 and c is 50: full scale on the left alone gives x
    // = -25 + 50 = 25 and y = 99 - (25 + 50) = 24.
    int x = static_cast<int>(nearInt((static_cast<double>(right) - left) * B) + c);
    const int y = static_cast<int>(top - static_cast<int>(nearInt((static_cast<double>(left) + right) * B) + c));
    x = x <= 0 ? 1 : std::min(x, lim);
    const int row = y <= 0 ? 1 : std::min(y, lim);
    if (row >= rows) return;
    const int column = static_cast<int>(x + c);
    if (column >= columns) return;
    plot(row, column, clipped);
  }
}

// The grid has the view's height and the image the plot's side; no dot is
// plotted below the plot, so a view taller than its plot (a square one)
// converts the rows the image holds.
bool Vectorscope::convertGrid() {
  if (!image) return false;
  const unsigned rows = std::min(phosphor.getNumChannels(), static_cast<unsigned>(image->getHeight()));
  const bool active = isActive();
  // With history on, the faintest dot keeps alpha 255 - 200 = 55; otherwise it can reach 0.
  const double M = historyOn() ? 200.0 : 255.0;
  const unsigned cells = std::min(phosphor.getNumFrames(), static_cast<unsigned>(image->getWidth()));
  for (unsigned r = 0; r < rows; ++r) {
    const float* grid = phosphor.channel(r);
    uint32_t* out = image->row(static_cast<int>(r));
    for (unsigned x = 0; x < cells; ++x) {
      const float v = grid[x];
      if (v > 0.0f) {
        double k = M;
        if (active) {
          // New dots stand out: above 0.98 t stays close to 1, below that it drops to 0.7 of v. At
          // v = 0.5 and M = 255, t is 0.35, k is 166 and alpha 89.
          const double t = v > 0.99f ? v : (v > 0.98f ? v * 0.29 + 0.7 : v * 0.7);
          k = std::rint(M - t * M);
        }
        out[x] = premultiplied(normalColor, 255 - static_cast<int>(k));
      } else if (v < 0.0f) {
        out[x] = clipColor;
      } else {
        out[x] = 0;
      }
    }
  }
  return true;
}

void Vectorscope::drawPolarSampleMode(DrawContext& dc) {
  if (isActive() || historyOn()) {
    if (!convertGrid()) return;
    dc.drawDIBSection(image, Rect(0, plotSize - 1, 0, plotSize - 1), Point(2, 2), true, 255);
  }
  drawPolarFrame(dc);
  Window::draw(dc);
}

void Vectorscope::drawLissajousMode(DrawContext& dc) {
  if (isActive() || historyOn()) {
    if (!convertGrid()) return;
    dc.drawDIBSection(image, Rect(0, plotSize - 1, 0, halfSize - 1), Point(3, 1), true, 255);
  }
  const Point origin = dc.getOrigin();
  dc.setOrigin(Point(origin.x + 2, origin.y));
  const unsigned char alpha = static_cast<unsigned char>(axisColor >> 24);
  const uint32_t border = borderColor & 0x00FFFFFFu, axis = axisColor & 0x00FFFFFFu;
  const int d = halfSize, e = static_cast<int>(0.5 * d + 1), g = static_cast<int>(1.5 * d);
  // Neighbouring edges end on different pixels, as translucent lines would blend a shared one
  // twice.
  dc.drawLine(Point(d - 1, 2), Point(e + 1, e - 1), border, false, alpha);
  dc.drawLine(Point(e, e), Point(d, d), border, false, alpha);
  dc.drawLine(Point(d + 1, d - 1), Point(g - 1, e + 1), border, false, alpha);
  dc.drawLine(Point(g, e), Point(d, 1), border, false, alpha);
  dc.drawLine(Point(d / 4 + d / 2 + 2, 3 * d / 4), Point(d / 2 + 3 * d / 4, d / 4 + 2), axis, false, alpha);
  dc.drawLine(Point(d / 2 + 3 * d / 4, 3 * d / 4), Point(d / 4 + d / 2 + 2, d / 4 + 2), axis, false, alpha);
  dc.setOrigin(origin);
  Window::draw(dc);
}

}  // namespace UI

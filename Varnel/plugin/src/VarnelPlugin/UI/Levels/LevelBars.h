#pragma once

#include <memory>
#include <vector>

namespace UI {

class DrawContext;
class MemoryDrawContext;

inline namespace Varnel {

// One bar of the level meter. Rows count from the bottom; -1 is no level.
struct LevelBar {
  int x = 0;
  int width = 10;
  int lit = 0;     // the solid part ends here
  int second = 0;  // a translucent part above it ends here (peak over RMS)
  int hold = 0;
  bool clip = false;
};

struct LevelBarLook {
  bool showHold = false;
  bool stripes = false;
  unsigned int stripeColor = 0;
  unsigned int overColor = 0xFFFF0000u;
  // Row of the target from the bottom; no line when unset (-1 draws below the meter).
  bool targetLine = false;
  int targetRow = -1;
};

// The level meter's pre-rendered gradients, one per bar and one of the full
// width, and the drawing of the bars from them: each frame copies image rows
// at four alpha levels and adds stripes, hold marks, clip lamps and the
// target line. The gradient image of a meter h rows high has h - 7 rows and
// sits on the meter's bottom; the clip lamps take rows 0 to 4.
class LevelBarImages {
 public:
  static constexpr int kTopRows = 7;
  static constexpr unsigned int kUnlitLamp = 0xFF2E1E1Eu;

  explicit LevelBarImages(unsigned barCount);
  ~LevelBarImages();

  // column: the gradient from the bottom row up (its length is the image height).
  void render(const std::vector<unsigned int>& column, int barWidth, int fullWidth);
  int imageRows() const { return m_rows; }
  // Index barCount is the full-width image.
  MemoryDrawContext* image(unsigned index) const;

  // kinds 0 to 3 (per bar) or the loudness kinds (bar 0 across fullWidth).
  void draw(DrawContext& dc, int height, const std::vector<LevelBar>& bars, bool loudness, int fullWidth,
            const LevelBarLook& look, unsigned char alpha) const;

 private:
  void blitRows(DrawContext& dc, unsigned image, int x, int from, int to, unsigned char alpha) const;

  std::vector<std::unique_ptr<MemoryDrawContext>> m_images;
  int m_rows = 0;
  int m_widths[2] = {0, 0};
};

}  // namespace Varnel
}  // namespace UI

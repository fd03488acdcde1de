#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;

// A window drawn as a nine-piece border: four fixed corners, and four edges
// and a centre stretched to the window's size. The stretched pieces are kept
// for one size and rebuilt when the size changes to one at least as large as
// the corners. Subclasses place their contents inside the border sizes.
class VarnelFrame : public Window {
 public:
  VarnelFrame(Frame* frame, Window* parent, String name);
  ~VarnelFrame() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  int getTopBorderHeight() const;
  int getBottomBorderHeight() const;
  int getLeftBorderWidth() const;
  int getRightBorderWidth() const;

  // How often the pieces were built (once per size).
  unsigned getPieceBuildCount() const { return m_uPieceBuilds; }
  // The size the pieces were built for; unset before the first build.
  const checked_value<Size>& getPieceSize() const { return m_pieceSize; }

 private:
  std::shared_ptr<DIBits> m_spTopLeft, m_spTopRight, m_spBottomLeft, m_spBottomRight;
  std::shared_ptr<DIBits> m_spTop, m_spBottom, m_spLeft, m_spRight, m_spCenter;
  checked_value<Size> m_pieceSize;
  unsigned m_uPieceBuilds = 0;
};

// The eight colours the metering plug-in's main window hands to its frame;
// index 0 to 7, not range-checked.
unsigned int getFrameColor(unsigned int index);

}  // namespace UI

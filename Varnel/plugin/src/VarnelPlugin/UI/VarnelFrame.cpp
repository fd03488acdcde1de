/*
 * Builds a window's border from nine images and blits them around the contents. The corners are
 * loaded once at construction, while the edges and centre are stretched during layout and kept as
 * members. Drawing only places the pieces it finds against the current width and height, so a
 * layout has to run before edges show. A missing or empty image counts as zero-sized and is
 * skipped, so the window still works without it. The border sizes are read from the stretched
 * pieces, not from their sources.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelFrame.h"

#include "ui/graphics/Blitters.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {

const unsigned int kFrameColors[8] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FFFFu,
                                      0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFFFFFFu};

// Zero for a null or empty image lets the layout and position sums below run without separate
// checks.
int widthOf(const std::shared_ptr<DIBits>& image) { return image && !image->isEmpty() ? image->getWidth() : 0; }
int heightOf(const std::shared_ptr<DIBits>& image) { return image && !image->isEmpty() ? image->getHeight() : 0; }
bool loaded(const std::shared_ptr<DIBits>& image) { return image && !image->isEmpty(); }

// The whole source stretched to w x h; null when either is missing or empty.
std::shared_ptr<DIBits> stretched(const std::shared_ptr<DIBits>& source, int w, int h) {
  if (!loaded(source) || w <= 0 || h <= 0) return nullptr;
  std::shared_ptr<DIBits> piece = DIBits::create(Size(w, h));
  stretchDIBitsToDIBits(source.get(), source->getRect(), piece.get(), piece->getRect(), 0);
  return piece;
}

void drawAt(DrawContext& dc, const std::shared_ptr<DIBits>& image, int x, int y, unsigned char alpha) {
  if (loaded(image)) dc.drawDIBits(image.get(), image->getRect(), Point(x, y), alpha);
}

}  // namespace

unsigned int getFrameColor(unsigned int index) { return kFrameColors[index]; }

VarnelFrame::VarnelFrame(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)),
      m_spTopLeft(loadEmbeddedImage("UI/png/VarnelFrame_TopLeft.png")),
      m_spTopRight(loadEmbeddedImage("UI/png/VarnelFrame_TopRight.png")),
      m_spBottomLeft(loadEmbeddedImage("UI/png/VarnelFrame_BottomLeft.png")),
      m_spBottomRight(loadEmbeddedImage("UI/png/VarnelFrame_BottomRight.png")) {
  // Runs the layout below, so the border sizes exist before a subclass lays
  // anything out.
  setBounds(getRect().left, getRect().top, 250, 150);
}

VarnelFrame::~VarnelFrame() = default;

int VarnelFrame::getTopBorderHeight() const { return heightOf(m_spTop); }
int VarnelFrame::getBottomBorderHeight() const { return heightOf(m_spBottom); }
int VarnelFrame::getLeftBorderWidth() const { return widthOf(m_spLeft); }
int VarnelFrame::getRightBorderWidth() const { return widthOf(m_spRight); }

void VarnelFrame::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  // Below the corners' combined size the old pieces and m_pieceSize stay as they are. The test
  // needs these three corners to measure with; if one is missing, stretched() still rejects sizes
  // of zero or less.
  if (loaded(m_spTopLeft) && loaded(m_spTopRight) && loaded(m_spBottomLeft) &&
      (W < widthOf(m_spTopLeft) + widthOf(m_spTopRight) || H < heightOf(m_spTopLeft) + heightOf(m_spBottomLeft)))
    return;
  if (m_pieceSize.valid() && m_pieceSize.get().width == W && m_pieceSize.get().height == H) return;
  // The size is recorded before the images load, so an image that fails to load is not tried again
  // until the size changes.
  m_pieceSize = Size(W, H);
  ++m_uPieceBuilds;
  const std::shared_ptr<DIBits> top = loadEmbeddedImage("UI/png/VarnelFrame_Top.png");
  const std::shared_ptr<DIBits> bottom = loadEmbeddedImage("UI/png/VarnelFrame_Bottom.png");
  const std::shared_ptr<DIBits> left = loadEmbeddedImage("UI/png/VarnelFrame_Left.png");
  const std::shared_ptr<DIBits> right = loadEmbeddedImage("UI/png/VarnelFrame_Right.png");
  // The sources are released when the pieces are built.
  m_spTop = stretched(top, W - widthOf(m_spTopLeft) - widthOf(m_spTopRight), heightOf(top));
  // Edges stretch along one axis and keep the source's other dimension, which is what the border
  // getters report. With corners 20 wide, a 250 wide window gets a bottom piece of 210.
  m_spBottom = stretched(bottom, W - widthOf(m_spBottomLeft) - widthOf(m_spBottomRight), heightOf(bottom));
  m_spLeft = stretched(left, widthOf(left), H - heightOf(m_spTopLeft) - heightOf(m_spBottomLeft));
  m_spRight = stretched(right, widthOf(right), H - heightOf(m_spTopRight) - heightOf(m_spBottomRight));
  // The centre takes its size from the finished top and left pieces, so it must be built after
  // them; if either is null, the centre is null too.
  m_spCenter = stretched(loadEmbeddedImage("UI/png/VarnelFrame_Center.png"), widthOf(m_spTop), heightOf(m_spLeft));
}

void VarnelFrame::draw(DrawContext& dc) {
  const int W = getWidth(), H = getHeight();
  const unsigned char a = getEffectiveAlpha();
  drawAt(dc, m_spTopLeft, 0, 0, a);
  drawAt(dc, m_spTopRight, W - widthOf(m_spTopRight), 0, a);
  drawAt(dc, m_spBottomLeft, 0, H - heightOf(m_spBottomLeft), a);
  drawAt(dc, m_spBottomRight, W - widthOf(m_spBottomRight), H - heightOf(m_spBottomRight), a);
  drawAt(dc, m_spTop, widthOf(m_spTopLeft), 0, a);
  drawAt(dc, m_spBottom, widthOf(m_spBottomLeft), H - heightOf(m_spBottom), a);
  drawAt(dc, m_spLeft, 0, heightOf(m_spTopLeft), a);
  drawAt(dc, m_spRight, W - widthOf(m_spRight), heightOf(m_spTopRight), a);
  drawAt(dc, m_spCenter, widthOf(m_spTopLeft), heightOf(m_spTopLeft), a);
  // The base class draws last, so whatever it paints lies over the border and centre.
  Window::draw(dc);
}

}  // namespace UI

/*
 * Draws one handle and sorts left-button input into signals, leaving it to the listeners to move
 * anything. A press sets `pressed` and `clickPending`; enough sideways movement clears
 * `clickPending` and starts the drag, and the release reads that flag to choose between clicked
 * and dragEnded. The two image slots are loaded when their style properties change, and the slot
 * in use also sets the handle's size.
 */
#include "app/session/TrimFadeNode.h"

#include <cstdlib>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {
const char* const kImage = "Image";
const char* const kActiveImage = "Active Image";
}  // namespace

TrimFadeNode::TrimFadeNode(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
  addStyleClass("TrimFadeNode");
  addStyledProperty<String>(String(kImage), Util::PropertyTypeName::Image(), String());
  addStyledProperty<String>(String(kActiveImage), Util::PropertyTypeName::Image(), String());
  // Both properties must be added before their change signals are asked for.
  getPropertyChangedSignal(String(kImage)).connect(this, [this]() { onImageChanged(false); });
  getPropertyChangedSignal(String(kActiveImage)).connect(this, [this]() { onImageChanged(true); });
}

TrimFadeNode::~TrimFadeNode() = default;

void TrimFadeNode::onImageChanged(bool activeSlot) {
  // An invalid or empty path clears the slot, and draw() then falls back.
  const checked_value<String> path = getProperty<String>(String(activeSlot ? kActiveImage : kImage));
  std::shared_ptr<DIBits> loaded = path.valid() && !path.get().IsEmpty()
                                       ? loadEmbeddedImage(path.get(), true, 0.0f)
                                       : std::shared_ptr<DIBits>();
  (activeSlot ? activeImage : image) = loaded;
  // The slot not in use leaves the size alone; setActive() applies its size when it is chosen.
  if (loaded && active == activeSlot) setFixedSize(loaded->getWidth(), loaded->getHeight());
  invalidate();
}

void TrimFadeNode::setActive(bool on) {
  if (on == active) return;
  active = on;
  const std::shared_ptr<DIBits>& shown = active ? activeImage : image;
  if (shown) setFixedSize(shown->getWidth(), shown->getHeight());
  invalidate();
}

void TrimFadeNode::draw(DrawContext& dc) {
  // An active handle without an active image still shows the normal one.
  DIBits* shown = (active && activeImage) ? activeImage.get() : image.get();
  if (shown) {
    // Rect takes left, right, top, bottom with inclusive ends, hence the - 1.
    dc.drawDIBits(shown, Rect(0, shown->getWidth() - 1, 0, shown->getHeight() - 1), Point(0, 0), 255);
    return;
  }
  const checked_value<unsigned int> color = getProperty<unsigned int>(String("Color"));
  dc.fillRect(Rect(0, m_rect.right - m_rect.left, 0, m_rect.bottom - m_rect.top), 1,
              color.valid() ? color.get() : 0u, 255);
}

bool TrimFadeNode::onMouseLeftPress(const Point& pt, unsigned) {
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  // A second press during a gesture keeps the first grab point.
  if (pressed) return true;
  pressPoint = pt;
  // In a handle 11 wide the centre is 5, so a press at x = 8 gives an offset of 3.
  grabOffset = pt - centre();
  pressed = true;
  clickPending = true;
  return true;
}

bool TrimFadeNode::onMouseMove(const Point& pt, unsigned) {
  if (!pressed) return true;
  // Frame coordinates stay steady while the handle itself moves under the mouse; local ones would
  // not.
  const Point position = pt + getAbsolutePosition();
  if (clickPending) {
    // Vertical movement does not count, so a press that slides straight down is still a click.
    if (std::abs(pt.x - pressPoint.x) < 2) return true;
    clickPending = false;
    dragBegan(position, grabOffset);
    invalidate();
  }
  // The move that crosses the threshold sends dragBegan and then dragMoved, so its distance is not
  // lost.
  dragMoved(position, grabOffset);
  return true;
}

bool TrimFadeNode::onMouseLeftRelease(const Point& pt, unsigned) {
  if (m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
  if (!pressed) return true;
  if (clickPending)
    clicked();
  else
    dragEnded(pt + getAbsolutePosition(), grabOffset);
  // Cleared after the signals, so isPressed() is still true inside their handlers.
  pressed = false;
  invalidate();
  return true;
}

bool TrimFadeNode::onMouseLeftDoubleClick(const Point&, unsigned) {
  doubleClicked();
  return true;
}

}  // namespace UI

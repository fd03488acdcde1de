/*
 * Turns a cursor kind, a name or a badge number into a NativeCursor and makes it current through a
 * replaceable platform. A Cursor built from a kind asks the platform for a standard shape first,
 * then a table of slots whose artwork is drawn on first use; a named Cursor goes to a map keyed by
 * name. If no picture results, it falls back to the platform arrow. Slots and map are static and
 * hand out shared objects, which matters because setNativeCursor() compares pointers to decide
 * whether anything changed.
 */
#include "ui/core/Cursor.h"

#include <cmath>
#include <map>
#include <vector>

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"

namespace UI {

namespace {

// The constructor for standard shapes stores this string as the cursor's identity.
const char* shapeName(NativeCursor::Shape shape) {
  switch (shape) {
    case NativeCursor::ShapeArrow: return "arrow";
    case NativeCursor::ShapePointingHand: return "pointing-hand";
    case NativeCursor::ShapeOpenHand: return "open-hand";
    case NativeCursor::ShapeClosedHand: return "closed-hand";
    case NativeCursor::ShapeResizeUpDown: return "resize-up-down";
    case NativeCursor::ShapeResizeLeftRight: return "resize-left-right";
    case NativeCursor::ShapeIBeam: return "ibeam";
    case NativeCursor::ShapeIBeamVertical: return "ibeam-vertical";
    case NativeCursor::ShapeCrosshair: return "crosshair";
    case NativeCursor::ShapeImage: return "image";
  }
  return "";
}

// Not a full inverse of platformShape(), where several kinds share a shape: GrabOpen and OpenHand
// both lead to ShapeOpenHand, but that shape reports only OpenHand here.
unsigned shapeKind(NativeCursor::Shape shape) {
  switch (shape) {
    case NativeCursor::ShapeArrow: return Cursor::Arrow;
    case NativeCursor::ShapePointingHand: return Cursor::PointingHand;
    case NativeCursor::ShapeOpenHand: return Cursor::OpenHand;
    case NativeCursor::ShapeClosedHand: return Cursor::ClosedHand;
    case NativeCursor::ShapeResizeUpDown: return Cursor::ResizeUpDown;
    case NativeCursor::ShapeResizeLeftRight: return Cursor::ResizeLeftRight;
    case NativeCursor::ShapeIBeam: return Cursor::IBeam;
    case NativeCursor::ShapeIBeamVertical: return Cursor::IBeamVertical;
    case NativeCursor::ShapeCrosshair: return Cursor::Crosshair;
    case NativeCursor::ShapeImage: return Cursor::Named;
  }
  return Cursor::Default;
}

// The platform of this build: every standard shape exists, the current
// cursor is kept here, and there is no screen to ask for the mouse.
class DefaultCursorPlatform : public CursorPlatform {
 public:
  // One object per standard shape is made up front and handed out on every request, so asking
  // twice for a shape gives the same pointer. The loop relies on ShapeArrow being the first
  // enumerator and ShapeImage the last.
  DefaultCursorPlatform() {
    for (int s = NativeCursor::ShapeArrow; s < NativeCursor::ShapeImage; ++s)
      m_standard[s] = std::make_shared<NativeCursor>(static_cast<NativeCursor::Shape>(s));
    // With the arrow already current, applying it first thing counts as no change and does not
    // reach the native layer.
    m_spCurrent = m_standard[NativeCursor::ShapeArrow];
  }
  NativeCursorPtr getStandardCursor(NativeCursor::Shape shape) override {
    // ShapeImage is the array's size, not an index into it, so it gets null like a value outside
    // the enum.
    return shape >= 0 && shape < NativeCursor::ShapeImage ? m_standard[shape] : NativeCursorPtr();
  }
  NativeCursorPtr getCurrentCursor() const override { return m_spCurrent; }
  void setCurrentCursor(const NativeCursorPtr& cursor) override {
    m_spCurrent = cursor;
    // A null cursor is recorded as current but not passed on to the native layer.
    if (cursor) Native::getPlatformSupport().setCursor(cursor);
  }
  // The native layer answers in top-left coordinates already; the location
  // is given in the bottom-left form on a screen of height 0.
  void getMouseLocation(double& x, double& y) const override {
    const Point p = getMouseScreenPosition();
    x = p.x;
    // Undoes flipMouseLocation() for a height of 0: p.y = 100 gives y = -99, and flipping that
    // gives 0 - (-99 - 1) = 100 again.
    y = 1.0 - p.y;
  }
  double getFirstScreenHeight() const override { return 0; }
  // This override is needed: the base version calls getMouseLocation(), which here calls back into
  // this function, so the two would recurse without end.
  Point getMouseScreenPosition() const override { return Native::getMouseScreenPosition(); }

 private:
  NativeCursorPtr m_standard[NativeCursor::ShapeImage];
  NativeCursorPtr m_spCurrent;
};

// Constructed on the first call, so it is usable from other static initialisers whatever their
// order.
DefaultCursorPlatform& defaultPlatform() {
  static DefaultCursorPlatform platform;
  return platform;
}

// Returns a reference to the pointer so that setCursorPlatform() can assign through it. Null
// stands for the default platform.
CursorPlatform*& installedPlatform() {
  static CursorPlatform* platform = nullptr;
  return platform;
}

// Two 1-bit planes being drawn: every pixel starts transparent.
class Planes {
 public:
  // Rows take width / 8 bytes, so the width has to be a multiple of 8. A 32 x 32 picture has 4 *
  // 32 = 128 bytes in each plane.
  Planes(int width, int height)
      : m_nWidth(width),
        m_nHeight(height),
        m_transparency(static_cast<size_t>(width / 8 * height), 0xFF),
        m_white(static_cast<size_t>(width / 8 * height), 0) {}
  // Reads exactly width / 8 * height bytes from each plane without checking their lengths;
  // makeBitmapCursor() does that beforehand. Extra bytes at the end are ignored.
  Planes(int width, int height, array_ref<const uint8_t> transparency, array_ref<const uint8_t> white)
      : m_nWidth(width),
        m_nHeight(height),
        m_transparency(transparency.begin(), transparency.begin() + width / 8 * height),
        m_white(white.begin(), white.begin() + width / 8 * height) {}

  // Makes a pixel opaque in the given colour. Points outside are dropped, so strokes, rims and
  // badges may run over the edge. In a picture 32 wide, (10, 2) is byte 2 * 4 + 1 = 9 and bit 0x80
  // >> 2 = 0x20.
  void set(int x, int y, bool isWhite) {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
    const size_t byte = static_cast<size_t>(y * (m_nWidth / 8) + x / 8);
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
    m_transparency[byte] = static_cast<uint8_t>(m_transparency[byte] & ~bit);
    m_white[byte] = isWhite ? static_cast<uint8_t>(m_white[byte] | bit) : static_cast<uint8_t>(m_white[byte] & ~bit);
  }
  void black(int x, int y) { set(x, y, false); }
  // Both ends are included, here and in vline().
  void hline(int x0, int x1, int y) {
    for (int x = x0; x <= x1; ++x) black(x, y);
  }
  void vline(int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) black(x, y);
  }
  // A point outside counts as transparent, which lets outline() probe the neighbours of edge
  // pixels.
  bool isOpaque(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return false;
    return !(m_transparency[static_cast<size_t>(y * (m_nWidth / 8) + x / 8)] & (0x80u >> (x % 8)));
  }
  // Has no range check of its own, so call it only for a pixel that isOpaque() has accepted.
  bool isWhite(int x, int y) const {
    return m_white[static_cast<size_t>(y * (m_nWidth / 8) + x / 8)] & (0x80u >> (x % 8));
  }
  // A white rim around the black strokes, so that they show on dark ground.
  void outline() {
    // Only black neighbours count, diagonal ones included, so the rim is one pixel wide and white
    // pixels get no rim of their own. A single black pixel at (5, 5) ends up with eight white ones
    // around it.
    std::vector<std::pair<int, int>> rim;
    for (int y = 0; y < m_nHeight; ++y)
      for (int x = 0; x < m_nWidth; ++x) {
        if (isOpaque(x, y)) continue;
        bool touches = false;
        for (int dy = -1; dy <= 1 && !touches; ++dy)
          for (int dx = -1; dx <= 1 && !touches; ++dx)
            touches = isOpaque(x + dx, y + dy) && !isWhite(x + dx, y + dy);
        if (touches) rim.emplace_back(x, y);
      }
    for (const auto& p : rim) set(p.first, p.second, true);
  }

  int width() const { return m_nWidth; }
  int height() const { return m_nHeight; }
  const std::vector<uint8_t>& transparency() const { return m_transparency; }
  const std::vector<uint8_t>& white() const { return m_white; }

 private:
  int m_nWidth;
  int m_nHeight;
  std::vector<uint8_t> m_transparency;
  std::vector<uint8_t> m_white;
};

// ---- Built-in artwork (32 x 32) ---------------------------------------------

void drawIBeam(Planes& p) {
  // The serifs leave a gap at x = 4 in rows 0 and 14, which the outline turns white. The crossbar
  // in row 7 meets the stem at (4, 7), the hot spot given in buildSlot().
  p.hline(1, 3, 0);
  p.hline(5, 7, 0);
  p.vline(4, 1, 13);
  p.hline(2, 6, 7);
  p.hline(1, 3, 14);
  p.hline(5, 7, 14);
  p.outline();
}

// The same beam lying on its side, with x0 as its leftmost column. Stem and crossbar meet at (x0 +
// 7, 3), so a change of x0 must move the hot spot in buildSlot() too: (8, 3) for 1 and (7, 3) for
// 0.
void drawIBeamVertical(Planes& p, int x0) {
  p.vline(x0, 0, 2);
  p.vline(x0, 4, 6);
  p.hline(x0 + 1, x0 + 13, 3);
  p.vline(x0 + 7, 1, 5);
  p.vline(x0 + 14, 0, 2);
  p.vline(x0 + 14, 4, 6);
  p.outline();
}

// The lines cross at (6, 7), which is also the hot spot.
void drawCrosshair(Planes& p) {
  p.hline(0, 13, 7);
  p.vline(6, 0, 13);
  p.outline();
}

void drawMagnifier(Planes& p, bool plus) {
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Draws the lens as a ring of radius 5 around (5, 5), keeping pixels whose distance is
      // within 0.6 of it. (1, 2) lies at exactly 5 and is drawn; (1, 1) lies at about 5.66 and is
      // not.
      const double d = std::hypot(x - 5.0, y - 5.0);
      if (std::fabs(d - 5.0) < 0.6) p.black(x, y);
    }
  // The handle is a diagonal thickened by one pixel to the right and one below at each step.
  for (int i = 9; i <= 14; ++i) {
    p.black(i, i);
    p.black(i + 1, i);
    p.black(i, i + 1);
  }
  // The horizontal stroke serves both signs; the vertical one turns the minus into a plus.
  p.hline(3, 7, 5);
  if (plus) p.vline(5, 3, 7);
  p.outline();
}

void drawOpenHand(Planes& p) {
  for (int finger = 0; finger < 4; ++finger) {
    // Puts the fingers at columns 4, 7, 10 and 13. The two outer ones start at row 2, one row
    // lower than the inner ones.
    const int x = 4 + finger * 2 + finger;
    p.vline(x, 1 + (finger == 0 || finger == 3 ? 1 : 0), 8);
  }
  p.hline(4, 13, 8);
  // Three diagonal pixels form the thumb and lead into the palm's left edge at column 4.
  p.black(1, 7);
  p.black(2, 8);
  p.black(3, 9);
  p.vline(4, 9, 13);
  p.vline(13, 8, 13);
  p.hline(5, 12, 14);
  p.outline();
}

// ---- Image artwork -----------------------------------------------------------

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Clips to the bitmap, so that callers can draw halos and thick strokes without checking the
// edges.
void put(DIBits& bits, int x, int y, uint32_t argb) {
  if (x >= 0 && y >= 0 && x < bits.getWidth() && y < bits.getHeight()) bits.setPixel(x, y, argb);
}

// A plus or minus sign of 7 x 7 pixels with its top-left at (x, y).
void drawSign(DIBits& bits, int x, int y, bool plus) {
  // The white bars go down before the black strokes. Drawn later, the vertical white bar of a plus
  // would cut through its horizontal black stroke. The halo reaches one pixel beyond the 7 x 7
  // sign on each end.
  for (int i = -1; i <= 7; ++i)
    for (int j = 2; j <= 4; ++j) put(bits, x + i, y + j, kWhite);
  if (plus)
    for (int i = -1; i <= 7; ++i)
      for (int j = 2; j <= 4; ++j) put(bits, x + j, y + i, kWhite);
  for (int i = 0; i < 7; ++i) put(bits, x + i, y + 3, kBlack);
  if (plus)
    for (int i = 0; i < 7; ++i) put(bits, x + 3, y + i, kBlack);
}

std::shared_ptr<DIBits> arrowMarkImage(int badge) {
  // The extra rows make room for the sign: starting at (11, 17), its plus halo ends at column 18
  // and row 24, the last ones of a 19 x 25 image.
  auto bits = DIBits::create(Size(19, badge == 0 ? 23 : 25), checked_value<unsigned>(0u));
  // The arrow: tip at (0, 0), black edge, white inside.
  for (int y = 0; y < 16; ++y) {
    // The right edge moves out by one pixel a row up to x = 10 in rows 10 and 11, then back in to
    // x = 6 in row 15.
    const int right = y < 11 ? y : 21 - y;
    for (int x = 0; x <= right; ++x) put(*bits, x, y, (x == 0 || x == right || y == 15) ? kBlack : kWhite);
  }
  // The mark hanging below it.
  for (int y = 16; y < 22; ++y)
    for (int x = 2; x < 10; ++x) put(*bits, x, y, (y == 16 || y == 21 || x == 2 || x == 9) ? kBlack : kWhite);
  if (badge == 1 || badge == 2) drawSign(*bits, 11, 17, badge == 1);
  return bits;
}

// Draws a thick diagonal stroke with a white edge, then the sign at the top right for badge 1
// (plus) or 2 (minus).
std::shared_ptr<DIBits> diagonalToolImage(int badge) {
  auto bits = DIBits::create(Size(19, 18), checked_value<unsigned>(0u));
  for (int i = 0; i < 17; ++i) {
    const int x = 1 + i;
    // Integer scaling fits 17 columns into 16 rows: i = 0 gives y = 1 and i = 16 gives y = 16.
    const int y = 1 + i * 15 / 16;
    // Each step paints a five-pixel bar across and another down, black in the middle and white at
    // the ends. Ends outside the image, such as x = 19 at the last step, are clipped by put().
    for (int d = -2; d <= 2; ++d) {
      put(*bits, x + d, y, std::abs(d) == 2 ? kWhite : kBlack);
      put(*bits, x, y + d, std::abs(d) == 2 ? kWhite : kBlack);
    }
  }
  if (badge == 1 || badge == 2) drawSign(*bits, 11, 1, badge == 1);
  return bits;
}

// ---- Caches ------------------------------------------------------------------

enum Slot {
  // These numbers are used in arithmetic. A badged group takes three consecutive slots for no
  // badge, plus and minus, so slotFor() adds the badge to the first slot and buildSlot() divides
  // by 3 to get the group and badge back. Keep the groups in this order and without gaps.
  SlotBlank = 0,
  SlotIBeamVertical = 1,
  SlotZoomIn = 2,
  SlotZoomOut = 3,
  SlotIBeamBadged = 4,          // 4, 5, 6
  SlotIBeamVerticalBadged = 7,  // 7, 8, 9
  SlotCrosshairBadged = 10,     // 10, 11, 12
  SlotGrabOpen = 13,
  SlotArrowMark = 14,     // 14, 15, 16
  SlotDiagonalTool = 17,  // 17, 18, 19
  // Sizes the table, so it has to stay one above the last slot in use, 17 + 2 = 19.
  SlotCount = 20
};

// The flag records that a build was tried, whether or not it gave a cursor.
struct SlotEntry {
  bool built = false;
  std::shared_ptr<CustomCursorResource> resource;
};

SlotEntry* slots() {
  static SlotEntry entries[SlotCount];
  return entries;
}

// The name alone is the key; size, hot spot and planes play no part in the lookup. Entries are not
// removed here, so a named picture outlives the Cursor values that use it.
std::map<String, std::shared_ptr<CustomCursorResource>>& namedCursors() {
  static std::map<String, std::shared_ptr<CustomCursorResource>> map;
  return map;
}

// Passes views into p, which may be a local of the caller because makeBitmapCursor() copies the
// bytes before it returns.
NativeCursorPtr fromPlanes(const Planes& p, Point hotSpot, int badgeKind, checked_value<Point> badgePosition,
                           const String& identity) {
  return makeBitmapCursor(Size(p.width(), p.height()), hotSpot,
                          array_ref<const uint8_t>(p.transparency().data(), p.transparency().size()),
                          array_ref<const uint8_t>(p.white().data(), p.white().size()), badgeKind, badgePosition,
                          identity);
}

NativeCursorPtr buildSlot(int slot) {
  Planes p(32, 32);
  switch (slot) {
    // The untouched planes are fully transparent, which is all a blank cursor needs.
    case SlotBlank: return fromPlanes(p, Point(0, 0), 0, {}, "Blank");
    case SlotIBeamVertical:
      // Starting at column 1 leaves column 0 free for the white rim.
      drawIBeamVertical(p, 1);
      return fromPlanes(p, Point(8, 3), 0, {}, "IBeamVertical");
    case SlotZoomIn:
      drawMagnifier(p, true);
      return fromPlanes(p, Point(5, 5), 0, {}, "ZoomIn");
    case SlotZoomOut:
      drawMagnifier(p, false);
      return fromPlanes(p, Point(5, 5), 0, {}, "ZoomOut");
    case SlotGrabOpen:
      drawOpenHand(p);
      return fromPlanes(p, Point(8, 3), 0, {}, "GrabOpen");
    default: break;
  }
  static const char* const badgeSuffix[] = {"", "+", "-"};
  if (slot >= SlotIBeamBadged && slot < SlotGrabOpen) {
    // Reverses the sum made in slotFor(): slot 8 is 4 past the first badged slot, so group 1 and
    // badge 1, the vertical beam with a plus.
    const int group = (slot - SlotIBeamBadged) / 3;
    const int badge = (slot - SlotIBeamBadged) % 3;
    Point hot, badgeAt;
    String name;
    if (group == 0) {
      drawIBeam(p);
      hot = Point(4, 7);
      badgeAt = Point(8, 8);
      name = "IBeamBadged";
    } else if (group == 1) {
      drawIBeamVertical(p, 0);
      hot = Point(7, 3);
      badgeAt = Point(10, 10);
      name = "IBeamVerticalBadged";
    } else {
      drawCrosshair(p);
      hot = Point(6, 7);
      badgeAt = Point(10, 10);
      name = "CrosshairBadged";
    }
    // For badge 0 the position is left invalid, and makeBitmapCursor() then draws no sign.
    return fromPlanes(p, hot, badge, badge ? checked_value<Point>(badgeAt) : checked_value<Point>(),
                      name + badgeSuffix[badge]);
  }
  // Slots 14 to 16 are the arrow and 17 to 19 the diagonal tool; slot 18, for example, is the tool
  // with badge 1.
  if (slot >= SlotArrowMark && slot < SlotCount) {
    const bool arrow = slot < SlotDiagonalTool;
    const int badge = (slot - (arrow ? SlotArrowMark : SlotDiagonalTool));
    if (arrow) return makeImageCursor(arrowMarkImage(badge), Point(0, 0), String("ArrowMarkImage") + badgeSuffix[badge]);
    return makeImageCursor(diagonalToolImage(badge), Point(7, 6), String("DiagonalToolImage") + badgeSuffix[badge]);
  }
  return NativeCursorPtr();
}

// The shared resource of a slot, built on first use; null for no slot.
std::shared_ptr<CustomCursorResource> slotResource(int slot, unsigned kind) {
  if (slot < 0 || slot >= SlotCount) return nullptr;
  SlotEntry& entry = slots()[slot];
  if (!entry.built) {
    // Set before building, so a slot that yields no cursor is not tried again. It keeps a resource
    // whose cursor is null, which the Cursor constructor checks for.
    entry.built = true;
    NativeCursorPtr cursor = buildSlot(slot);
    // Image cursors are constructed as Named; the requested kind replaces that once, when the slot
    // is built.
    if (cursor) cursor->setKind(kind);
    entry.resource = std::make_shared<CustomCursorResource>(cursor);
  }
  return entry.resource;
}

// The cache slot that shows a built kind with a badge; -1 for none.
int slotFor(unsigned kind, int badge) {
  switch (kind) {
    case Cursor::Blank: return SlotBlank;
    case Cursor::IBeamVertical: return SlotIBeamVertical;
    case Cursor::ZoomIn: return SlotZoomIn;
    case Cursor::ZoomOut: return SlotZoomOut;
    case Cursor::GrabOpen: return SlotGrabOpen;
    case Cursor::IBeamBadged:
    case Cursor::IBeamVerticalBadged:
    case Cursor::CrosshairBadged: {
      if (badge < 0) return -1;
      // From HandBadge upwards the badge replaces the picture: all three kinds then show the open
      // hand instead of a sign.
      if (badge >= Cursor::HandBadge) return SlotGrabOpen;
      const int first = kind == Cursor::IBeamBadged ? SlotIBeamBadged
                        : kind == Cursor::IBeamVerticalBadged ? SlotIBeamVerticalBadged
                                                              : SlotCrosshairBadged;
      // IBeamVerticalBadged with MinusBadge, for example, gives 7 + 2 = 9.
      return first + badge;
    }
    case Cursor::ArrowMarkImage:
    case Cursor::DiagonalToolImage:
      // These two have no hand variant, so HandBadge gives no slot and the Cursor becomes Default.
      if (badge < 0 || badge > Cursor::MinusBadge) return -1;
      return (kind == Cursor::ArrowMarkImage ? SlotArrowMark : SlotDiagonalTool) + badge;
    default: return -1;
  }
}

// The platform shape of a platform kind; false for built kinds.
bool platformShape(unsigned kind, NativeCursor::Shape& shape) {
  // IBeamVertical and GrabOpen are listed here and in slotFor() as well: the built artwork is used
  // only if the platform has no such shape.
  switch (kind) {
    case Cursor::Default:
    case Cursor::Arrow: shape = NativeCursor::ShapeArrow; return true;
    case Cursor::PointingHand: shape = NativeCursor::ShapePointingHand; return true;
    case Cursor::OpenHand:
    case Cursor::GrabOpen: shape = NativeCursor::ShapeOpenHand; return true;
    case Cursor::ClosedHand:
    case Cursor::DragHand:
    case Cursor::GrabClosed: shape = NativeCursor::ShapeClosedHand; return true;
    case Cursor::ResizeUpDown: shape = NativeCursor::ShapeResizeUpDown; return true;
    case Cursor::ResizeLeftRight: shape = NativeCursor::ShapeResizeLeftRight; return true;
    case Cursor::IBeam: shape = NativeCursor::ShapeIBeam; return true;
    case Cursor::IBeamVertical: shape = NativeCursor::ShapeIBeamVertical; return true;
    case Cursor::Crosshair: shape = NativeCursor::ShapeCrosshair; return true;
    default: return false;
  }
}

}  // namespace

// ---- NativeCursor and the platform ---------------------------------------------

NativeCursor::NativeCursor(Shape shape) : m_eShape(shape), m_uKind(shapeKind(shape)), m_sIdentity(shapeName(shape)) {}

// Starts out as Named; slotResource() sets another kind for built-in artwork.
NativeCursor::NativeCursor(std::shared_ptr<DIBits> image, Point hotSpot, String identity)
    : m_eShape(ShapeImage),
      m_spImage(std::move(image)),
      m_ptHotSpot(hotSpot),
      m_uKind(Cursor::Named),
      m_sIdentity(std::move(identity)) {}

CursorPlatform& getCursorPlatform() {
  CursorPlatform* installed = installedPlatform();
  return installed ? *installed : defaultPlatform();
}

// Passing the returned value back later restores the earlier state, null included. Each platform
// keeps its own current cursor, so after a switch setNativeCursor() compares with that of the new
// one.
CursorPlatform* setCursorPlatform(CursorPlatform* platform) {
  CursorPlatform* previous = installedPlatform();
  installedPlatform() = platform;
  return previous;
}

void setNativeCursor(const NativeCursorPtr& cursor) {
  if (!cursor) return;
  CursorPlatform& platform = getCursorPlatform();
  // Compares objects, not pictures: two cursors that look the same but were built separately count
  // as a change.
  if (platform.getCurrentCursor() == cursor) return;
  platform.setCurrentCursor(cursor);
}

void resetToArrowCursor() { setNativeCursor(getCursorPlatform().getStandardCursor(NativeCursor::ShapeArrow)); }

Point flipMouseLocation(double x, double y, double firstScreenHeight) {
  // Both results are cut towards zero. With a height of 900, y = 801 becomes 900 - 800 = 100.
  return Point(static_cast<int>(x), static_cast<int>(firstScreenHeight - (y - 1.0)));
}

// Serves platforms that supply only the bottom-left location and the screen height.
Point CursorPlatform::getMouseScreenPosition() const {
  double x = 0, y = 0;
  getMouseLocation(x, y);
  return flipMouseLocation(x, y, getFirstScreenHeight());
}

Point getMouseScreenPosition() { return getCursorPlatform().getMouseScreenPosition(); }

// ---- Building cursors ------------------------------------------------------------

NativeCursorPtr makeBitmapCursor(Size size, Point hotSpot, array_ref<const uint8_t> transparency,
                                 array_ref<const uint8_t> white, int badgeKind, checked_value<Point> badgePosition,
                                 const String& identity) {
  if (size.width <= 0 || size.height <= 0 || size.width % 8 != 0) return nullptr;
  // Checked before Planes is built, since its constructor copies this many bytes from each plane
  // unconditionally.
  const size_t planeBytes = static_cast<size_t>(size.width / 8) * static_cast<size_t>(size.height);
  if (transparency.size() < planeBytes || white.size() < planeBytes) return nullptr;
  Planes p(size.width, size.height, transparency, white);
  // Another badge kind, or a sign without a position, leaves the picture as it is.
  if ((badgeKind == 1 || badgeKind == 2) && badgePosition.valid()) {
    const int bx = badgePosition.get().x;
    const int by = badgePosition.get().y;
    if (badgeKind == 1) {
      for (int y = by; y <= by + 4; ++y)
        for (int x = bx; x <= bx + 4; ++x)
          if (y == by + 2 || x == bx + 2) p.set(x, y, true);
      // The black shadow is the same plus moved by (1, 1), leaving out the row and column of the
      // white one so as not to cover it. For a badge at (10, 10) white runs along row 12 and
      // column 12, black along row 13 and column 13.
      for (int y = by + 1; y <= by + 5; ++y)
        for (int x = bx + 1; x <= bx + 5; ++x)
          if ((y == by + 3 || x == bx + 3) && y != by + 2 && x != bx + 2) p.set(x, y, false);
    } else {
      // A white bar with its black shadow one pixel down and right: at (8, 8), white covers x = 8
      // to 12 in row 10 and black x = 9 to 13 in row 11.
      for (int x = bx; x <= bx + 4; ++x) p.set(x, by + 2, true);
      for (int x = bx + 1; x <= bx + 5; ++x) p.set(x, by + 3, false);
    }
  }
  auto image = DIBits::create(size, checked_value<unsigned>(0u));
  // Transparent pixels are not written, and isWhite() is asked only after isOpaque() has accepted
  // the point.
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      if (p.isOpaque(x, y)) image->setPixel(x, y, p.isWhite(x, y) ? kWhite : kBlack);
  return std::make_shared<NativeCursor>(image, hotSpot, identity);
}

NativeCursorPtr makeImageCursor(const std::shared_ptr<DIBits>& image, Point hotSpot, const String& identity) {
  if (!image || image->isEmpty()) return nullptr;
  // A copy with stride = width, so that later changes to the source do not
  // show and the platform reads plain rows.
  auto copy = image->crop(image->getRect());
  copy->setScaleFactor(image->getScaleFactor());
  return std::make_shared<NativeCursor>(copy, hotSpot, identity);
}

// ---- Cursor ------------------------------------------------------------------------

Cursor::Cursor() : m_spPlatformCursor(getCursorPlatform().getStandardCursor(NativeCursor::ShapeArrow)) {}

// Tries the platform's shape, then the built slot, then Default. The badge is stored even for a
// standard shape that does not show it, and so still counts in operator==.
Cursor::Cursor(unsigned kind, int badge) : m_uKind(kind), m_nBadge(badge) {
  NativeCursor::Shape shape;
  if (platformShape(kind, shape)) {
    m_spPlatformCursor = getCursorPlatform().getStandardCursor(shape);
    // A platform may lack the shape. The code then goes on to the slots, where a kind such as
    // Crosshair has no entry and ends as Default.
    if (m_spPlatformCursor) return;
  }
  m_spResource = slotResource(slotFor(kind, badge), kind);
  // Covers both failures: no slot for the kind and badge, or a slot whose build gave no cursor.
  if (!m_spResource || !m_spResource->getCursor()) becomeDefault();
}

Cursor::Cursor(const String& name, Size size, Point hotSpot, array_ref<const uint8_t> transparency,
               array_ref<const uint8_t> white, int badge)
    : m_uKind(Named), m_sName(name), m_nBadge(badge) {
  auto& map = namedCursors();
  auto it = map.find(name);
  if (it != map.end()) {
    m_spResource = it->second;
  } else {
    // No sign is drawn for a named cursor, because the picture is shared by name whatever the
    // badge; the badge only takes part in comparison.
    NativeCursorPtr cursor = makeBitmapCursor(size, hotSpot, transparency, white, 0, {}, name);
    if (cursor) cursor->setKind(Named);
    m_spResource = std::make_shared<CustomCursorResource>(cursor);
    // A failed build is stored too, so later cursors of this name find the null cursor and become
    // Default without another attempt.
    map[name] = m_spResource;
  }
  if (!m_spResource->getCursor()) becomeDefault();
}

// Drops the resource as well, so that getNativeCursor() returns the arrow set here.
void Cursor::becomeDefault() {
  m_uKind = Default;
  m_sName = String();
  m_spResource.reset();
  m_spPlatformCursor = getCursorPlatform().getStandardCursor(NativeCursor::ShapeArrow);
}

bool Cursor::operator==(const Cursor& other) const {
  if (m_uKind != other.m_uKind || m_nBadge != other.m_nBadge) return false;
  // The name matters only for Named; for other kinds, kind and badge decide.
  return m_uKind != Named || m_sName == other.m_sName;
}

NativeCursorPtr Cursor::getNativeCursor() const {
  // A cursor showing a standard shape has no resource and falls through to the platform cursor.
  if (m_spResource && m_spResource->getCursor()) return m_spResource->getCursor();
  return m_spPlatformCursor;
}

void Cursor::apply() const { setNativeCursor(getNativeCursor()); }

}  // namespace UI

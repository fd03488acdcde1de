#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/ArrayRef.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/graphics/DIBits.h"

namespace UI {

// A cursor object of the platform: one of its standard shapes, or an image
// with a hot spot. Cursors are compared by identity, as the platform does.
class NativeCursor {
 public:
  enum Shape {
    ShapeArrow,
    ShapePointingHand,
    ShapeOpenHand,
    ShapeClosedHand,
    ShapeResizeUpDown,
    ShapeResizeLeftRight,
    ShapeIBeam,
    ShapeIBeamVertical,
    ShapeCrosshair,
    ShapeImage
  };

  explicit NativeCursor(Shape shape);
  // An image cursor; identity names it for the platform (for logs and for
  // backends that keep cursors by name).
  NativeCursor(std::shared_ptr<DIBits> image, Point hotSpot, String identity);

  Shape getShape() const { return m_eShape; }
  // Null for standard shapes.
  const std::shared_ptr<DIBits>& getImage() const { return m_spImage; }
  Point getHotSpot() const { return m_ptHotSpot; }
  // The cursor kind that the platform layer shows for it (Cursor::Kind).
  unsigned getKind() const { return m_uKind; }
  void setKind(unsigned kind) { m_uKind = kind; }
  const String& getIdentity() const { return m_sIdentity; }

 private:
  Shape m_eShape;
  std::shared_ptr<DIBits> m_spImage;
  Point m_ptHotSpot;
  unsigned m_uKind = 0;
  String m_sIdentity;
};

using NativeCursorPtr = std::shared_ptr<NativeCursor>;

// The platform side of cursors: standard shapes, the current cursor and the
// mouse location. The default one has every standard shape, keeps the
// current cursor and hands each change, and the mouse questions, to the
// native window layer.
class CursorPlatform {
 public:
  virtual ~CursorPlatform() = default;
  // The platform's cursor of a standard shape; null when it has none.
  virtual NativeCursorPtr getStandardCursor(NativeCursor::Shape shape) = 0;
  virtual NativeCursorPtr getCurrentCursor() const = 0;
  virtual void setCurrentCursor(const NativeCursorPtr& cursor) = 0;
  // The mouse location with the origin at the bottom left of the first
  // screen, y upwards.
  virtual void getMouseLocation(double& x, double& y) const = 0;
  // The height of the first screen's frame; 0 without a screen.
  virtual double getFirstScreenHeight() const = 0;
  // The mouse location with the origin at the top left, y downwards.
  virtual Point getMouseScreenPosition() const;
};

CursorPlatform& getCursorPlatform();
// Installs a platform (not owned; null restores the default) and returns
// the previous one, null when it was the default.
CursorPlatform* setCursorPlatform(CursorPlatform* platform);

// The platform cursor built from a resource of this system; shared by every
// cursor value that shows it.
class CustomCursorResource {
 public:
  explicit CustomCursorResource(NativeCursorPtr cursor) : m_spCursor(std::move(cursor)) {}
  const NativeCursorPtr& getCursor() const { return m_spCursor; }

 private:
  NativeCursorPtr m_spCursor;
};

// The mouse-cursor value of the toolkit. Copies share the built resource.
class Cursor {
 public:
  enum Kind : unsigned {
    Default = 0,
    Arrow = 1,
    PointingHand = 2,
    OpenHand = 3,
    ClosedHand = 4,
    ResizeUpDown = 5,
    DragHand = 6,
    ResizeLeftRight = 7,
    Blank = 8,
    IBeam = 9,
    IBeamVertical = 10,
    Crosshair = 11,
    ZoomIn = 12,
    ZoomOut = 13,
    IBeamBadged = 14,
    IBeamVerticalBadged = 15,
    CrosshairBadged = 16,
    GrabOpen = 17,
    GrabClosed = 18,
    ArrowMarkImage = 19,
    DiagonalToolImage = 20,
    Named = 21
  };
  enum Badge : int { NoBadge = 0, PlusBadge = 1, MinusBadge = 2, HandBadge = 3 };

  // The default cursor: the platform arrow.
  Cursor();
  // A cursor of a kind; a kind that cannot be shown becomes Default.
  Cursor(unsigned kind, int badge = NoBadge);
  // A Named cursor from 1-bit planes of (width / 8) bytes a row, most
  // significant bit leftmost: transparency (1 = transparent) and white
  // (1 = white, 0 = black). The first cursor of a name builds the picture;
  // later ones of the same name share it and their planes are not read.
  Cursor(const String& name, Size size, Point hotSpot, array_ref<const uint8_t> transparency,
         array_ref<const uint8_t> white, int badge = NoBadge);

  unsigned getKind() const { return m_uKind; }
  int getBadge() const { return m_nBadge; }
  const String& getName() const { return m_sName; }
  const std::shared_ptr<CustomCursorResource>& getResource() const { return m_spResource; }

  // Kind and badge equal and, for Named cursors, the names.
  bool operator==(const Cursor& other) const;
  bool operator!=(const Cursor& other) const { return !(*this == other); }

  // The built cursor when there is one, else the platform's.
  NativeCursorPtr getNativeCursor() const;
  // Makes the cursor current unless it is already.
  void apply() const;

 private:
  void becomeDefault();

  unsigned m_uKind = Default;
  String m_sName;
  std::shared_ptr<CustomCursorResource> m_spResource;
  int m_nBadge = NoBadge;
  NativeCursorPtr m_spPlatformCursor;
};

// Makes the platform cursor current unless it is already; null does nothing.
void setNativeCursor(const NativeCursorPtr& cursor);
void resetToArrowCursor();

// The mouse position on screen, origin at the top left of the first screen,
// y downwards.
Point getMouseScreenPosition();
// The top-left screen point of a platform mouse location (bottom-left
// origin, y upwards) on a first screen of the given height.
Point flipMouseLocation(double x, double y, double firstScreenHeight);

// A cursor from 1-bit planes (see Cursor), optionally with a plus (badge
// kind 1) or minus (2) badge whose 5 x 5 sign starts at badgePosition. Null
// when the width is not a positive multiple of 8, the height is not
// positive, or a plane is shorter than (width / 8) * height bytes.
NativeCursorPtr makeBitmapCursor(Size size, Point hotSpot, array_ref<const uint8_t> transparency,
                                 array_ref<const uint8_t> white, int badgeKind = 0,
                                 checked_value<Point> badgePosition = checked_value<Point>(),
                                 const String& identity = String());
// A cursor showing a copy of the bitmap; null for an empty bitmap.
NativeCursorPtr makeImageCursor(const std::shared_ptr<DIBits>& image, Point hotSpot,
                                const String& identity = String());

}  // namespace UI

#pragma once

#include <vector>

#include "TsBase/Util/UIGeometry.h"

namespace UI {

// One display: its bounds in global display coordinates (origin at the top
// left of the main display, y downwards).
struct DisplayInfo {
  unsigned id = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// Where the displays come from: the platform layer installs its own.
class DisplaySource {
 public:
  virtual ~DisplaySource() = default;
  // The displays whose bounds intersect the rectangle (origin and size), in
  // the platform's order; false when they cannot be listed.
  virtual bool getDisplaysWithRect(double x, double y, double width, double height,
                                   std::vector<DisplayInfo>& out) const = 0;
  // The main display; false when there is none.
  virtual bool getMainDisplay(DisplayInfo& out) const = 0;
};

// A fixed list of displays, the first of them the main one. With an empty
// list no display can be listed.
class HeadlessDisplaySource : public DisplaySource {
 public:
  HeadlessDisplaySource() = default;
  explicit HeadlessDisplaySource(std::vector<DisplayInfo> displays) : m_displays(std::move(displays)) {}
  void setDisplays(std::vector<DisplayInfo> displays) { m_displays = std::move(displays); }
  const std::vector<DisplayInfo>& getDisplays() const { return m_displays; }

  bool getDisplaysWithRect(double x, double y, double width, double height,
                           std::vector<DisplayInfo>& out) const override;
  bool getMainDisplay(DisplayInfo& out) const override;

 private:
  std::vector<DisplayInfo> m_displays;
};

// The installed source; a headless one without displays by default.
DisplaySource& getDisplaySource();
// Installs a source (not owned; null restores the default); returns the
// previous one, null when it was the default.
DisplaySource* setDisplaySource(DisplaySource* source);

// The height of the menu bar at the top of the main display.
constexpr int kMenuBarHeight = 22;

// The usable rectangle of the display that shows most of r (earlier
// displays win ties); r itself when the displays cannot be listed.
Rect getBestScreenRect(const Rect& r);
// r moved, and cut where it is larger, to lie inside getBestScreenRect(r).
Rect fitRectOnScreen(const Rect& r);

}  // namespace UI

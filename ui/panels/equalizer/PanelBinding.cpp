/*
 * Resolves key paths and child windows for the panels, and collects what could not be found in one
 * log shared by the whole process. The lookups turn a failure into an empty or null result, so a
 * panel can go on binding its other controls. The caption helpers at the end fill in button texts
 * and stay silent about absent buttons.
 */
#include "ui/panels/equalizer/PanelBinding.h"

#include <cstdio>
#include <deque>
#include <exception>

#include "ui/core/Canvas.h"
#include "ui/core/Window.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace UI {
namespace Panel {

namespace {

constexpr size_t kKeptLines = 64;

struct BindingLog {
  std::deque<String> lines;
  size_t count = 0;
};

// The log is created on first use, so a failure can be recorded at any point of start-up.
BindingLog& bindingLog() {
  static BindingLog log;
  return log;
}

}  // namespace

void logBindingFailure(const String& text) {
  BindingLog& log = bindingLog();
  ++log.count;
  log.lines.push_back(text);
  // Only the text is bounded, not the count: after 70 failures the count is 70 and the lines are
  // numbers 7 to 70.
  if (log.lines.size() > kKeptLines) log.lines.pop_front();
  std::fprintf(stderr, "tavro panel binding: %s\n", text.CStr());
}

std::vector<String> bindingFailures() {
  const BindingLog& log = bindingLog();
  return std::vector<String>(log.lines.begin(), log.lines.end());
}

size_t bindingFailureCount() { return bindingLog().count; }

void clearBindingFailures() {
  bindingLog().lines.clear();
  bindingLog().count = 0;
}

// Writes no log line itself; resolveKeyPath does that, once for an empty value, a wrong type or a
// null pointer alike.
boost::any valueForKeyPath(const Window* window, const String& keyPath) {
  if (!window || keyPath.IsEmpty()) return boost::any();
  Canvas* canvas = window->getCanvas();
  if (!canvas) return boost::any();
  try {
    return canvas->getValueForKeyPath(keyPath);
  } catch (const std::exception&) {
    return boost::any();
  }
}

Window* findChildWindow(const Window* parent, const String& name) {
  Window* child = parent ? parent->findChild(name) : nullptr;
  if (!child) logBindingFailure(String("Window \"%1\" is missing").Arg(name));
  return child;
}

void captionBlankSwitch(const Window* parent, const String& name, const String& caption) {
  // Uses findChild directly, because findChildWindow would log a button that the layout may
  // rightly leave out.
  auto* button = parent ? dynamic_cast<OnOffButton*>(parent->findChild(name)) : nullptr;
  if (!button || !button->getCaption().IsEmpty() || button->getNormalImage() || button->getPressedImage()) return;
  button->setCaption(caption);
}

void captionBandEnableButtons(const Window* bandEnableView, unsigned int bands) {
  // Names and captions count from 1, while the band shape views are named from 0.
  for (unsigned int b = 1; b <= bands; ++b)
    captionBlankSwitch(bandEnableView, String("Band %1 Enable Button").Arg(b), String("%1").Arg(b));
}

}  // namespace Panel
}  // namespace UI

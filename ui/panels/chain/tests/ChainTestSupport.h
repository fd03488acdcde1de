#pragma once

// A widget canvas with the shipped resources and the product palette, a
// draw recorder that keeps which bitmap each blit drew, and a way to see
// which windows asked for a repaint.
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace chain_test {

class BitmapRecorder : public widget_test::RecordingDrawContext {
 public:
  void drawDIBits(UI::DIBits* bitmap, const UI::Rect& source, const UI::Point& at, unsigned char alpha) override {
    drawn.push_back(bitmap);
    RecordingDrawContext::drawDIBits(bitmap, source, at, alpha);
  }
  std::vector<UI::DIBits*> drawn;
};

class ChainFixture : public widget_test::WidgetFixture {
 protected:
  ChainFixture() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPalette(new UI::TavroPalette());
  }
  ~ChainFixture() override {
    frame->attachNativeView(nullptr, nullptr);
    frame->attachNativeView(&view, nullptr);
  }

  // Paints the frame, so that only later invalidations are dirty.
  void paintFrame() {
    frame->attachNativeView(nullptr, nullptr);
    frame->attachNativeView(&view, &painted);
    frame->setDrawEnabled(true);
    frame->paint(true);
  }

  // Whether a dirty rectangle of the frame covers the window's centre.
  bool repaintPending(const UI::Window* w) const {
    const UI::Rect r = w->getFrameRect();
    const UI::Point centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    for (const UI::Rect& d : frame->getDirtyRects())
      if (d.contains(centre)) return true;
    return false;
  }

  widget_test::RecordingDrawContext painted;
};

}  // namespace chain_test

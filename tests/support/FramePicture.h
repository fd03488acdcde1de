#pragma once

// A frame's top-level windows drawn off-screen as its host window draws
// them, over a background, at a backing scale.
#include <cstdint>
#include <memory>

#include "tests/support/GoldenImage.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace golden {

inline Pixels paintFrame(UI::Frame* frame, UI::Size size, float scale, uint32_t background) {
  UI::MemoryDrawContext dc("Frame Picture");
  dc.setSize(size, scale);
  const UI::Rect all(0, size.width - 1, 0, size.height - 1);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(all);
  dc.fillRect(all, 1, background, 255);
  for (UI::Window* w : frame->getTopLevelWindows()) {
    if (!w || !w->isVisible() || w->getEffectiveAlpha() == 0) continue;
    w->drawChild(dc, w);
    dc.setClip(all);
    dc.setOrigin(UI::Point(0, 0));
  }
  const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
  return copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(), static_cast<int>(buffer->getStride()));
}

}  // namespace golden

#pragma once

// The main window's frame drawn off-screen as its host window draws it.
#include <memory>

#include "app/mainwindow/MainWindow.h"
#include "tests/support/GoldenImage.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace main_window_test {

inline golden::Pixels paintFrame(UI::MainWindow& window) {
  UI::Frame* frame = window.getFrame();
  frame->setDrawEnabled(true);
  const int width = window.getWidth(), height = window.getHeight();
  UI::MemoryDrawContext dc("Main Window");
  dc.setSize(UI::Size(width, height), 1.0f);
  const UI::Rect all(0, width - 1, 0, height - 1);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(all);
  dc.fillRect(all, 1, 0xFF000000u, 255);
  for (UI::Window* w : frame->getTopLevelWindows()) {
    if (!w || !w->isVisible() || w->getEffectiveAlpha() == 0) continue;
    w->drawChild(dc, w);
    dc.setClip(all);
    dc.setOrigin(UI::Point(0, 0));
  }
  const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
  return golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                            static_cast<int>(buffer->getStride()));
}

}  // namespace main_window_test

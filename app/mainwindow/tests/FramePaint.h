#pragma once

// The main window's frame drawn off-screen as its host window draws it.
#include "app/mainwindow/MainWindow.h"
#include "tests/support/FramePicture.h"
#include "ui/core/Frame.h"

namespace main_window_test {

inline golden::Pixels paintFrame(UI::MainWindow& window) {
  UI::Frame* frame = window.getFrame();
  frame->setDrawEnabled(true);
  return golden::paintFrame(frame, UI::Size(window.getWidth(), window.getHeight()), 1.0f, 0xFF000000u);
}

}  // namespace main_window_test

#pragma once

// The application's main window over the real project, engine front (null
// device), task master and DSP holder, on an open main host window.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/mainwindow/MainWindow.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"

namespace main_window_test {

class Fixture : public project_test::Fixture {
 protected:
  void SetUp() override {
    // Untitled projects go to $TMPDIR: a folder of this test's own.
    char pattern[] = "/tmp/tavro-mainwindow-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    temporary = pattern;
    const char* previous = std::getenv("TMPDIR");
    if (previous) previousTemporary = previous;
    setenv("TMPDIR", temporary.c_str(), 1);
    project_test::Fixture::SetUp();
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String("Tavro/Shared/resources"),
                                          String("UI/Layout"));
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Main")));
    host->open(nullptr, nullptr, String("Main"), UI::Rect(100, 899, 100, 699), false, true,
               UI::Native::HostWindowStyle(), false);
    window = std::make_unique<UI::MainWindow>(canvas.get(), host.get(), engine.get(), &taskMaster, dsp.get(),
                                              instantiator.get(), nullptr, project.get());
  }
  void TearDown() override {
    window.reset();
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    project_test::Fixture::TearDown();
    if (previousTemporary.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", previousTemporary.c_str(), 1);
    project_test::removeTree(temporary);
  }

  std::string temporary;
  std::string previousTemporary;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  std::unique_ptr<UI::MainWindow> window;
};

}  // namespace main_window_test

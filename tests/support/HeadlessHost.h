#pragma once

// A canvas shown in a headless host window, on a display list of its own
// while it lives. The owner makes the canvas, opens the host and makes the
// root window; teardown deletes the root, the host and the canvas, delivers
// what the platform still holds and puts the earlier display list back.
#include <cstdint>
#include <memory>

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/Window.h"

namespace headless_test {

// A key with a character pressed and let go on a host window, delivered now
// as the platform delivers it.
inline void pressKey(UI::Native::HostWindow* target, uint16_t character, unsigned modifiers = 0) {
  for (auto kind : {UI::Native::ScriptedEvent::KeyDown, UI::Native::ScriptedEvent::KeyUp}) {
    UI::Native::ScriptedEvent e;
    e.kind = kind;
    e.target = target;
    e.key.hasCharacter = true;
    e.key.character = character;
    e.key.modifiers = modifiers;
    UI::Native::getHeadlessPlatform().deliver(e);
  }
}

struct HostedCanvas {
  explicit HostedCanvas(const UI::DisplayInfo& display) : displays({display}) {
    previousDisplays = UI::setDisplaySource(&displays);
    UI::Native::getHeadlessPlatform();
  }
  ~HostedCanvas() {
    delete root;
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    UI::setDisplaySource(previousDisplays);
  }
  HostedCanvas(const HostedCanvas&) = delete;
  HostedCanvas& operator=(const HostedCanvas&) = delete;

  // Opens the host on the canvas at width x height with a backing scale,
  // enables drawing and makes the root window, filling the frame.
  void openHost(const char* hostName, const char* title, const char* rootName, int width, int height,
                double backingScale) {
    host.reset(UI::Native::createHostWindow(canvas.get(), hostName));
    host->open(nullptr, nullptr, title, UI::Rect(0, width - 1, 0, height - 1), false, true,
               UI::Native::HostWindowStyle(), false);
    if (auto* platformHost = dynamic_cast<UI::Native::PlatformHostWindow*>(host.get()))
      if (auto* peer = dynamic_cast<UI::Native::HeadlessWindowPeer*>(platformHost->getPeer()))
        peer->setBackingScale(backingScale);
    frame = host->getFrame();
    frame->setDrawEnabled(true);
    root = new UI::Window(frame, nullptr, rootName);
    root->setBounds(0, 0, width, height);
  }

  UI::HeadlessDisplaySource displays;
  UI::DisplaySource* previousDisplays = nullptr;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  UI::Frame* frame = nullptr;
  UI::Window* root = nullptr;
};

}  // namespace headless_test

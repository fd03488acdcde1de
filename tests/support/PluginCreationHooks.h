#pragma once

// What a plug-in editor's canvas makes of the common widget kinds: the
// product's focus indicator and scroll bars, the framework's push buttons.
#include <memory>

#include <gtest/gtest.h>

#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Frame.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroScrollBar.h"
#include "ui/widgets/saffron/SaffronProperFocusIndicator.h"

namespace TestSupport {

inline void expectPluginCreationHooks(UI::Frame* frame) {
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(dynamic_cast<UI::SaffronProperFocusIndicator*>(frame->getFocusIndicatorWindow()), nullptr);
  UI::CreationHooks* hooks = frame->getCanvas()->getCreationHooks();
  ASSERT_NE(hooks, nullptr);
  std::unique_ptr<UI::ScrollBar> bar(
      hooks->createScrollBar(frame, nullptr, String("Probe Scroll Bar"), UI::OrientationVertical));
  EXPECT_NE(dynamic_cast<UI::TavroScrollBar*>(bar.get()), nullptr);
  std::unique_ptr<UI::PushButton> button(
      hooks->createPushButton(frame, nullptr, String("Probe Button"), String("OK"), String()));
  EXPECT_EQ(dynamic_cast<UI::TavroPushButton*>(button.get()), nullptr);
}

}  // namespace TestSupport

#include "app/dialogs/UserMessage.h"

#include <memory>

#include <gtest/gtest.h>

#include "app/dialogs/tests/MessageBoxSupport.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"

namespace {

// A default answer that its button kind does not offer becomes 0; a kind
// beyond the table keeps whatever it was given.
TEST(UserMessage, KeepsOnlyDefaultAnswersItsButtonsOffer) {
  const struct {
    unsigned buttons, answer, kept;
  } cases[] = {
      {0, 0, 0}, {0, 1, 1}, {0, 2, 0}, {1, 2, 2}, {1, 3, 0}, {2, 1, 0}, {2, 3, 3}, {2, 4, 4},
      {3, 2, 2}, {3, 1, 0}, {3, 5, 0}, {4, 5, 5}, {4, 3, 0}, {4, 2, 2}, {7, 9, 9}, {0, 40, 0},
  };
  for (const auto& c : cases) {
    const UI::UserMessage m(c.buttons, c.answer, 1);
    EXPECT_EQ(m.buttons, c.buttons);
    EXPECT_EQ(m.defaultAnswer, c.kept) << "buttons " << c.buttons << " answer " << c.answer;
    EXPECT_TRUE(m.text.IsEmpty());
    EXPECT_TRUE(m.title.IsEmpty());
  }
}

class UserMessageViewTest : public ::testing::Test {
 protected:
  UserMessageViewTest() {
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String(""), String("UI/Layout"));
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Main")));
  }
  ~UserMessageViewTest() override {
    view.reset();
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
  }
  bool raise(unsigned buttons, const char* title) {
    UI::UserMessage m(buttons, 0, 1);
    m.title = String(title);
    m.text = String("Text of ") + String(title);
    UI::UserMessageCommand command(nullptr, m);
    EXPECT_EQ(command.id, String("User Message Command"));
    return canvas->getCommandManager()->dispatchInvocation(command);
  }

  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  std::unique_ptr<UI::UserMessageView> view;
};

// Without a window server nothing is shown: a notice reports true, the
// questions their safe answer, a kind beyond the table false; each message
// reaches the view in order. Before the view and after it, nothing takes it.
TEST_F(UserMessageViewTest, ReportsEachKindsAnswer) {
  EXPECT_FALSE(raise(0, "Early"));
  view = std::make_unique<UI::UserMessageView>(host.get());
  EXPECT_TRUE(raise(0, "Notice"));
  EXPECT_FALSE(raise(1, "OkCancel"));
  EXPECT_FALSE(raise(2, "YesNo"));
  EXPECT_FALSE(raise(3, "YesNoCancel"));
  EXPECT_FALSE(raise(4, "Retry"));
  EXPECT_FALSE(raise(7, "Unknown"));
  Command::CommandInvocation plain(String("User Message Command"));
  EXPECT_FALSE(canvas->getCommandManager()->dispatchInvocation(plain));
  ASSERT_EQ(view->getMessages().size(), 6u);
  EXPECT_EQ(view->getMessages()[0].title, String("Notice"));
  EXPECT_EQ(view->getMessages()[0].text, String("Text of Notice"));
  EXPECT_EQ(view->getMessages()[5].buttons, 7u);
  view.reset();
  EXPECT_FALSE(raise(0, "Late"));
}

// With a window server the notice is a box with one OK button, titled
// and texted as the message.
TEST_F(UserMessageViewTest, ShowsANoticeAsABoxWithOneButton) {
  UI::Native::HeadlessPlatformSupport& platform = UI::Native::getHeadlessPlatform();
  platform.setWindowServer(true);
  view = std::make_unique<UI::UserMessageView>(host.get());
  UI::Native::ShowingMessageBox shown;
  bool seen = false;
  platform.queueRun([&] {
    seen = UI::Native::getShowingMessageBox(shown);
    if (!seen) return;
    dialog_test::clickMessageBoxButton(shown, 0);
  });
  EXPECT_TRUE(raise(0, "Can't Find .TVN"));
  platform.setWindowServer(false);
  ASSERT_TRUE(seen);
  EXPECT_EQ(shown.title, String("Can't Find .TVN"));
  EXPECT_EQ(shown.text, String("Text of Can't Find .TVN"));
  EXPECT_EQ(shown.buttons, (std::vector<String>{String("OK")}));
}

// With a window server each question reports the answer clicked: true for
// the affirmative button only.
TEST_F(UserMessageViewTest, QuestionsReportTheClickedAnswer) {
  UI::Native::HeadlessPlatformSupport& platform = UI::Native::getHeadlessPlatform();
  platform.setWindowServer(true);
  view = std::make_unique<UI::UserMessageView>(host.get());
  const struct {
    unsigned buttons;
    const char* click;
    bool reported;
  } cases[] = {{1, "OK", true},   {1, "Cancel", false}, {2, "Yes", true},      {2, "No", false},
               {3, "Yes", true},  {3, "No", false},     {3, "Cancel", false},  {4, "Retry", true},
               {4, "Cancel", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " click " << c.click);
    bool clicked = false;
    platform.queueRun([&] {
      UI::Native::ShowingMessageBox shown;
      if (!UI::Native::getShowingMessageBox(shown)) return;
      for (size_t b = 0; b < shown.buttons.size(); ++b) {
        if (shown.buttons[b] != String(c.click)) continue;
        dialog_test::clickMessageBoxButton(shown, b);
        clicked = true;
      }
    });
    EXPECT_EQ(raise(c.buttons, "Question"), c.reported);
    EXPECT_TRUE(clicked);
  }
  platform.setWindowServer(false);
}

// A question box closed with its window's close button reports false, as
// its negative answer does: a question whose Yes does something leaves it
// undone.
TEST_F(UserMessageViewTest, AQuestionClosedWithoutAnAnswerReportsFalse) {
  UI::Native::HeadlessPlatformSupport& platform = UI::Native::getHeadlessPlatform();
  platform.setWindowServer(true);
  view = std::make_unique<UI::UserMessageView>(host.get());
  for (unsigned buttons : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(buttons);
    bool closed = false;
    platform.queueRun([&] {
      UI::Native::ShowingMessageBox shown;
      if (!UI::Native::getShowingMessageBox(shown)) return;
      UI::Native::ScriptedEvent e;
      e.kind = UI::Native::ScriptedEvent::CloseButton;
      e.target = shown.host;
      platform.deliver(e);
      closed = true;
    });
    EXPECT_FALSE(raise(buttons, "Question"));
    EXPECT_TRUE(closed);
  }
  platform.setWindowServer(false);
}

// With a window server the default answer's button comes first (a kind
// 3 box keeps Yes, Cancel, No), the box takes the message's style, and a
// kind beyond the table shows nothing.
TEST_F(UserMessageViewTest, TheDefaultAnswerLeadsTheButtonsAndTheStyleReachesTheBox) {
  UI::Native::HeadlessPlatformSupport& platform = UI::Native::getHeadlessPlatform();
  platform.setWindowServer(true);
  view = std::make_unique<UI::UserMessageView>(host.get());
  using Names = std::vector<String>;
  const struct {
    unsigned buttons, answer;
    int style;
    Names shown;  // empty: no box
  } cases[] = {
      {0, 1, 1, {String("OK")}},
      {1, 1, 0, {String("OK"), String("Cancel")}},
      {1, 2, 2, {String("Cancel"), String("OK")}},
      {1, 0, 3, {String("Cancel"), String("OK")}},
      {2, 3, 1, {String("Yes"), String("No")}},
      {2, 4, 0, {String("No"), String("Yes")}},
      {2, 0, 4, {String("No"), String("Yes")}},
      {3, 3, 2, {String("Yes"), String("Cancel"), String("No")}},
      {3, 4, 0, {String("Yes"), String("Cancel"), String("No")}},
      {4, 5, 1, {String("Retry"), String("Cancel")}},
      {4, 2, 0, {String("Cancel"), String("Retry")}},
      {7, 1, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " answer " << c.answer << " style " << c.style);
    bool seen = false;
    UI::Native::ShowingMessageBox shown;
    platform.queueRun([&] {
      seen = UI::Native::getShowingMessageBox(shown);
      if (!seen) return;
      // Dismissed with its last button.
      dialog_test::clickMessageBoxButton(shown, shown.buttonRects.size() - 1);
    });
    UI::UserMessage m(c.buttons, c.answer, c.style);
    m.title = String("Title");
    m.text = String("Text");
    UI::UserMessageCommand command(nullptr, m);
    const bool result = canvas->getCommandManager()->dispatchInvocation(command);
    platform.clearScript();
    EXPECT_EQ(seen, !c.shown.empty());
    if (c.shown.empty()) {
      EXPECT_FALSE(result);
      continue;
    }
    EXPECT_EQ(shown.buttons, c.shown);
    EXPECT_EQ(shown.alertStyle, UI::Native::alertStyleForIndex(static_cast<unsigned>(c.style)));
    EXPECT_EQ(shown.text, String("Text"));
  }
  platform.setWindowServer(false);
}

}  // namespace

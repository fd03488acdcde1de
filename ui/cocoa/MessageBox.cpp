/*
 * Builds application-modal message boxes and runs them until they are answered. Each question
 * function checks for a window server, puts its buttons in order and calls runAlert, which places
 * a MessageBoxWindow in a host window of its own and runs the main loop until a button is chosen
 * or that host is destroyed. The window only records the index of the choice; the question turns
 * it into its answer by the button's label or position. Boxes being shown are kept on a stack, and
 * getShowingMessageBox reports the top one.
 */
#include "ui/cocoa/MessageBox.h"

#include "devtools/automation/TestAutomation.h"

#include <algorithm>
#include <memory>

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {
namespace Native {

// The result also picks the colour of the icon square in draw: 2 is red, 1 is amber, and 0 and -1
// are both blue.
int alertStyleForIndex(unsigned style) {
  switch (style) {
    case 0: return 0;
    case 1: return 2;  // critical
    case 2: return 1;  // warning
    case 3:
    case 4: return 0;
    default: return -1;
  }
}

bool hasWindowServer() { return getPlatformSupport().hasWindowServer(); }

namespace {

const int kWidth = 420, kPadding = 20, kButtonWidth = 90, kButtonHeight = 24, kGap = 10;
// The title bar across the top: drawn by the box, as no window manager may
// be there to draw one (a plug-in's host, a bare X server).
const int kTitleHeight = 26;
const unsigned kTitleFill = 0xFF3A3D42u, kTitleLine = 0xFF24262Au, kTitleText = 0xFFF2F2F2u;

// The canvas that a box's window lives on: the parent's, the main window's,
// or one of the boxes' own.
Canvas* canvasFor(NativeView* pParent) {
  // A null parent, or one whose host has no canvas, falls through to the main window's view.
  for (NativeView* v : {pParent, getMainWindowContentView()})
    if (v && v->getHostWindow() && v->getHostWindow()->getCanvas()) return v->getHostWindow()->getCanvas();
  // Made at the first need and kept until the program ends; later boxes without another canvas
  // share it.
  static std::unique_ptr<Canvas> own;
  if (!own) own = std::make_unique<Canvas>("MessageBox", 0, 0, "", "UI/Layout");
  return own.get();
}

// Greedy wrapping to a pixel width. Characters collect in word, and flushWord moves them to line
// at a space, a newline or the end. Several spaces in a row count as one, since flushing an empty
// word does nothing. An empty line in the text is kept: "a\n\nb" gives "a", "" and "b". The result
// is never empty: empty text gives one empty line.
std::vector<String> wrap(Font* f, const String& text, int width) {
  std::vector<String> lines;
  std::string line, word;
  const std::string s = text.CStr();
  // With no font there is nothing to measure, so everything fits and only newlines break the text.
  auto fits = [&](const std::string& t) { return !f || f->getTextWidth(String(t.c_str())) <= width; };
  // The length of the longest start of w that fits on a line of its own,
  // in whole UTF-8 characters, ended after its last '/' when it has one: a
  // path too long for a line is broken between its folders.
  auto fittingStart = [&](const std::string& w) {
    size_t best = 0;
    for (size_t end = 1; end <= w.size(); ++end) {
      // A byte of the form 10xxxxxx continues a character; ending before it would cut that
      // character in two.
      if (end < w.size() && (static_cast<unsigned char>(w[end]) & 0xC0) == 0x80) continue;
      if (!fits(w.substr(0, end))) break;
      best = end;
    }
    if (best == 0) {
      // Not even one character fits: it goes alone.
      best = 1;
      while (best < w.size() && (static_cast<unsigned char>(w[best]) & 0xC0) == 0x80) ++best;
      return best;
    }
    // Take "/usr/share/fonts" with room for 12 bytes: the last slash within them is at index 10,
    // so 11 is returned and the line reads "/usr/share/". A slash at index 0 is passed over, as it
    // would leave a line with nothing but "/".
    const size_t slash = w.rfind('/', best - 1);
    if (best < w.size() && slash != std::string::npos && slash > 0 && slash + 1 < best) return slash + 1;
    return best;
  };
  // Adds the pending word to the open line when both fit together; otherwise the open line is
  // finished and the word starts the next one.
  auto flushWord = [&] {
    if (word.empty()) return;
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (fits(candidate)) {
      line = candidate;
      word.clear();
      return;
    }
    if (!line.empty()) {
      lines.push_back(String(line.c_str()));
      line.clear();
    }
    // A word wider than a line is cut over as many lines as it needs.
    while (!fits(word)) {
      const size_t cut = fittingStart(word);
      // A single character wider than the line can't be cut further; without this exit the loop
      // would not end.
      if (cut >= word.size()) break;
      lines.push_back(String(word.substr(0, cut).c_str()));
      word.erase(0, cut);
    }
    // The rest of the word stays open rather than finished, so that following words can still join
    // it.
    line = word;
    word.clear();
  };
  for (char c : s) {
    if (c == '\n') {
      flushWord();
      lines.push_back(String(line.c_str()));
      line.clear();
    } else if (c == ' ') {
      flushWord();
    } else {
      word += c;
    }
  }
  flushWord();
  if (!line.empty() || lines.empty()) lines.push_back(String(line.c_str()));
  return lines;
}

// The content of a box: it lays out and draws the title bar, icon, text and buttons and turns
// mouse and keys into a choice. It does not close anything itself; runAlert polls isDone and takes
// it down.
class MessageBoxWindow : public Window {
 public:
  MessageBoxWindow(Frame* pFrame, const String& title, const String& text, std::vector<String> buttons,
                   int alertStyle)
      : Window(pFrame, nullptr, "MessageBox"), m_buttons(std::move(buttons)), m_nStyle(alertStyle) {
    Font* f = font();
    // Drawn from kPadding + 44 (beside the icon) to the right padding.
    m_lines = wrap(f, text, kWidth - 2 * kPadding - 44);
    // One line: a title too long for the bar ends in an ellipsis.
    m_title = fitted(f, title, kWidth - 2 * kGap);
    // Without a font a line counts as 14 high, so the box still gets a sensible size.
    const int lineHeight = f ? f->getLineHeight() : 14;
    // At least 40, so that the icon square of 32 has room beside a short text.
    const int textHeight = std::max(40, static_cast<int>(m_lines.size()) * lineHeight);
    // Needs m_title to be set already, as titleHeight reads it. With a title and a text of 40 the
    // height is 26 + 20 + 40 + 20 + 24 + 20 = 150.
    setBounds(0, 0, kWidth, titleHeight() + kPadding + textHeight + kPadding + kButtonHeight + kPadding);
  }

  // No bar for an empty title.
  int titleHeight() const { return m_title.IsEmpty() ? 0 : kTitleHeight; }
  const String& shownTitle() const { return m_title; }

  // Edges are inclusive. At the width of 420, button 0 spans 310 to 399 and button 1 spans 210 to
  // 299. Drawing, hit tests and getShowingMessageBox share this layout, so a change here moves all
  // three together.
  Rect buttonRect(unsigned i) const {
    // The first button is the rightmost.
    const int right = getWidth() - kPadding - static_cast<int>(i) * (kButtonWidth + kGap);
    const int top = getHeight() - kPadding - kButtonHeight;
    return Rect(right - kButtonWidth, right - 1, top, top + kButtonHeight - 1);
  }
  const std::vector<String>& buttons() const { return m_buttons; }
  int chosen() const { return m_nChosen; }
  bool isDone() const { return m_bDone; }
  void choose(int i) {
    m_nChosen = i;
    m_bDone = true;
  }

  // Without a font the background, title bar and icon square are still painted, but neither text
  // nor buttons.
  void draw(DrawContext& dc) override {
    dc.fillRect(getLocalRect(), 1, 0xFFECECECu, 255);
    const int top = titleHeight();
    Font* f = font();
    if (top > 0) {
      dc.fillRect(Rect(0, getWidth() - 1, 0, top - 1), 1, kTitleFill, 255);
      dc.fillRect(Rect(0, getWidth() - 1, top - 1, top - 1), 1, kTitleLine, 255);
      if (f) {
        const int w = f->getTextWidth(m_title);
        dc.drawText(f, Point((getWidth() - w) / 2, (top - f->getLineHeight()) / 2), m_title, kTitleText, 255);
      }
    }
    const unsigned icon = m_nStyle == 2 ? 0xFFD03030u : (m_nStyle == 1 ? 0xFFE0A020u : 0xFF4A80D0u);
    dc.fillRect(Rect(kPadding, kPadding + 31, top + kPadding, top + kPadding + 31), 1, icon, 255);
    if (!f) return;
    int y = top + kPadding;
    for (const String& line : m_lines) {
      dc.drawText(f, Point(kPadding + 44, y), line, 0xFF101010u, 255);
      y += f->getLineHeight();
    }
    for (unsigned i = 0; i < m_buttons.size(); ++i) {
      const Rect r = buttonRect(i);
      // The first button is the one that Return chooses, so it stands out in blue with white text.
      dc.fillRect(r, 1, i == 0 ? 0xFF3874D8u : 0xFFFFFFFFu, 255);
      dc.fillRect(r, 0, 0xFF9A9A9Au, 255);
      const int w = f->getTextWidth(m_buttons[i]);
      dc.drawText(f, Point((r.left + r.right - w) / 2, r.top + (kButtonHeight - f->getLineHeight()) / 2), m_buttons[i],
                  i == 0 ? 0xFFFFFFFFu : 0xFF101010u, 255);
    }
  }

  // A press only marks the button under it; the choice is made on release, and only over the same
  // button. Sliding off before letting go therefore takes the press back.
  bool onMouseLeftPress(const Point& p, unsigned) override {
    for (unsigned i = 0; i < m_buttons.size(); ++i)
      if (buttonRect(i).contains(p)) m_nPressed = static_cast<int>(i);
    return true;
  }
  bool onMouseLeftRelease(const Point& p, unsigned) override {
    if (m_nPressed >= 0 && buttonRect(static_cast<unsigned>(m_nPressed)).contains(p)) choose(m_nPressed);
    m_nPressed = -1;
    return true;
  }
  // Return chooses the first button. Escape looks for a button labelled "Cancel", so in a box
  // without one, such as Yes and No, it does nothing. Every key is reported as handled.
  bool onKeyDown(unsigned key, unsigned, bool) override {
    if (key == KEY_RETURN || key == KEY_NUMPAD_ENTER) {
      if (!m_buttons.empty()) choose(0);
      return true;
    }
    if (key == KEY_ESCAPE) {
      for (unsigned i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i] == "Cancel") choose(static_cast<int>(i));
      return true;
    }
    return true;
  }

 private:
  Font* font() { return getCanvas() ? getCanvas()->getFont() : nullptr; }

  // The dots are measured together with the text, so the shortened title fits with them. When not
  // one character fits, "..." alone is left.
  static String fitted(Font* f, const String& text, int width) {
    if (!f || f->getTextWidth(text) <= width) return text;
    std::string s = text.StdString();
    while (!s.empty() && f->getTextWidth(String((s + "...").c_str())) > width) {
      // The last whole UTF-8 character goes.
      size_t last = s.size() - 1;
      while (last > 0 && (static_cast<unsigned char>(s[last]) & 0xC0) == 0x80) --last;
      s.erase(last);
    }
    return String((s + "...").c_str());
  }

  String m_title;
  std::vector<String> m_lines;
  std::vector<String> m_buttons;
  int m_nStyle;
  int m_nChosen = -1;
  // The button marked by the last press, -1 for none.
  int m_nPressed = -1;
  bool m_bDone = false;
};

// Application-modal: presses and keys meant for other windows go nowhere.
class ModalSession : public PopupSession {
 public:
  explicit ModalSession(HostWindow* pHost) : m_pHost(pHost) {}
  bool ownsView(const NativeView* pView) const override { return pView && pView == m_pHost->getNativeView(); }
  bool outsidePress() override { return true; }
  // True takes the key away from any other view; false for the box's own view lets the key go on
  // to onKeyDown.
  bool handleKey(const NativeView* pView, bool, const NativeKeyEvent&) override { return !ownsView(pView); }

 private:
  HostWindow* m_pHost;
};

// Both pointers are borrowed from runAlert, which removes the entry before it returns.
struct Showing {
  HostWindow* host;
  MessageBoxWindow* box;
  String title;
  String text;
  int style;
};

// A stack, because the main loop runs inside runAlert and may open another box before the first is
// answered.
std::vector<Showing>& showing() {
  static std::vector<Showing> s;
  return s;
}

// Runs one box; the index of the chosen button, -1 when none was chosen.
int runAlert(NativeView* pParent, const String& title, const String& text, unsigned style,
             const std::vector<String>& buttons) {
  Canvas* canvas = canvasFor(pParent);
  std::unique_ptr<HostWindow> host(createHostWindow(canvas, "MessageBox HostWindow"));
  Frame* frame = host->getFrame();
  frame->setDrawEnabled(true);
  frame->setDesignModeBlocked(true);
  auto* box = new MessageBoxWindow(frame, title, text, buttons, alertStyleForIndex(style));
  const int w = box->getWidth(), h = box->getHeight();
  frame->setRootWindow(box);
  frame->setFocus(box);
  HostWindowStyle windowStyle;
  windowStyle.resizable = false;
  windowStyle.minimizable = false;
  windowStyle.maximizable = false;
  windowStyle.closable = false;
  DisplayInfo display;
  // Used when no main display is known: 1280 by 800, with inclusive edges.
  Rect area(0, 1279, 0, 799);
  if (getDisplaySource().getMainDisplay(display))
    area = getBestScreenRect(Rect(static_cast<int>(display.x), static_cast<int>(display.x + display.width) - 1,
                                  static_cast<int>(display.y), static_cast<int>(display.y + display.height) - 1));
  // Centred across, with a third of the free height above. In the fallback area a box of 420 by
  // 150 starts at 430, 216.
  const Rect r(area.left + (area.width() - w) / 2, area.left + (area.width() - w) / 2 + w - 1,
               area.top + (area.height() - h) / 3, area.top + (area.height() - h) / 3 + h - 1);
  // Drawn in the box, and given to its window for a window manager's list.
  host->open(nullptr, nullptr, title, r, false, true, windowStyle, true);
  host->bringToFront(false, true);
  ModalPanelScope panel;
  Canvas::InputBlocker blocker(canvas, frame);
  ModalSession modal(host.get());
  pushPopupSession(&modal);
  // Locals go in reverse order of declaration: the entry in showing is popped first, then the
  // session, and only then are modal and host destroyed. This also holds when an exception leaves
  // the function.
  struct PopSession {
    ModalSession& s;
    ~PopSession() { popPopupSession(&s); }
  } popSession{modal};
  showing().push_back(Showing{host.get(), box, title, text, alertStyleForIndex(style)});
  struct Pop {
    ~Pop() { showing().pop_back(); }
  } pop;
  TestAutomation::ScopedDialogReport report(title, text);
  // Closing the box's window (its host going away) ends it without a choice.
  bool gone = false;
  // The handler refers to a local, so it is disconnected as soon as the loop ends and before host
  // is closed below.
  SignalConnection c = host->destroying.connect([&gone](HostWindow*) { gone = true; });
  getPlatformSupport().getMainLoop().runUntil([box, &gone] { return gone || box->isDone(); });
  c.disconnect();
  const int chosen = gone ? -1 : box->chosen();
  // The frame lets go of the box before it is deleted, so that it keeps no pointer to it.
  frame->setRootWindow(nullptr);
  delete box;
  host->close();
  return chosen;
}

}  // namespace

// Reports the innermost box. When none is shown, out is left as it was.
bool getShowingMessageBox(ShowingMessageBox& out) {
  if (showing().empty()) return false;
  const Showing& s = showing().back();
  out.host = s.host;
  out.title = s.title;
  out.text = s.text;
  out.alertStyle = s.style;
  out.buttons = s.box->buttons();
  out.buttonRects.clear();
  for (unsigned i = 0; i < out.buttons.size(); ++i) out.buttonRects.push_back(s.box->buttonRect(i));
  return true;
}

void showMessage(NativeView* pParent, const String& title, const String& text, int, unsigned style) {
  if (!hasWindowServer()) return;
  runAlert(pParent, title, text, style, {String("OK")});
}

// The answer is read from the label, not the index, because the order varies: with bCancelDefault
// "OK" is index 1. The test for -1 comes first, as that value can't index the list.
bool askOkCancel(NativeView* pParent, const String& title, const String& text, bool bCancelDefault, int,
                 unsigned style) {
  if (!hasWindowServer()) return false;
  const std::vector<String> buttons = bCancelDefault ? std::vector<String>{"Cancel", "OK"}
                                                     : std::vector<String>{"OK", "Cancel"};
  const int chosen = runAlert(pParent, title, text, style, buttons);
  return chosen >= 0 && buttons[static_cast<size_t>(chosen)] == "OK";
}

bool askYesNo(NativeView* pParent, const String& title, const String& text, bool bNoDefault, int, unsigned style) {
  if (!hasWindowServer()) return false;
  const std::vector<String> buttons = bNoDefault ? std::vector<String>{"No", "Yes"} : std::vector<String>{"Yes", "No"};
  const int chosen = runAlert(pParent, title, text, style, buttons);
  return chosen >= 0 && buttons[static_cast<size_t>(chosen)] == "Yes";
}

bool askYesNoCancel(bool& bCancelled, NativeView* pParent, const String& title, const String& text, bool, int,
                    unsigned style) {
  if (!hasWindowServer()) {
    // The safe choice: nothing is done.
    bCancelled = true;
    return false;
  }
  const int chosen = runAlert(pParent, title, text, style, {String("Yes"), String("Cancel"), String("No")});
  // Yes is 0 and No is 2. Anything else, including -1 when the window went away, is a cancel and
  // so is not mistaken for a No.
  bCancelled = chosen != 0 && chosen != 2;
  return chosen == 0;
}

// With bCancelDefault, Return answers false, since "Cancel" is then the first button.
bool askRetryCancel(NativeView* pParent, const String& title, const String& text, bool bCancelDefault, int,
                    unsigned style) {
  if (!hasWindowServer()) return false;
  const std::vector<String> buttons = bCancelDefault ? std::vector<String>{"Cancel", "Retry"}
                                                     : std::vector<String>{"Retry", "Cancel"};
  const int chosen = runAlert(pParent, title, text, style, buttons);
  return chosen >= 0 && buttons[static_cast<size_t>(chosen)] == "Retry";
}

}  // namespace Native
}  // namespace UI

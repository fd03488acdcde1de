/*
 * Runs an in-place text edit over a frame and blocks in the main loop until it ends.
 * runInlineEditor registers an EditSession as a popup session; the session makes an EditField,
 * gives it the focus, and passes on the presses and keys that edit text or move the caret. An
 * ending key, a press outside the field, the host losing key status or its destruction marks the
 * session done, which the loop's predicate sees. Committed text is copied back into the request,
 * and a press that ended the edit is posted to its view afterwards.
 */
#include "ui/cocoa/InlineEditor.h"

#include <algorithm>
#include <memory>

#include "TsBase/Util/Pasteboard.h"
#include "ui/cocoa/FrameView.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {
namespace Native {

namespace {

// The byte index of the code point before or after a position of UTF-8 text.
size_t previousCodePoint(const std::string& s, size_t i) {
  if (i == 0) return 0;
  // Steps back over continuation bytes (10xxxxxx) to a lead byte. In the bytes 61 C3 A9, position
  // 3 goes to 2, which is a continuation byte, and then to 1.
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

size_t nextCodePoint(const std::string& s, size_t i) {
  // At the end the result stays s.size(), so a loop over positions needs its own exit there.
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// The field: text, caret and selection, drawn over the widget.
class EditField : public Window {
 public:
  EditField(Frame* pFrame, const Rect& r, const String& text, int alignment)
      : Window(pFrame, nullptr, "InlineEditor Field"), m_text(text.CStr()), m_nAlignment(alignment) {
    setBounds(r.left, r.top, r.width(), r.height());
    // The whole text starts out selected, so the first typed character replaces it.
    selectAll();
  }

  const std::string& text() const { return m_text; }
  void selectAll() {
    m_anchor = 0;
    m_caret = m_text.size();
    invalidate(checked_value<Rect>());
  }
  bool hasSelection() const { return m_anchor != m_caret; }
  std::string selection() const {
    const size_t a = std::min(m_anchor, m_caret), b = std::max(m_anchor, m_caret);
    return m_text.substr(a, b - a);
  }
  // Without a selection a equals b, so this is a plain insert at the caret. Both ends land behind
  // the new text, which leaves nothing selected.
  void replaceSelection(const std::string& s) {
    const size_t a = std::min(m_anchor, m_caret), b = std::max(m_anchor, m_caret);
    m_text.replace(a, b - a, s);
    m_caret = m_anchor = a + s.size();
    invalidate(checked_value<Rect>());
  }
  // With extend the anchor stays put and the selection grows or shrinks from it; otherwise both
  // ends meet at the new position.
  void moveCaret(size_t to, bool extend) {
    m_caret = to;
    if (!extend) m_anchor = to;
    invalidate(checked_value<Rect>());
  }

  // Keys as they are typed; answers whether the edit goes on.
  void key(const NativeKeyEvent& e) {
    const bool shift = (e.modifiers & NativeShift) != 0;
    switch (e.character) {
      case 127:  // backspace
        // With nothing selected, the anchor moves back one code point to make a selection that the
        // next line deletes. At position 0 it stays there and nothing is removed.
        if (!hasSelection()) m_anchor = previousCodePoint(m_text, m_caret);
        replaceSelection(std::string());
        return;
      case 0xF728:  // forward delete
        if (!hasSelection()) m_anchor = nextCodePoint(m_text, m_caret);
        replaceSelection(std::string());
        return;
      case 0xF702:
        // Without shift, a selection collapses to its left edge instead of moving the caret by
        // one. With anchor 1 and caret 3 in "abcd" the caret goes to 1; with shift it goes to 2
        // and the anchor stays at 1.
        moveCaret(hasSelection() && !shift ? std::min(m_anchor, m_caret) : previousCodePoint(m_text, m_caret), shift);
        return;
      case 0xF703:
        moveCaret(hasSelection() && !shift ? std::max(m_anchor, m_caret) : nextCodePoint(m_text, m_caret), shift);
        return;
      case 0xF729:
        moveCaret(0, shift);
        return;
      case 0xF72B:
        moveCaret(m_text.size(), shift);
        return;
      default: break;
    }
    const std::string typed = e.text.CStr();
    // Control characters are dropped. The unsigned cast matters where char is signed: the lead
    // byte of a multi-byte character would otherwise be negative and fail the test against 32.
    if (!typed.empty() && static_cast<unsigned char>(typed[0]) >= 32 && typed[0] != 127) replaceSelection(typed);
  }

  // Takes a point in field coordinates and puts the caret at the code point boundary nearest to
  // it, measuring the width of the text before each boundary. On a tie the earlier boundary wins;
  // without a font the caret goes to 0.
  void pressAt(const Point& p) {
    Font* f = font();
    size_t best = 0;
    if (f) {
      const int origin = textLeft();
      int bestDistance = 1 << 30;
      for (size_t i = 0; i <= m_text.size(); i = nextCodePoint(m_text, i)) {
        const int x = origin + f->getTextWidth(String(m_text.substr(0, i).c_str()));
        if (std::abs(x - p.x) < bestDistance) {
          bestDistance = std::abs(x - p.x);
          best = i;
        }
        // Needed to end the loop: nextCodePoint returns the size again at the end, so i <= size
        // would hold forever.
        if (i == m_text.size()) break;
      }
    }
    moveCaret(best, false);
  }

  bool onMouseLeftPress(const Point& p, unsigned) override {
    pressAt(p);
    return true;
  }
  bool onMouseLeftDoubleClick(const Point& p, unsigned) override {
    pressAt(p);
    return true;
  }

  void draw(DrawContext& dc) override {
    dc.fillRect(getLocalRect(), 1, 0xFFFFFFFFu, 255);
    dc.fillRect(getLocalRect(), 0, 0xFF5A8FD8u, 255);
    Font* f = font();
    if (!f) return;
    const int left = textLeft();
    const int top = (getHeight() - f->getLineHeight()) / 2;
    if (hasSelection()) {
      const size_t a = std::min(m_anchor, m_caret), b = std::max(m_anchor, m_caret);
      const int x0 = left + f->getTextWidth(String(m_text.substr(0, a).c_str()));
      const int x1 = left + f->getTextWidth(String(m_text.substr(0, b).c_str()));
      // Right and bottom edges are inclusive, hence x1 - 1 for a band that stops just before the
      // pixel where the following text starts.
      dc.fillRect(Rect(x0, x1 - 1, 2, getHeight() - 3), 1, 0xFFB4D5FEu, 255);
    }
    dc.drawText(f, Point(left, top), String(m_text.c_str()), 0xFF000000u, 255);
    if (!hasSelection()) {
      const int x = left + f->getTextWidth(String(m_text.substr(0, m_caret).c_str()));
      dc.fillRect(Rect(x, x, 3, getHeight() - 4), 1, 0xFF000000u, 255);
    }
  }

 private:
  Font* font() { return getCanvas() ? getCanvas()->getFont() : nullptr; }
  // The x of the text's first pixel, shared by drawing and hit testing so that both agree. For a
  // field 100 wide and text 40 wide: 30 with alignment 1, 56 with alignment 2, and 4 otherwise.
  int textLeft() {
    Font* f = font();
    const int w = f ? f->getTextWidth(String(m_text.c_str())) : 0;
    if (m_nAlignment == 1) return (getWidth() - w) / 2;
    if (m_nAlignment == 2) return getWidth() - 4 - w;
    return 4;
  }

  std::string m_text;
  int m_nAlignment;
  size_t m_anchor = 0, m_caret = 0;
};

// One running edit.
class EditSession : public PopupSession, public Trackable {
 public:
  EditSession(InlineEditRequest& request, HostWindow* pHost) : m_request(request) {
    m_pView = pHost->getNativeView();
    const int width = request.width.valid() ? request.width.get() : 100;
    Font* f = request.frame->getCanvas() ? request.frame->getCanvas()->getFont() : nullptr;
    const int fitted = f ? f->getLineHeight() + 6 : 0;
    const int h = fitted > 0 ? fitted : 22;
    // Inclusive edges around the centre: a centre x of 200 and a width of 100 give 150 to 249.
    const Rect r(request.centre.x - width / 2, request.centre.x - width / 2 + width - 1, request.centre.y - h / 2,
                 request.centre.y - h / 2 + h - 1);
    m_pField = new EditField(request.frame, r, request.text, request.alignment);
    // The session deletes the field itself, either in its destructor or when the host window is
    // destroyed.
    m_pField->setDeleteWithParent(false);
    // Read before the field takes the focus, or the field itself would be remembered.
    m_saveFocus = request.frame->getFocusWindow();
    request.frame->setFocus(m_pField);
    m_destroying = pHost->destroying.connect(this, [this](HostWindow*) {
      // The window goes away under the edit: a cancel.
      m_bCancelled = true;
      m_bDone = true;
      m_bWindowGone = true;
      delete m_pField;
      m_pField = nullptr;
    });
    // Done without the cancelled flag, so losing key status commits the text.
    m_resigned = pHost->resignedKey.connect(this, [this] { m_bDone = true; });
  }
  ~EditSession() override {
    // Events held for a press that was never handed on go on.
    if (m_pending) postPressAfterPopup(nullptr, {});
    m_destroying.disconnect();
    m_resigned.disconnect();
    if (m_pField) {
      // The frame is fetched through the field, so this has to come before the delete.
      Frame* frame = m_pField->getFrame();
      delete m_pField;
      if (frame && !m_bWindowGone && m_saveFocus) frame->setFocus(m_saveFocus);
    }
  }

  bool isDone() const { return m_bDone; }
  bool isCancelled() const { return m_bCancelled; }
  bool endedByReturn() const { return m_bByReturn; }
  String text() const { return m_pField ? String(m_pField->text().c_str()) : String(); }
  EditField* field() const { return m_pField; }

  bool ownsView(const NativeView* pView) const override { return pView == m_pView; }

  // Only a left press inside the field stays in the edit. A right press there ends it, just as a
  // press elsewhere does.
  bool handlePress(const NativeView* pView, const NativeMouseEvent& e, bool bRight) override {
    if (m_bDone) return false;
    if (pView == m_pView && m_pField && !bRight) {
      const Rect r = m_pField->getRect().offset(0, 0);
      const Point& at = m_pField->getAbsolutePosition();
      const Rect abs(at.x, at.x + r.width() - 1, at.y, at.y + r.height() - 1);
      // Later presses with another click count arrive as single clicks.
      if (abs.contains(canvasPointForLocation(e.x, e.y))) {
        m_pField->pressAt(Point(static_cast<int>(e.x) - at.x, static_cast<int>(e.y) - at.y));
        return true;
      }
    }
    // Elsewhere: the edit is committed, and the press acts afterwards; the
    // mouse events behind it wait for it.
    m_bDone = true;
    // Kept by value, because the press is replayed only after this call has returned.
    m_pending = std::make_unique<Pending>(Pending{pView, e, bRight});
    holdMouseEvents();
    requestDispatchBreak();
    return true;
  }

  bool handleKey(const NativeView* pView, bool bDown, const NativeKeyEvent& e) override {
    if (pView != m_pView || m_bDone || !m_pField) return false;
    // Key releases are swallowed, so they don't reach the frame behind the edit.
    if (!bDown) return true;
    const bool command = (e.modifiers & NativeCommand) != 0;
    if (e.character == 27) {
      m_bCancelled = true;
      m_bDone = true;
      return true;
    }
    // All five characters commit; 9 and 25 leave m_bByReturn false, which lets the caller tell the
    // two groups apart.
    if (e.character == 3 || e.character == 10 || e.character == 13 || e.character == 9 || e.character == 25) {
      m_bDone = true;
      m_bByReturn = e.character != 9 && e.character != 25;
      return true;
    }
    if (command) {
      const unsigned short c = e.character;
      if (c == 'x' || c == 'X' || c == 'c' || c == 'C') {
        if (m_pField->hasSelection())
          Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String(m_pField->selection().c_str()));
        if (c == 'x' || c == 'X') m_pField->replaceSelection(std::string());
      } else if (c == 'v' || c == 'V') {
        const String pasted = Util::GetPasteboardString(nullptr, 1u << 20);
        if (!pasted.IsEmpty()) m_pField->replaceSelection(pasted.CStr());
      } else if (c == 'a' || c == 'A') {
        m_pField->selectAll();
      }
      // Other command keys do nothing in the field.
      return true;
    }
    // A rejected character is swallowed without changing the text. Only one-byte text is compared,
    // so a multi-byte character goes straight to the field.
    const std::string typed = e.text.CStr();
    if (typed.size() == 1 &&
        std::find(m_request.rejected.begin(), m_request.rejected.end(), typed[0]) != m_request.rejected.end())
      return true;
    m_pField->key(e);
    return true;
  }

  // Hands a press that ended the edit on to its view.
  void redeliver() {
    if (!m_pending) return;
    // Moving the press out leaves m_pending null, so the destructor doesn't post a second time.
    // The lambda shares ownership of it and doesn't touch the session, which may be gone when it
    // runs.
    std::shared_ptr<Pending> p(std::move(m_pending));
    postPressAfterPopup(p->view, [p] {
      auto* view = static_cast<FrameView*>(const_cast<NativeView*>(p->view));
      if (p->right)
        view->rightMouseDown(p->event);
      else
        view->mouseDown(p->event);
    });
  }

 private:
  struct Pending {
    const NativeView* view;
    NativeMouseEvent event;
    bool right;
  };

  // A reference to the caller's request, which must outlive the session; its rejected list is read
  // on key presses.
  InlineEditRequest& m_request;
  NativeView* m_pView = nullptr;
  EditField* m_pField = nullptr;
  Window* m_saveFocus = nullptr;
  bool m_bDone = false;
  bool m_bCancelled = false;
  bool m_bByReturn = false;
  bool m_bWindowGone = false;
  std::unique_ptr<Pending> m_pending;
  SignalConnection m_destroying, m_resigned;
};

// The slot for the innermost running edit, null when there is none. It is returned by reference so
// that runInlineEditor can set and restore it.
EditSession*& current() {
  static EditSession* session = nullptr;
  return session;
}

}  // namespace

// Answers false and leaves both outputs untouched when no edit runs or its field was deleted with
// the window.
bool getInlineEditorState(Rect& fieldRect, String& text) {
  EditSession* s = current();
  if (!s || !s->field()) return false;
  const Point& at = s->field()->getAbsolutePosition();
  fieldRect = Rect(at.x, at.x + s->field()->getWidth() - 1, at.y, at.y + s->field()->getHeight() - 1);
  text = s->text();
  return true;
}

bool runInlineEditor(InlineEditRequest& request) {
  Frame* frame = request.frame;
  HostWindow* host = frame ? frame->getHostWindow() : nullptr;
  if (!host || !host->getNativeView()) return false;
  EditSession session(request, host);
  EditSession* previous = current();
  current() = &session;
  pushPopupSession(&session);
  // Declared after the session and so destroyed before it: the session is unregistered and the
  // previous edit is current again before the field is deleted.
  struct Restore {
    EditSession& session;
    EditSession* previous;
    ~Restore() {
      popPopupSession(&session);
      current() = previous;
    }
  } restore{session, previous};
  getPlatformSupport().getMainLoop().runUntil([&session] { return session.isDone(); });
  // A stopped loop (the application quits) ends the edit as a cancel.
  const bool committed = session.isDone() && !session.isCancelled();
  // Must happen while the session lives, as the text belongs to its field. After a cancel
  // request.text keeps its old value.
  if (committed) request.text = session.text();
  request.committedByReturn = committed && session.endedByReturn();
  // Runs after a cancel too, and does nothing unless a press ended the edit.
  session.redeliver();
  return committed;
}

}  // namespace Native
}  // namespace UI

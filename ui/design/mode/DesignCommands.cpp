// Keyboard commands of design mode and the command operations that the
// design aid's menu calls.
#include <algorithm>
#include <cstdio>

#include "controller/ParamConfigFile.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/ScopedCursor.h"
#include "ui/core/Window.h"
#include "ui/design/mode/Design.h"
#include "ui/design/mode/DesignAidBase.h"

namespace UI {

namespace {

// Drops only the blank character; tabs and the like stay. The search applies it to both the typed
// text and the window names, so blanks play no part in a match.
String withoutSpaces(const String& text) {
  String out;
  for (unsigned i = 0; i < text.Length(); ++i)
    if (text[i] != ' ') out += text.Mid(i, 1);
  return out;
}

// Changes only the letters A to Z; other bytes pass through as they are, so accented letters must
// match exactly.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The characters of the pattern occur in the text in order, ASCII case ignored.
bool matchesInOrder(const String& text, const String& pattern) {
  // The position only moves forward through the text. Pattern "sdr" matches "Slider" at positions
  // 0, 3 and 5, while "rs" fails because no s follows the r. An empty pattern matches any text.
  unsigned pos = 0;
  for (unsigned i = 0; i < pattern.Length(); ++i) {
    const char c = asciiLower(pattern[i]);
    while (pos < text.Length() && asciiLower(text[pos]) != c) ++pos;
    if (pos == text.Length()) return false;
    // Stepping past the matched character makes a doubled letter in the pattern need two in the
    // text: "ll" does not match "Slider".
    ++pos;
  }
  return true;
}

void appendSubtree(Window* pWindow, std::vector<Window*>& out) {
  // The parent goes in before its children, which gives the depth-first order that
  // windowsInTreeOrder promises.
  out.push_back(pWindow);
  for (Window* child : pWindow->getChildren()) appendSubtree(child, out);
}

// Counts the parents above the window, so a top-level window has depth 0. The walk ends only at a
// null parent and therefore relies on the parent chain having no cycle.
int depthOf(const Window* pWindow) {
  int depth = 0;
  for (const Window* p = pWindow->getParent(); p; p = p->getParent()) ++depth;
  return depth;
}

// Opens the inline editor where design mode asks for its values; true with
// the committed text.
bool askInline(Frame* pFrame, String& text) {
  Native::InlineEditRequest request;
  request.frame = pFrame;
  // The height is read at each call, so the editor keeps its distance from the frame's far edge: a
  // frame 600 high gives y = 550.
  request.centre = Point(100, pFrame->getSize().height - 50);
  request.width = checked_value<int>(200);
  request.text = text;
  request.flag = true;
  // When the edit is not committed, the caller's text stays as it was.
  if (!Native::editTextInline(request)) return false;
  text = request.text;
  return true;
}

// An unsigned decimal number: one or more digits and nothing else.
checked_value<int> readUnsigned(const String& text) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so the conversion below cannot
  // overflow. Rejected text yields a default-constructed value, which the caller tests with
  // valid().
  if (text.IsEmpty() || text.Length() > 9) return checked_value<int>();
  for (unsigned i = 0; i < text.Length(); ++i)
    if (text[i] < '0' || text[i] > '9') return checked_value<int>();
  return text.ToInt();
}

}  // namespace

// The flag makes processKey skip its usual updateStatusText, which would otherwise replace the
// message at the end of the same key press. It is set even when there is no design aid to show the
// text.
void Design::showStatusMessage(const String& text) {
  m_bKeepStatusMessage = true;
  if (m_pDesignAid) m_pDesignAid->setStatusText(text);
}

// Every path returns true, so key releases, lone modifiers and keys without a command are reported
// as handled too.
bool Design::processKey(unsigned uType, unsigned uKey, unsigned, bool bRepeat) {
  if (uType != KeyDown) return true;
  // A modifier pressed alone leaves before the message flag is cleared, so a command's message
  // survives while the user reaches for Shift or Control.
  if (uKey == KEY_SHIFT || uKey == KEY_CONTROL || uKey == KEY_ALT) return true;
  m_bKeepStatusMessage = false;
  // The range test relies on the arrow codes lying together between KEY_LEFT and KEY_DOWN. Arrows
  // come before the repeat filter and the prompt check, so they repeat while held and still move
  // the selection when a prompt is open.
  if (uKey >= KEY_LEFT && uKey <= KEY_DOWN) {
    moveByArrowKey(uKey);
    updateStatusText();
    return true;
  }
  // Auto-repeat passes only for the keys listed here. A held toggle such as B or H would otherwise
  // flip back and forth.
  if (bRepeat && uKey != KEY_TAB && uKey != '0' && uKey != '9' && uKey != 'F' && uKey != 'Z') return true;
  // An open prompt takes the key as its answer, so the same letter never runs its command as well:
  // H then means a height or a direction, not hiding the aid.
  if (m_bPromptActive) {
    answerPrompt(uKey);
    if (!m_bKeepStatusMessage) updateStatusText();
    return true;
  }

  // The modifiers are asked for at this moment; the flags passed with the event are not used.
  const bool bCommand = isCommandKeyDown();
  const bool bShift = isShiftKeyDown();
  const bool bOption = isAltKeyDown();
  DesignAidBase* aid = m_pDesignAid.get();
  switch (uKey) {
    case KEY_BACKSPACE:
    case KEY_DELETE:
      // Both deletions run, so one key press removes the selected windows and the selected guides
      // together.
      deleteSelectedWindows();
      deleteSelectedGuides();
      break;
    case KEY_TAB:
    case 'N':
      selectSibling(!bShift);
      break;
    case '0':
      if (aid) aid->selectNextInWindowTree(true);
      break;
    case '1':
      toggleNoSelect();
      break;
    case '9':
      if (aid) aid->selectNextInWindowTree(false);
      break;
    // Plain A aligns to the smallest value in the selection, Shift-A to the largest.
    case 'A':
      beginAlign(bShift);
      break;
    case 'B':
      // With Command the toggle covers all windows, without it only the selected ones.
      toggleGeometry(bCommand);
      break;
    case 'C':
      selectFirstChild();
      break;
    case 'D':
      if (bCommand)
        deselectAll();
      else if (aid && aid->isAidWindowShown())
        aid->toggleForceDesign();
      break;
    case 'E':
      if (aid) aid->togglePropertyEditor();
      break;
    case 'F':
      if (bOption) {
        if (aid) aid->togglePixelZoomFreeze();
      } else {
        findWindowByName();
      }
      break;
    case 'G':
      if (aid) {
        // The state is read after the toggle, so the message names the new setting.
        aid->toggleSnapToGuides();
        showStatusMessage(aid->isSnapToGuidesOn() ? "Snap to guides turned on" : "Snap to guides turned off");
      }
      break;
    case 'H':
      toggleDesignAidVisible();
      break;
    case 'I':
      toggleCursorGuides();
      break;
    case 'J':
      dumpWindowTree();
      break;
    case 'L':
      if (bCommand) reloadLayout();
      break;
    case 'M':
      if (aid) aid->showWindowMaker();
      break;
    case 'P':
      selectParent();
      break;
    case 'R':
      // The empty test is needed because all_of is true for an empty range. A single window not
      // created by the factory refuses the whole selection.
      if (!m_selection.empty() && std::all_of(m_selection.begin(), m_selection.end(),
                                              [](Window* w) { return w->isCreatedByFactory(); }))
        beginReparent(m_selection);
      else
        showStatusMessage("Select one or more dynamically created windows to allow reparenting");
      break;
    case 'S':
      if (bShift)
        saveLayout();
      else
        beginSpace();
      break;
    case 'T':
      if (aid) aid->showWindowTree();
      break;
    case 'Z':
      if (bCommand) {
        if (bShift)
          redo();
        else
          undo();
      }
      break;
    case KEY_EQUALS:
      if (aid) aid->showChildrenInWindowTree(true);
      break;
    case KEY_MINUS:
      if (aid) aid->showChildrenInWindowTree(false);
      break;
    case KEY_LEFTBRACKET:
      // The decorations are invalidated on both sides of the flip, so the areas of the old and the
      // new setting are both repainted.
      invalidateSelectionFrames();
      m_bShowCentreLines = !m_bShowCentreLines;
      invalidateSelectionFrames();
      break;
    case KEY_BACKSLASH:
      toggleSelectionFrames();
      break;
    case KEY_RIGHTBRACKET:
      invalidateSelectionFrames();
      m_bShowEdgeLines = !m_bShowEdgeLines;
      invalidateSelectionFrames();
      break;
    default:
      break;
  }
  // A command that left a message keeps it; after the others the status line returns to its
  // regular text.
  if (!m_bKeepStatusMessage) updateStatusText();
  return true;
}

// One press moves by 1 pixel, or by 10 with Shift. Selected guides and selected windows move
// together.
void Design::moveByArrowKey(unsigned uKey) {
  int dx = uKey == KEY_LEFT ? -1 : uKey == KEY_RIGHT ? 1 : 0;
  int dy = uKey == KEY_UP ? -1 : uKey == KEY_DOWN ? 1 : 0;
  if (isShiftKeyDown()) {
    dx *= 10;
    dy *= 10;
  }
  const Size frameSize = m_pFrame->getSize();
  // Marks the guides at their old positions before the loops change them.
  invalidateGuides();
  // Indexes past the end of the list are skipped, and results stay on the frame: with a width of
  // 800, a guide at 795 moved by 10 stops at 799 instead of 805.
  for (size_t i : m_selectedVerticalGuides)
    if (i < m_verticalGuides.size())
      m_verticalGuides[i] = std::max(0, std::min(frameSize.width - 1, m_verticalGuides[i] + dx));
  for (size_t i : m_selectedHorizontalGuides)
    if (i < m_horizontalGuides.size())
      m_horizontalGuides[i] = std::max(0, std::min(frameSize.height - 1, m_horizontalGuides[i] + dy));
  guidesChanged();

  // Control affects only the windows; the guides have already moved. When resizing, only the right
  // and bottom edges get the step, so Control-Shift-Right asks for 10 more pixels of width with
  // the left edge in place.
  const bool bResize = isControlKeyDown();
  // Iterates over a copy, so a change to the selection during the calls cannot upset the loop.
  const std::vector<Window*> windows = m_selection;
  for (Window* w : windows) {
    const Rect r = w->getRect();
    if (bResize)
      setWindowCorners(w, Point(r.left, r.top), Point(r.right + dx, r.bottom + dy), 5);
    else
      setWindowCorners(w, Point(r.left + dx, r.top + dy), Point(r.right + dx, r.bottom + dy), 0);
  }
}

void Design::answerPrompt(unsigned uKey) {
  switch (m_nPromptKind) {
    // These two prompts are not answered by a key; they stay open.
    case PromptPlace:
    case PromptReparent:
      return;
    case PromptSpaceX:
    case PromptSpaceY:
      endPrompt();
      return;
    default:
      break;
  }
  // Alignment and spacing compare windows with each other, and spaceSelectionEvenly divides by the
  // count minus one, so it must not be reached with a single window.
  if (m_selection.size() < 2) return;
  invalidateSelectedDecorations();
  // The kind is copied first and the prompt closed before the answer runs, because
  // spaceSelectionByValue opens a prompt of its own.
  const int kind = m_nPromptKind;
  endPrompt();
  if (kind == PromptSpace) {
    switch (uKey) {
      case 'H':
        spaceSelectionEvenly(true);
        break;
      case 'V':
        spaceSelectionEvenly(false);
        break;
      case 'X':
        spaceSelectionByValue(true);
        break;
      case 'Y':
        spaceSelectionByValue(false);
        break;
      default:
        showStatusMessage("Unknown key");
        break;
    }
    return;
  }
  // Only the two alignment kinds can get here, so anything but the maximum means the minimum.
  alignSelection(uKey, kind == PromptAlignMaximum);
}

void Design::alignSelection(unsigned uKey, bool bMaximum) {
  // The value each window is compared by, and its message.
  const char* message = nullptr;
  // Choosing the message also checks the key: an unknown one returns before any window has been
  // touched.
  switch (uKey) {
    case 'L': message = "Aligned left"; break;
    case 'T': message = "Aligned top"; break;
    case 'R': message = "Aligned right"; break;
    case 'B': message = "Aligned bottom"; break;
    case 'C': message = "Aligned horizontal centers"; break;
    case 'V': message = "Aligned vertical centers"; break;
    case 'W': message = "Matched widths"; break;
    case 'H': message = "Matched heights"; break;
    default:
      showStatusMessage("Unknown key");
      return;
  }
  // Positions are compared as frame rectangles, so windows with different parents can be aligned
  // with each other.
  const auto valueOf = [uKey](const Window* w) {
    const Rect a = w->getFrameRect();
    switch (uKey) {
      case 'L': return a.left;
      case 'T': return a.top;
      case 'R': return a.right;
      case 'B': return a.bottom;
      case 'C': return a.left + w->getWidth() / 2;
      case 'V': return a.top + w->getHeight() / 2;
      case 'W': return w->getWidth();
      default: return w->getHeight();
    }
  };
  // Starts from a real value of the first window, so no artificial limit can win. Left edges 10,
  // 30 and 50 give 10 for the minimum and 50 for the maximum.
  int extreme = valueOf(m_selection.front());
  for (const Window* w : m_selection) extreme = bMaximum ? std::max(extreme, valueOf(w)) : std::min(extreme, valueOf(w));

  for (Window* w : m_selection) {
    const Rect a = w->getFrameRect();
    const Rect r = w->getRect();
    const int width = w->getWidth(), height = w->getHeight();
    switch (uKey) {
      case 'L': w->setFrameBounds(extreme, a.top, width, height); break;
      case 'T': w->setFrameBounds(a.left, extreme, width, height); break;
      // The right edge is the last pixel inside the window, hence the + 1: an extreme of 99 and a
      // width of 20 give a left edge of 80, covering 80 to 99. The bottom edge works the same way.
      case 'R': w->setFrameBounds(extreme + 1 - width, a.top, width, height); break;
      case 'B': w->setFrameBounds(a.left, extreme + 1 - height, width, height); break;
      // Halves are rounded down here exactly as in valueOf, so the window that supplied the
      // extreme does not shift: left 10 and width 21 give centre 20, and 20 - 10 is 10 again.
      case 'C': w->setFrameBounds(extreme - width / 2, a.top, width, height); break;
      case 'V': w->setFrameBounds(a.left, extreme - height / 2, width, height); break;
      // Matching a size keeps the window's own left and top, so it uses getRect with setBounds
      // rather than the frame coordinates.
      case 'W': w->setBounds(r.left, r.top, extreme, height); break;
      default: w->setBounds(r.left, r.top, width, extreme); break;
    }
  }
  // Called once after the loop, so the alignment counts as one change and not one per window.
  geometryChanged(true);
  showStatusMessage(message);
}

// Needs at least two windows; answerPrompt checks this before calling.
void Design::spaceSelectionEvenly(bool bHorizontal) {
  std::vector<Window*> windows = m_selection;
  const auto nearEdge = [bHorizontal](const Window* w) {
    return bHorizontal ? w->getFrameRect().left : w->getFrameRect().top;
  };
  const auto sizeOf = [bHorizontal](const Window* w) { return bHorizontal ? w->getWidth() : w->getHeight(); };
  int start = nearEdge(windows.front()), end = start + sizeOf(windows.front()) - 1, total = 0;
  // The span runs from the lowest near edge to the highest far edge. The far edge may belong to
  // any window, since a large one can reach beyond one that starts later.
  for (const Window* w : windows) {
    start = std::min(start, nearEdge(w));
    end = std::max(end, nearEdge(w) + sizeOf(w) - 1);
    total += sizeOf(w);
  }
  const int gap = (end - start - total) / static_cast<int>(windows.size() - 1);
  // Sorting by position keeps the windows' order on screen whatever order they were selected in;
  // equal edges keep their selection order. It must come before the moves, because the comparison
  // reads the current rectangles.
  std::stable_sort(windows.begin(), windows.end(),
                   [&](const Window* a, const Window* b) { return nearEdge(a) < nearEdge(b); });
  int position = start;
  for (Window* w : windows) {
    const Rect a = w->getFrameRect();
    if (bHorizontal)
      w->setFrameBounds(position, a.top, w->getWidth(), w->getHeight());
    else
      w->setFrameBounds(a.left, position, w->getWidth(), w->getHeight());
    position += sizeOf(w) + gap;
  }
  geometryChanged(true);
  showStatusMessage(bHorizontal ? "Spaced windows evenly horizontally" : "Spaced windows evenly vertically");
}

void Design::spaceSelectionByValue(bool bHorizontal) {
  // This prompt kind only drives the status text while the editor is open; the value comes from
  // the editor.
  startPrompt(bHorizontal ? PromptSpaceX : PromptSpaceY);
  updateStatusText();
  String text;
  const bool bCommitted = askInline(m_pFrame, text);
  // Closed before the result is looked at, so a cancelled or unreadable entry leaves no prompt
  // behind.
  endPrompt();
  if (!bCommitted) return;
  const checked_value<int> value = readUnsigned(text);
  // Text such as "-5" or "5px" moves nothing, while "0" is valid and places the windows edge to
  // edge.
  if (!value.valid()) return;
  const int v = value.get();

  invalidateSelectedDecorations();
  // The windows may have gone while the editor ran.
  std::vector<Window*> windows = m_selection;
  if (windows.empty()) return;
  const auto nearEdge = [bHorizontal](const Window* w) {
    return bHorizontal ? w->getFrameRect().left : w->getFrameRect().top;
  };
  const auto sizeOf = [bHorizontal](const Window* w) { return bHorizontal ? w->getWidth() : w->getHeight(); };
  std::stable_sort(windows.begin(), windows.end(),
                   [&](const Window* a, const Window* b) { return nearEdge(a) < nearEdge(b); });
  const Size frameSize = m_pFrame->getSize();
  // The first window in screen order is the anchor, and the others follow from it.
  int position = nearEdge(windows.front());
  for (Window* w : windows) {
    int lower = 0, upper = 0;
    if (const Window* parent = w->getParent()) {
      const Rect p = parent->getFrameRect();
      lower = bHorizontal ? p.left : p.top;
      upper = (bHorizontal ? p.right : p.bottom) - sizeOf(w);
    } else {
      upper = (bHorizontal ? frameSize.width : frameSize.height) - sizeOf(w);
    }
    const int edge = position < lower ? lower : std::min(position, upper);
    const Rect a = w->getFrameRect();
    if (bHorizontal)
      w->setFrameBounds(edge, a.top, w->getWidth(), w->getHeight());
    else
      w->setFrameBounds(a.left, edge, w->getWidth(), w->getHeight());
    // Continues from the edge actually used, not the one wanted, so the spacing holds after a
    // window was limited by its parent. Edge 10, size 20 and value 5 put the next window at 35.
    position = edge + sizeOf(w) + v;
  }
  geometryChanged(true);
  showStatusMessage(String("Spaced windows %1 by %2 pixels").Arg(bHorizontal ? "horizontally" : "vertically").Arg(v));
}

// Only opens the prompt; the next key that reaches answerPrompt picks the edge, centre or size.
void Design::beginAlign(bool bMaximum) {
  if (m_selection.size() < 2) {
    showStatusMessage("Select two or more windows to align them");
    return;
  }
  startPrompt(bMaximum ? PromptAlignMaximum : PromptAlignMinimum);
  updateStatusText();
}

void Design::beginSpace() {
  if (m_selection.size() < 2) {
    showStatusMessage("Select two or more windows to space them evenly");
    return;
  }
  startPrompt(PromptSpace);
  updateStatusText();
}

void Design::selectParent() {
  // With several windows selected the first one decides. A top-level window has no parent, so the
  // selection stays as it is.
  if (m_selection.empty() || !m_selection.front()->getParent()) return;
  selectWindow(m_selection.front()->getParent());
}

void Design::selectSibling(bool bForward) {
  Window* first = m_selection.empty() ? nullptr : m_selection.front();
  // Top-level windows count as siblings of each other. With nothing selected, the first of them is
  // chosen in either direction.
  const std::vector<Window*>& siblings =
      first && first->getParent() ? first->getParent()->getChildren() : m_pFrame->getTopLevelWindows();
  if (siblings.empty()) return;
  Window* chosen = siblings.front();
  if (first) {
    const auto it = std::find(siblings.begin(), siblings.end(), first);
    if (it == siblings.end()) return;
    const size_t n = siblings.size(), i = static_cast<size_t>(it - siblings.begin());
    // Wraps at both ends. Adding n before subtracting keeps the unsigned index from going below
    // zero: with 3 siblings, going back from 0 gives (0 + 3 - 1) % 3 = 2.
    chosen = siblings[bForward ? (i + 1) % n : (i + n - 1) % n];
  }
  selectWindow(chosen);
}

void Design::selectFirstChild() {
  Window* chosen = nullptr;
  // With nothing selected this enters the tree at the first top-level window. A window without
  // children leaves the selection alone.
  if (m_selection.empty()) {
    if (!m_pFrame->getTopLevelWindows().empty()) chosen = m_pFrame->getTopLevelWindows().front();
  } else if (m_selection.front()->getChildCount() > 0) {
    chosen = m_selection.front()->getChildren().front();
  }
  if (chosen) selectWindow(chosen);
}

void Design::deselectAll() {
  invalidateGuides();
  clearSelection();
  m_selectedVerticalGuides.clear();
  m_selectedHorizontalGuides.clear();
  guidesChanged();
  updateStatusText();
}

void Design::toggleSelectionFrames() {
  m_bShowSelectionFrames = !m_bShowSelectionFrames;
  invalidateSelectionFrames();
}

void Design::toggleCursorGuides() {
  // Marks the old lines, then moves the guides to the current mouse position and marks the new
  // ones, so guides just switched on appear at the mouse and not where they were last.
  invalidateCursorGuides();
  m_bShowCursorGuides = !m_bShowCursorGuides;
  moveCursorGuides(m_pFrame->getMousePosition());
  invalidateCursorGuides();
}

void Design::invalidateSelectionFrames() {
  for (Window* w : m_selection) invalidateWindowDecoration(w);
}

void Design::toggleNoSelect() {
  // Each window flips on its own: in a mixed selection, listed windows come off the list and the
  // others go on.
  for (Window* w : m_selection) {
    const auto it = std::find(m_noSelectList.begin(), m_noSelectList.end(), w);
    if (it != m_noSelectList.end())
      m_noSelectList.erase(it);
    else
      m_noSelectList.push_back(w);
  }
  clearSelection();
  showStatusMessage("Toggled no-select state for selected windows");
}

std::vector<Window*> Design::windowsInTreeOrder() const {
  std::vector<Window*> windows;
  for (Window* w : m_pFrame->getTopLevelWindows()) appendSubtree(w, windows);
  return windows;
}

void Design::findWindowByName() { searchWindowTree(true, true, false); }

void Design::dumpWindowTree() { searchWindowTree(false, true, true); }

void Design::searchWindowTree(bool bAskForText, bool bForward, bool bDump) {
  if (bDump) {
    const std::vector<Window*> windows = windowsInTreeOrder();
    String text;
    // The number is the window's place in tree order and the tabs show its depth: a window at
    // depth 2 gets three tabs.
    for (size_t i = 0; i < windows.size(); ++i)
      text += String("%1").Arg(static_cast<unsigned>(i)) + String(std::string(depthOf(windows[i]) + 1, '\t')) +
              String("%3\n").Arg(windows[i]->getName());
    std::fputs(text.CStr(), stderr);
    std::fflush(stderr);
    showStatusMessage("Window tree dumped to debug console");
    return;
  }
  if (bAskForText) {
    showStatusMessage("Enter search text to find a window by name");
    // The editor opens with the previous search text, so committing it unchanged goes on to the
    // next match. Cancelling keeps that text for later.
    String text = m_strLastSearchText;
    if (!askInline(m_pFrame, text)) return;
    m_strLastSearchText = withoutSpaces(text);
  }
  // The list is taken after the editor ran: windows may have come or gone.
  const std::vector<Window*> windows = windowsInTreeOrder();
  const size_t n = windows.size();
  if (n == 0) return;
  // The search starts beside the first selected window. Without one, b stays 0, so a forward
  // search tries window 0 last.
  size_t b = 0;
  if (!m_selection.empty()) {
    const auto it = std::find(windows.begin(), windows.end(), m_selection.front());
    if (it != windows.end()) b = static_cast<size_t>(it - windows.begin());
  }
  for (size_t i = 0; i < n; ++i) {
    // Visits each window once, the starting one last. With n = 4 and b = 1, forward gives 2, 3, 0,
    // 1 and backward gives 0, 3, 2, 1. A sole match that is already selected is therefore found
    // again.
    const size_t k = bForward ? (b + 1 + i) % n : (b + n - 1 - (i % n)) % n;
    Window* w = windows[k];
    if (!matchesInOrder(withoutSpaces(w->getName()), m_strLastSearchText)) continue;
    clearSelection();
    addToSelection(w);
    return;
  }
}

void Design::deleteSelectedWindows() {
  // Marks the decorations while the windows and their rectangles still exist.
  invalidateSelectedDecorations();
  std::vector<Window*> doomed;
  for (Window* w : m_selection)
    if (w->isCreatedByFactory()) doomed.push_back(w);
  if (doomed.empty()) {
    selectionChanged();
    return;
  }
  // A window inside another doomed window goes with it: only the outermost
  // ones are destroyed here.
  std::vector<Window*> outermost;
  for (Window* w : doomed) {
    // If A contains B and both are selected, B is skipped here, since deleting it again after A
    // would be a double delete.
    const bool inside = std::any_of(doomed.begin(), doomed.end(),
                                    [w](const Window* other) { return other != w && other->isAncestorOf(w); });
    if (!inside) outermost.push_back(w);
  }
  // Every selected window in a destroyed subtree leaves the selection first.
  m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(),
                                   [&outermost](const Window* s) {
                                     return std::any_of(outermost.begin(), outermost.end(), [s](const Window* w) {
                                       // The second argument makes a window count as its own
                                       // ancestor, so the destroyed windows leave the selection
                                       // along with their descendants.
                                       return w->isAncestorOf(s, true);
                                     });
                                   }),
                    m_selection.end());
  for (Window* w : outermost) {
    delete w;
    // The snapshots are keyed by window pointer, so an undo after the delete could otherwise reach
    // a destroyed window.
    m_undoStack.clear();
    m_redoStack.clear();
  }
  selectionChanged();
}

void Design::deleteSelectedGuides() {
  invalidateGuides();
  // Goes from the highest index down, because each erase shifts the later entries. With guides 10,
  // 20, 30, 40 and indexes 1 and 3 selected, 40 goes first, then 20, leaving 10 and 30.
  for (auto it = m_selectedVerticalGuides.rbegin(); it != m_selectedVerticalGuides.rend(); ++it)
    if (*it < m_verticalGuides.size()) m_verticalGuides.erase(m_verticalGuides.begin() + static_cast<long>(*it));
  for (auto it = m_selectedHorizontalGuides.rbegin(); it != m_selectedHorizontalGuides.rend(); ++it)
    if (*it < m_horizontalGuides.size())
      m_horizontalGuides.erase(m_horizontalGuides.begin() + static_cast<long>(*it));
  // A dragged guide is remembered by index, which may name another guide or none after the
  // erasing.
  m_bVerticalGuideDragged = false;
  m_bHorizontalGuideDragged = false;
  m_selectedVerticalGuides.clear();
  m_selectedHorizontalGuides.clear();
  guidesChanged();
}

void Design::performReparent() {
  // The single selected window is the new parent; with none or several nothing happens and the
  // prompt stays open.
  if (m_selection.size() != 1) return;
  Window* parent = m_selection.front();
  invalidateWindowDecoration(parent);
  // Copied before endPrompt, so the list is still at hand whatever closing the prompt resets.
  const std::vector<Window*> list = m_reparentList;
  // Moving a window under itself or a descendant would make a cycle in the parent chain, and walks
  // such as depthOf would never end. One such window refuses the whole list.
  const bool bIntoItself = std::any_of(list.begin(), list.end(),
                                       [parent](const Window* w) { return w->isAncestorOf(parent, true); });
  endPrompt();
  if (bIntoItself) {
    showStatusMessage("A window cannot become a child of itself or of its descendants");
    return;
  }
  bool bMoved = false;
  for (Window* w : list) {
    if (!w->isCreatedByFactory()) continue;
    w->setParent(parent);
    // The rectangle is read after the change of parent and handed back with zone 0, the same call
    // a plain arrow-key move makes.
    const Rect r = w->getRect();
    setWindowCorners(w, Point(r.left, r.top), Point(r.right, r.bottom), 0);
    bMoved = true;
  }
  if (!bMoved) return;
  showStatusMessage(String("Reparented ") + joinWindowNames(list));
  if (m_pDesignAid) m_pDesignAid->windowsReparented();
}

// Gives "A", "A and B" or "A, B, and C"; an empty list gives an empty string.
String Design::joinWindowNames(const std::vector<Window*>& windows) {
  const size_t n = windows.size();
  if (n == 0) return String();
  if (n == 1) return windows.front()->getName();
  if (n == 2) return windows[0]->getName() + String(" and ") + windows[1]->getName();
  String text;
  for (size_t i = 0; i + 1 < n; ++i) text += windows[i]->getName() + String(", ");
  return text + String("and ") + windows.back()->getName();
}

void Design::saveLayout() {
  // Lives until the function returns, so the cursor also covers the early exits.
  ScopedCursor busy{Cursor(1)};
  Window* start = m_pFrame->getLayoutWindow();
  // The frame's layout window comes first, then the first selected window, then the root window.
  // If all are null, the loop below finds no target and the frame's own layout is saved.
  if (!start) start = !m_selection.empty() ? m_selection.front() : m_pFrame->getRootWindow();
  Window* target = nullptr;
  // The loop does not stop at the first hit, so the outermost named window wins: for a button in a
  // named panel inside a named dialog, the dialog's layout is saved.
  for (Window* w = start; w; w = w->getParent())
    if (!w->getLayoutName().IsEmpty()) target = w;
  if (target) {
    const bool bForce = m_pFrame->getModalDialog() != nullptr ||
                        target->getDynamicLayout() == Window::LayoutAlwaysSaved;
    showStatusMessage(target->saveLayout(bForce) ? String("Saved layout to %1.layout").Arg(target->getLayoutName())
                                                 : String("SaveLayout failed"));
    return;
  }
  if (m_pFrame->getLayoutName().IsEmpty()) {
    showStatusMessage("SaveLayout failed - frame has no layout key");
    return;
  }
  showStatusMessage(m_pFrame->saveLayout() ? String("Saved layout to %1.layout").Arg(m_pFrame->getLayoutName())
                                           : String("SaveLayout failed"));
}

void Design::reloadLayout() {
  invalidateSelectedDecorations();
  if (Window* root = m_pFrame->getRootWindow()) {
    // The factory-made children go before loading, so the windows the layout creates do not join a
    // previous set.
    root->deleteFactoryChildren();
    if (!root->loadLayout()) {
      showStatusMessage("LoadLayout failed");
      return;
    }
    showStatusMessage(String("Loaded layout from %1.layout").Arg(root->getLayoutName()));
  } else {
    if (!m_pFrame->loadLayout()) {
      showStatusMessage("LoadLayout failed");
      return;
    }
    showStatusMessage(String("Loaded layout from %1.layout").Arg(m_pFrame->getLayoutName()));
  }
  // Reached only after a successful load; both failure paths return earlier and send no signal.
  if (m_pDesignAid) m_pDesignAid->layoutChanged();
  invalidateSelectedDecorations();
}

void Design::toggleDesignAidVisible() {
  bool bVisible = false;
  if (m_pDesignAidVisible) {
    // The new value is read back from the parameter rather than assumed. Without a parameter the
    // aid counts as hidden.
    m_pDesignAidVisible->setInOneGesture(!m_pDesignAidVisible->get());
    bVisible = m_pDesignAidVisible->get();
  }
  // The aid is shown only while design mode is on. With the mode off, the hiding branch runs even
  // if the parameter was just turned on.
  if (bVisible && m_bActive) {
    if (m_pDesignAid) m_pDesignAid->showAidWindow();
    showStatusMessage("Design Aid shown");
  } else {
    if (m_pDesignAid) m_pDesignAid->hideAidWindow();
    showStatusMessage("Design Aid hidden (press H to show)");
  }
}

}  // namespace UI

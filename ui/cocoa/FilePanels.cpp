#include "ui/cocoa/FilePanels.h"

#include "devtools/automation/TestAutomation.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "TsBase/Util/SystemInfo.h"
#include "ui/cocoa/FrameView.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/MessageBox.h"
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

namespace FileDialog {

std::vector<String> saveTypesOf(const String& fileTypes) {
  std::vector<String> out;
  std::string part;
  for (const char* p = fileTypes.CStr();; ++p) {
    if (*p == 0 || *p == '*' || *p == '.' || *p == '\n' || *p == ';') {
      if (!part.empty()) out.push_back(String(part.c_str()));
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  return out;
}

std::vector<String> openTypesOf(const String& extensions) {
  std::vector<String> out;
  if (extensions.IsEmpty()) return out;
  std::string part;
  for (const char* p = extensions.CStr();; ++p) {
    if (*p == 0 || *p == '\n') {
      out.push_back(String(part.c_str()));
      part.clear();
      if (*p == 0) break;
    } else if (*p != '.') {
      part += *p;
    }
  }
  return out;
}

String extensionOfPattern(const String& pattern) {
  const std::string s = pattern.CStr();
  const size_t dot = s.rfind('.');
  return dot == std::string::npos ? String() : String(s.substr(dot + 1).c_str());
}

String withExtension(const String& name, const String& extension) {
  if (extension.IsEmpty() || name.IsEmpty()) return name;
  String suffix(".");
  suffix += extension;
  if (name.EndsWith(suffix, false)) return name;
  String out = name;
  out += suffix;
  return out;
}

}  // namespace FileDialog

namespace {

using namespace FileDialog;

const int kRow = 20, kPad = 12, kButtonW = 90, kButtonH = 24, kWidth = 520, kListRows = 12;

Canvas* panelCanvas(void* parent) {
  auto* view = static_cast<NativeView*>(parent);
  for (NativeView* v : {view, getMainWindowContentView()})
    if (v && v->getHostWindow() && v->getHostWindow()->getCanvas()) return v->getHostWindow()->getCanvas();
  static std::unique_ptr<Canvas> own;
  if (!own) own = std::make_unique<Canvas>("FilePanel", 0, 0, "", "UI/Layout");
  return own.get();
}

enum class Kind { Open, Save, Folder };

class FilePanel : public Window, public FilePanelControl {
 public:
  FilePanel(Frame* pFrame, Kind kind, const Util::FolderPath& folder, std::vector<CheckboxWidget> boxes,
            OutputOptionsWidget* pOutput, bool bMultiple, void* parent)
      : Window(pFrame, nullptr, "FilePanel"),
        m_kind(kind),
        m_folder(folder),
        m_boxes(std::move(boxes)),
        m_pOutput(pOutput),
        m_bMultiple(bMultiple),
        m_pParent(parent) {
    setBounds(0, 0, kWidth, height());
  }

  int height() const {
    int h = kPad + kRow + kListRows * kRow + kPad + kRow + 8;
    h += static_cast<int>(m_boxes.size()) * kRow;
    if (m_pOutput && !m_pOutput->choices.empty()) h += kRow + 8;
    return h + kButtonH + kPad;
  }

  void setAllowed(std::vector<String> types) { m_allowed = std::move(types); }
  void setTypedFileOfAnyType(bool any) { m_bTypedFileOfAnyType = any; }
  void setSelectionCallback(void* context, void (*fn)(void*, const String&)) {
    m_selectionContext = context;
    m_onSelection = fn;
  }
  bool isDone() const { return m_bDone; }
  bool isConfirmed() const { return m_bConfirmed; }
  std::vector<String> selectedPaths() const {
    std::vector<String> out;
    for (const String& e : m_selection) out.push_back(join(e));
    return out;
  }
  String chosenPath() const { return join(m_name); }

  // ---- FilePanelControl ---------------------------------------------------------
  HostWindow* getHostWindow() const override { return getFrame()->getHostWindow(); }
  Util::FolderPath getFolder() const override { return m_folder; }
  std::vector<String> getEntries() const override { return m_entries; }
  std::vector<String> getAllowedTypes() const override { return m_allowed; }
  void setName(const String& name) override {
    m_name = name;
    invalidate(checked_value<Rect>());
  }
  String getName() const override { return m_name; }
  void select(const String& entry, bool bAdd) override {
    if (!bAdd || !m_bMultiple) m_selection.clear();
    if (std::find(m_selection.begin(), m_selection.end(), entry) == m_selection.end()) m_selection.push_back(entry);
    if (!isFolderEntry(entry) && m_kind == Kind::Save) m_name = entry;
    reveal(entry);
    if (m_onSelection) m_onSelection(m_selectionContext, join(entry));
    invalidate(checked_value<Rect>());
  }
  int getFirstVisibleRow() const override { return m_nScroll; }
  Rect getEntryRect(const String& entry) const override {
    auto it = std::find(m_entries.begin(), m_entries.end(), entry);
    if (it == m_entries.end()) return Rect(0, -1, 0, -1);
    const Rect r = rowRect(static_cast<unsigned>(it - m_entries.begin()));
    return r.top < listRect().top || r.bottom > listRect().bottom ? Rect(0, -1, 0, -1) : r;
  }
  void open(const String& entry) override {
    if (entry == "../") {
      std::filesystem::path p(m_folder.GetPathString().CStr());
      p = p.parent_path().parent_path();
      enter(String(p.string().c_str()));
    } else if (isFolderEntry(entry)) {
      enter(join(entry));
    } else {
      select(entry, false);
      confirm();
    }
  }
  void confirm() override {
    if (!m_name.IsEmpty() && (m_kind != Kind::Save || isTypedPath(m_name))) {
      if (goToTyped()) {
        if (m_kind != Kind::Save || m_bDone) return;
      } else if (m_kind == Kind::Save || isTypedPath(m_name) || m_selection.empty()) {
        tellNotThere();
        return;
      } else {
        // The start of a name: the entry it selected.
        setName(String());
      }
    }
    if (m_kind == Kind::Folder) {
      if (!m_selection.empty() && isFolderEntry(m_selection.front())) m_folder = Util::FolderPath(join(m_selection.front()));
      m_bConfirmed = m_bDone = true;
      return;
    }
    if (m_kind == Kind::Open) {
      std::vector<String> files;
      for (const String& e : m_selection)
        if (!isFolderEntry(e)) files.push_back(e);
      if (files.empty()) {
        if (!m_selection.empty() && isFolderEntry(m_selection.front())) open(m_selection.front());
        return;
      }
      m_selection = files;
      m_bConfirmed = m_bDone = true;
      return;
    }
    if (m_name.IsEmpty()) return;
    m_name = withExtension(m_name, currentExtension());
    const std::string path = chosenPath().CStr();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      const String question = String("\"%1\" already exists. Do you want to replace it?").Arg(m_name);
      if (!askOkCancel(static_cast<NativeView*>(getFrame()->getNativeView()), "Replace", question, true)) return;
    }
    m_bConfirmed = m_bDone = true;
  }
  void cancel() override { m_bDone = true; }
  void toggleCheckBox(unsigned index) override {
    if (index >= m_boxes.size() || !m_boxes[index].enabled) return;
    m_boxes[index].checked = !m_boxes[index].checked;
    if (m_boxes[index].onClicked) m_boxes[index].onClicked(m_boxes[index].context, m_boxes[index].checked);
    invalidate(checked_value<Rect>());
  }
  void chooseFormat(unsigned index) override {
    if (!m_pOutput || index >= m_pOutput->choices.size()) return;
    m_pOutput->selected = index;
    m_allowed = {extensionOfPattern(m_pOutput->choices[index].pattern)};
    if (m_pOutput->selectedOut) *m_pOutput->selectedOut = index;
    if (m_pOutput->onTypeChanged) m_pOutput->onTypeChanged(m_pOutput->context, index);
    refresh();
  }
  void pressOutputOptions() override {
    if (m_pOutput && m_pOutput->onOutputOptions) m_pOutput->onOutputOptions(m_pOutput->context, m_pParent);
  }
  void selectAll() override {
    if (!m_bMultiple) return;
    m_selection.clear();
    for (const String& e : m_entries)
      if (!isFolderEntry(e)) m_selection.push_back(e);
    invalidate(checked_value<Rect>());
  }

  void refresh() {
    m_entries.clear();
    std::vector<String> folders, files;
    std::error_code ec;
    for (const auto& d : std::filesystem::directory_iterator(m_folder.GetPathString().CStr(), ec)) {
      const std::string name = d.path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      if (d.is_directory(ec)) {
        folders.push_back(String((name + "/").c_str()));
      } else if (m_kind != Kind::Folder && allows(name)) {
        files.push_back(String(name.c_str()));
      }
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    m_entries.push_back("../");
    m_entries.insert(m_entries.end(), folders.begin(), folders.end());
    m_entries.insert(m_entries.end(), files.begin(), files.end());
    m_nScroll = 0;
    invalidate(checked_value<Rect>());
  }

  // ---- Drawing and input -----------------------------------------------------------
  Rect listRect() const { return Rect(kPad, kWidth - kPad - 1, kPad + kRow, kPad + kRow + kListRows * kRow - 1); }
  Rect rowRect(unsigned i) const {
    const Rect l = listRect();
    const int top = l.top + (static_cast<int>(i) - m_nScroll) * kRow;
    return Rect(l.left, l.right, top, top + kRow - 1);
  }
  int belowList() const { return listRect().bottom + 1; }
  Rect nameRect() const { return Rect(kPad + 80, kWidth - kPad - 1, belowList() + 4, belowList() + 4 + kRow - 1); }
  Rect boxRect(unsigned i) const {
    const int top = belowList() + kRow + 8 + static_cast<int>(i) * kRow;
    return Rect(kPad, kPad + 300, top, top + kRow - 1);
  }
  Rect formatRect() const {
    const int top = boxRect(static_cast<unsigned>(m_boxes.size())).top + 4;
    return Rect(kPad + 98, kPad + 98 + 129, top, top + kRow - 1);
  }
  Rect optionsRect() const { return Rect(kPad + 255, kPad + 255 + 159, formatRect().top, formatRect().bottom); }
  Rect okRect() const {
    return Rect(kWidth - kPad - kButtonW, kWidth - kPad - 1, getHeight() - kPad - kButtonH, getHeight() - kPad - 1);
  }
  Rect cancelRect() const { return okRect().offset(-(kButtonW + 10), 0); }

  void draw(DrawContext& dc) override {
    dc.fillRect(getLocalRect(), 1, 0xFFECECECu, 255);
    Font* f = getCanvas() ? getCanvas()->getFont() : nullptr;
    const Rect l = listRect();
    dc.fillRect(l, 1, 0xFFFFFFFFu, 255);
    dc.fillRect(l, 0, 0xFF9A9A9Au, 255);
    if (!f) return;
    dc.drawText(f, Point(kPad, kPad), m_folder.GetPathString(), 0xFF303030u, 255);
    for (unsigned i = 0; i < m_entries.size(); ++i) {
      const Rect r = rowRect(i);
      if (r.top < l.top || r.bottom > l.bottom) continue;
      const bool lit = std::find(m_selection.begin(), m_selection.end(), m_entries[i]) != m_selection.end();
      if (lit) dc.fillRect(Rect(r.left + 1, r.right - 1, r.top, r.bottom), 1, 0xFF3874D8u, 255);
      dc.drawText(f, Point(r.left + 6, r.top + 3), m_entries[i], lit ? 0xFFFFFFFFu : 0xFF101010u, 255);
    }
    dc.drawText(f, Point(kPad, nameRect().top + 3), m_kind == Kind::Save ? "Save As:" : "Go to:", 0xFF303030u, 255);
    dc.fillRect(nameRect(), 1, 0xFFFFFFFFu, 255);
    dc.fillRect(nameRect(), 0, 0xFF9A9A9Au, 255);
    dc.drawText(f, Point(nameRect().left + 4, nameRect().top + 3), m_name, 0xFF101010u, 255);
    for (unsigned i = 0; i < m_boxes.size(); ++i) {
      const Rect r = boxRect(i);
      dc.fillRect(Rect(r.left, r.left + 13, r.top + 3, r.top + 16), m_boxes[i].checked ? 1 : 0, 0xFF3874D8u, 255);
      dc.drawText(f, Point(r.left + 20, r.top + 3), m_boxes[i].label, m_boxes[i].enabled ? 0xFF101010u : 0xFF9A9A9Au,
                  255);
    }
    if (m_pOutput && !m_pOutput->choices.empty()) {
      dc.drawText(f, Point(kPad + 17, formatRect().top + 3), "File Format:", 0xFF303030u, 255);
      dc.fillRect(formatRect(), 1, 0xFFFFFFFFu, 255);
      const unsigned sel = std::min<unsigned>(m_pOutput->selected, static_cast<unsigned>(m_pOutput->choices.size() - 1));
      dc.drawText(f, Point(formatRect().left + 4, formatRect().top + 3), m_pOutput->choices[sel].name, 0xFF101010u, 255);
      if (m_pOutput->onOutputOptions)
        dc.drawText(f, Point(optionsRect().left + 4, optionsRect().top + 3), "Set Output Options…", 0xFF101010u, 255);
    }
    for (const auto& b : {std::make_pair(cancelRect(), String("Cancel")),
                          std::make_pair(okRect(), String(m_kind == Kind::Save ? "Save" : (m_kind == Kind::Open ? "Open" : "Choose")))}) {
      dc.fillRect(b.first, 1, 0xFFFFFFFFu, 255);
      dc.fillRect(b.first, 0, 0xFF9A9A9Au, 255);
      dc.drawText(f, Point(b.first.left + 8, b.first.top + 5), b.second, 0xFF101010u, 255);
    }
  }

  bool onMouseLeftPress(const Point& p, unsigned flags) override { return press(p, flags, false); }
  bool onMouseLeftDoubleClick(const Point& p, unsigned flags) override { return press(p, flags, true); }
  bool onMouseWheel(const Point&, int delta, unsigned) override {
    m_nScroll = std::max(0, std::min(static_cast<int>(m_entries.size()) - kListRows, m_nScroll - delta / 120));
    invalidate(checked_value<Rect>());
    return true;
  }
  bool onKeyDown(unsigned key, unsigned flags, bool) override {
    if (key == KEY_RETURN || key == KEY_NUMPAD_ENTER) confirm();
    if (key == KEY_ESCAPE) cancel();
    if (key == 'A' && (flags & 0x20)) selectAll();
    if (key == KEY_BACKSPACE && !m_name.IsEmpty()) {
      std::string text = m_name.StdString();
      // One character: the last UTF-8 sequence.
      size_t end = text.size() - 1;
      while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
      text.resize(end);
      typed(String(text.c_str()));
    }
    if ((key == KEY_DOWN || key == KEY_UP) && !m_entries.empty()) {
      int i = 0;
      if (!m_selection.empty()) {
        auto it = std::find(m_entries.begin(), m_entries.end(), m_selection.front());
        i = static_cast<int>(it - m_entries.begin()) + (key == KEY_DOWN ? 1 : -1);
      }
      i = std::max(0, std::min(static_cast<int>(m_entries.size()) - 1, i));
      select(m_entries[static_cast<size_t>(i)], false);
    }
    return true;
  }
  // Text typed on the panel goes to its name (or location) field.
  void type(const String& text) {
    String name = m_name;
    name += text;
    typed(name);
  }

 private:
  bool press(const Point& p, unsigned flags, bool bDouble) {
    for (unsigned i = 0; i < m_entries.size(); ++i) {
      const Rect r = rowRect(i);
      if (r.top < listRect().top || r.bottom > listRect().bottom || !r.contains(p)) continue;
      if (bDouble)
        open(m_entries[i]);
      else
        select(m_entries[i], (flags & 0x30) != 0);
      return true;
    }
    if (nameRect().contains(p)) {
      InlineEditRequest edit;
      edit.frame = getFrame();
      const Rect r = nameRect();
      edit.centre = Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      edit.width = checked_value<int>(r.width());
      edit.text = m_name;
      if (editTextInline(edit)) {
        setName(edit.text);
        // The Return that ended the edit is the panel's Return too.
        if (edit.committedByReturn) confirm();
      }
      return true;
    }
    for (unsigned i = 0; i < m_boxes.size(); ++i)
      if (boxRect(i).contains(p)) toggleCheckBox(i);
    if (m_pOutput && !m_pOutput->choices.empty()) {
      if (formatRect().contains(p))
        chooseFormat((m_pOutput->selected + 1) % static_cast<unsigned>(m_pOutput->choices.size()));
      if (m_pOutput->onOutputOptions && optionsRect().contains(p)) pressOutputOptions();
    }
    if (okRect().contains(p)) confirm();
    if (cancelRect().contains(p)) cancel();
    return true;
  }

  bool isFolderEntry(const String& e) const { return e.EndsWith(String("/")); }
  // The field as typed; outside a save panel the start of a name selects the
  // first entry that begins with it (letter case ignored).
  void typed(const String& text) {
    setName(text);
    if (m_kind == Kind::Save || text.IsEmpty() || isTypedPath(text)) return;
    const size_t n = std::strlen(text.CStr());
    for (const String& e : m_entries) {
      if (e == "../" || strncasecmp(e.CStr(), text.CStr(), n) != 0) continue;
      select(e, false);
      return;
    }
  }
  // Scrolls the list so that the entry's row shows.
  void reveal(const String& entry) {
    auto it = std::find(m_entries.begin(), m_entries.end(), entry);
    if (it == m_entries.end()) return;
    const int row = static_cast<int>(it - m_entries.begin());
    if (row < m_nScroll) m_nScroll = row;
    if (row >= m_nScroll + kListRows) m_nScroll = row - kListRows + 1;
  }
  // A name that names a place of its own: a path, or one that starts at home.
  static bool isTypedPath(const String& text) {
    const std::string s = text.StdString();
    return s.find('/') != std::string::npos || s == "~" || s.compare(0, 2, "~/") == 0;
  }
  // The typed text as an absolute path: "~" is home, a relative one lies in
  // the folder shown.
  std::string typedPath() const {
    std::string s = m_name.StdString();
    if (s == "~" || s.compare(0, 2, "~/") == 0) {
      const std::string home = Util::GetHomeFolder().GetPathString().StdString();
      s = home + (s.size() > 2 ? s.substr(2) : std::string());
    } else if (s.empty() || s[0] != '/') {
      s = m_folder.GetPathString().StdString() + s;
    }
    return std::filesystem::path(s).lexically_normal().string();
  }
  // Goes where the typed text points: a folder is entered; an open panel
  // chooses an allowed file; a save panel takes the folder and the name.
  // False when the text names nothing the panel can use (it stays open).
  bool goToTyped() {
    const std::string path = typedPath();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      enter(String((path.back() == '/' ? path : path + "/").c_str()));
      setName(String());
      return true;
    }
    const std::filesystem::path p(path);
    const std::string folder = p.parent_path().string();
    const std::string name = p.filename().string();
    if (name.empty() || !std::filesystem::is_directory(folder, ec)) return false;
    if (m_kind == Kind::Save) {
      enter(String((folder == "/" ? folder : folder + "/").c_str()));
      setName(String(name.c_str()));
      return true;
    }
    if (m_kind != Kind::Open || !std::filesystem::is_regular_file(path, ec)) return false;
    if (!m_bTypedFileOfAnyType && !allows(name)) return false;
    enter(String((folder == "/" ? folder : folder + "/").c_str()));
    setName(String());
    m_selection = {String(name.c_str())};
    reveal(m_selection.front());
    m_bConfirmed = m_bDone = true;
    return true;
  }
  // Says so when the typed text names a place that is not there (for a save
  // panel, the folder it would save in); a file that is there but of a type
  // the panel does not take is not told here.
  void tellNotThere() {
    const std::string path = typedPath();
    std::error_code ec;
    String text;
    if (m_kind == Kind::Save) {
      const std::string folder = std::filesystem::path(path).parent_path().string();
      if (!std::filesystem::is_directory(folder, ec))
        text = String("The folder \"%1\" is not there.").Arg(String(folder.c_str()));
    } else if (!std::filesystem::exists(path, ec)) {
      text = String("\"%1\" is not there.").Arg(String(path.c_str()));
    }
    if (text.IsEmpty()) return;
    showMessage(static_cast<NativeView*>(getFrame()->getNativeView()), "Location Not Found", text);
  }
  String join(const String& entry) const {
    String s = m_folder.GetPathString();
    s += entry;
    return s;
  }
  void enter(const String& folder) {
    m_folder = Util::FolderPath(folder);
    m_selection.clear();
    refresh();
  }
  bool allows(const std::string& name) const {
    if (m_allowed.empty()) return true;
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (const String& a : m_allowed)
      if (strcasecmp(a.CStr(), ext.c_str()) == 0) return true;
    return false;
  }
  String currentExtension() const { return m_allowed.empty() ? String() : m_allowed.front(); }

  Kind m_kind;
  Util::FolderPath m_folder;
  std::vector<CheckboxWidget> m_boxes;
  OutputOptionsWidget* m_pOutput;
  bool m_bMultiple;
  void* m_pParent;
  std::vector<String> m_allowed;
  std::vector<String> m_entries;
  std::vector<String> m_selection;
  String m_name;
  int m_nScroll = 0;
  bool m_bDone = false;
  bool m_bConfirmed = false;
  bool m_bTypedFileOfAnyType = false;
  void* m_selectionContext = nullptr;
  void (*m_onSelection)(void*, const String&) = nullptr;
};

// Text typed on a panel's window goes to its field; other keys and every
// press take their usual way.
class TypingSession : public PopupSession {
 public:
  TypingSession(FilePanel* pPanel, const NativeView* pView) : m_pPanel(pPanel), m_pView(pView) {}
  bool ownsView(const NativeView* pView) const override { return pView == m_pView; }
  bool handlePress(const NativeView*, const NativeMouseEvent&, bool) override { return false; }
  bool handleKey(const NativeView* pView, bool bDown, const NativeKeyEvent& e) override {
    if (pView != m_pView || (e.modifiers & (NativeCommand | NativeControl)) != 0) return false;
    const char* text = e.text.CStr();
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (first < 0x20 || first == 0x7F) return false;
    if (bDown) m_pPanel->type(e.text);
    return true;
  }

 private:
  FilePanel* m_pPanel;
  const NativeView* m_pView;
};

// Where a panel starts: the folder asked for when it is there, else the
// user's documents folder, else the home folder.
Util::FolderPath startingFolder(const Util::FolderPath& wanted) {
  std::error_code ec;
  for (const Util::FolderPath& f : {wanted, Util::GetDocumentsFolder(), Util::GetHomeFolder()})
    if (!f.IsEmpty() && std::filesystem::is_directory(f.GetPathString().CStr(), ec)) return f;
  return Util::FolderPath("/");
}

std::vector<FilePanel*>& showingPanels() {
  static std::vector<FilePanel*> s;
  return s;
}

// Runs a panel in its own window; the panel answers what was chosen.
template <typename Result>
Result runPanel(void* parent, const String& title, Kind kind, const Util::FolderPath& folder,
                std::vector<CheckboxWidget> boxes, OutputOptionsWidget* pOutput, bool bMultiple,
                std::vector<String> allowed, const String& defaultName,
                const std::function<void(FilePanel&)>& prepare, const std::function<Result(FilePanel&)>& answer) {
  if (!hasWindowServer()) return Result();
  Canvas* canvas = panelCanvas(parent);
  std::unique_ptr<HostWindow> host(createHostWindow(canvas, "FilePanel HostWindow"));
  Frame* frame = host->getFrame();
  frame->setDrawEnabled(true);
  frame->setDesignModeBlocked(true);
  auto* panel = new FilePanel(frame, kind, startingFolder(folder), std::move(boxes), pOutput, bMultiple, parent);
  panel->setAllowed(std::move(allowed));
  if (prepare) prepare(*panel);
  panel->refresh();
  if (!defaultName.IsEmpty()) {
    if (kind == Kind::Save)
      panel->setName(defaultName);
    else
      panel->select(defaultName, false);
  }
  const int w = panel->getWidth(), h = panel->getHeight();
  frame->setRootWindow(panel);
  frame->setFocus(panel);
  HostWindowStyle style;
  style.minimizable = false;
  style.maximizable = false;
  const Rect r = fitRectOnScreen(Rect(100, 100 + w - 1, 80, 80 + h - 1));
  host->open(static_cast<NativeView*>(parent), nullptr, title, r, false, true, style, true);
  host->bringToFront(false, true);
  ModalPanelScope modal;
  Canvas::InputBlocker blocker(canvas, frame);
  showingPanels().push_back(panel);
  TypingSession typing(panel, host->getNativeView());
  pushPopupSession(&typing);
  bool gone = false;
  SignalConnection c = host->closing.connect([&gone](HostWindow*) { gone = true; });
  try {
    getPlatformSupport().getMainLoop().runUntil([panel, &gone] { return gone || panel->isDone(); });
  } catch (...) {
    c.disconnect();
    popPopupSession(&typing);
    showingPanels().pop_back();
    throw;
  }
  c.disconnect();
  popPopupSession(&typing);
  showingPanels().pop_back();
  const Result result = (!gone && panel->isConfirmed()) ? answer(*panel) : Result();
  frame->setRootWindow(nullptr);
  delete panel;
  host->close();
  return result;
}

}  // namespace

FilePanelControl* getShowingFilePanel() { return showingPanels().empty() ? nullptr : showingPanels().back(); }

Util::FilePath runOpenPanel(OpenRequest& request) {
  TestAutomation::ScopedDialogReport report(request.title, String());
  std::vector<Util::FilePath>* all = request.allPaths;
  return runPanel<Util::FilePath>(
      request.parent, request.title, Kind::Open, request.startFolder, request.checkBoxes, nullptr, all != nullptr,
      openTypesOf(request.extensions), request.defaultName,
      [&request](FilePanel& p) {
        p.setSelectionCallback(request.selectionContext, request.onSelectionChanged);
        p.setTypedFileOfAnyType(request.typedFileOfAnyType);
      },
      [all](FilePanel& p) {
        const std::vector<String> paths = p.selectedPaths();
        if (all)
          for (const String& s : paths) all->push_back(Util::FilePath(s));
        return paths.empty() ? Util::FilePath() : Util::FilePath(paths.front());
      });
}

Util::FolderPath chooseFolder(const Util::FolderPath& start, const String& title, void* parent) {
  TestAutomation::ScopedDialogReport report(title.IsEmpty() ? String("Select Folder") : title, String());
  return runPanel<Util::FolderPath>(parent, title.IsEmpty() ? String("Select Folder") : title, Kind::Folder, start, {},
                                    nullptr, false, {}, String(), nullptr,
                                    [](FilePanel& p) { return p.getFolder(); });
}

Util::FilePath runSavePanel(SaveRequest& request) {
  OutputOptionsWidget* output = request.outputOptions.choices.empty() && !request.outputOptions.onOutputOptions
                                    ? nullptr
                                    : &request.outputOptions;
  std::vector<String> allowed;
  if (output && !output->choices.empty()) {
    if (output->selected < output->choices.size())
      allowed = {extensionOfPattern(output->choices[output->selected].pattern)};
    if (output->selectedOut) *output->selectedOut = output->selected;
  } else {
    allowed = saveTypesOf(request.fileTypes);
  }
  return runPanel<Util::FilePath>(request.parent, request.title, Kind::Save, request.startFolder, request.checkBoxes,
                                  output, false, allowed, request.defaultName, nullptr,
                                  [](FilePanel& p) { return Util::FilePath(p.chosenPath()); });
}

Util::FilePath saveFile(const Util::FolderPath& start, const String& defaultName, const String& filterDescription,
                        const String& fileTypes, unsigned typeIndex, const String& title, void* parent,
                        unsigned* chosenType, void (*onOutputOptions)(void*, void*), void* context) {
  SaveRequest request;
  request.startFolder = start;
  request.defaultName = defaultName;
  request.filterDescription = filterDescription;
  request.fileTypes = fileTypes;
  request.title = title;
  request.parent = parent;
  if (onOutputOptions) {
    request.outputOptions.choices = {{"WAVE", "*.wav"}, {"AIFF", "*.aif"}};
    request.outputOptions.onOutputOptions = onOutputOptions;
    request.outputOptions.context = context;
    request.outputOptions.selected = typeIndex;
    request.outputOptions.selectedOut = chosenType;
  }
  return runSavePanel(request);
}

}  // namespace Native
}  // namespace UI

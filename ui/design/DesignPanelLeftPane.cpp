#include "ui/design/DesignPanelLeftPane.h"

#include <algorithm>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowFactory.h"
#include "ui/design/DesignPanelStyle.h"
#include "ui/design/WindowTreeView.h"
#include "ui/design/mode/Design.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"

namespace UI {
namespace DesignPanel {

namespace {

constexpr int kTextX = 4;
constexpr int kDisabledFade = 100;

unsigned char faded(unsigned char alpha, bool enabled) {
  return enabled ? alpha : static_cast<unsigned char>(std::max(0, alpha - kDisabledFade));
}

}  // namespace

// ---- Combo box ---------------------------------------------------------------------------

ComboBox::ComboBox(Frame* frame, Window* parent, const String& name, const Style* style, const String& label)
    : UI::ComboBox(frame, parent, name, label, static_cast<Controller::EnumParam*>(nullptr),
                   checked_value<unsigned int>(), NoPopup),
      m_pStyle(style) {
  if (getPopupHost()) setPopup(new ComboBoxPopup(getPopupHost(), this, style));
  if (Text* labelWindow = getLabel()) labelWindow->setProperty<unsigned int>("Color", Style::getTextColor());
}

ComboBox::~ComboBox() = default;

void ComboBox::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const unsigned char alpha = faded(getEffectiveAlpha(), isEnabled());
  dc.fillRect(Rect(0, w - 1, 0, h - 1), 0, Style::getLineColor(), alpha);
  const checked_value<unsigned int>& selection = getSelection();
  if (!selection.valid() || selection.get() >= getItemCount()) return;
  Canvas* canvas = getCanvas();
  Font* font = canvas && m_pStyle ? canvas->getFont(checked_value<unsigned int>(m_pStyle->normalFont)) : nullptr;
  if (!font) return;
  dc.drawText(font, Point(kTextX, (h - font->getLineHeight()) / 2), getItems()[selection.get()],
              Style::getTextColor(), alpha);
}

void ComboBox::onEnabledChanged(bool) { invalidate(); }

// ---- Its list ------------------------------------------------------------------------------

ComboBoxPopup::ComboBoxPopup(Native::HostWindow* host, UI::ComboBox* comboBox, const Style* style)
    : UI::ComboBoxPopup(host, comboBox), m_pStyle(style) {
  // Mouse moves without a pressed button, so that the highlight follows the pointer.
  setTracksMouseEnterLeave(true);
}

ComboBoxPopup::~ComboBoxPopup() = default;

unsigned char ComboBoxPopup::drawingAlpha() const {
  return faded(getEffectiveAlpha(), getComboBox()->isEnabled());
}

void ComboBoxPopup::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const int r = getComboBox()->getHeight();
  const unsigned char alpha = drawingAlpha();
  dc.fillRect(Rect(0, w - 1, 0, h - 1), 0, Style::getLineColor(), alpha);
  dc.fillRect(Rect(1, w - 2, 1, h - 2), 1, Style::getBackgroundColor(), alpha);
  if (m_highlighted.valid()) {
    const int i = static_cast<int>(m_highlighted.get());
    dc.fillRect(Rect(1, w - 2, i * r + 1, i * r + r - 2), 1, Style::getHighlightColor(), alpha);
  }
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(0u)) : nullptr;
  if (!font) return;
  const std::vector<String>& items = getComboBox()->getItems();
  for (size_t k = 0; k < items.size(); ++k) {
    const int y = static_cast<int>(k) * r + (r - font->getLineHeight()) / 2;
    dc.drawText(font, Point(kTextX, y), items[k], Style::getTextColor(), alpha);
  }
}

Size ComboBoxPopup::getPreferredSize() {
  const std::vector<String>& items = getComboBox()->getItems();
  if (items.empty()) return Size(-1, -1);
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(0u)) : nullptr;
  int widest = 0;
  if (font)
    for (const String& item : items) widest = std::max(widest, font->getTextWidth(item));
  return Size(std::max(getComboBox()->getWidth(), widest + 8),
              static_cast<int>(items.size()) * getComboBox()->getHeight());
}

Point ComboBoxPopup::getPopupOffset() { return Point(0, getComboBox()->getHeight() - 1); }

checked_value<unsigned int> ComboBoxPopup::getHoverIndex() { return m_highlighted; }

void ComboBoxPopup::setHoverIndex(checked_value<unsigned int> index) {
  m_highlighted = index;
  invalidate();
}

Rect ComboBoxPopup::getRowRect(unsigned int row) {
  const checked_value<int> bar = getComboBox()->getPopupScrollBarWidth();
  const int right = getWidth() - 2 - (bar.valid() ? bar.get() - 1 : 0);
  const int top = 17 * static_cast<int>(row) + 1;
  return Rect(1, right, top, top + 16);
}

checked_value<unsigned int> ComboBoxPopup::getRowAt(const Point& point) {
  const int r = getComboBox()->getHeight();
  if (r <= 0 || point.y < 0) return checked_value<unsigned int>();
  const unsigned int row = static_cast<unsigned int>(point.y / r);
  if (row >= getComboBox()->getItemCount()) return checked_value<unsigned int>();
  return checked_value<unsigned int>(row);
}

bool ComboBoxPopup::onMouseMove(const Point& pt, unsigned) {
  const checked_value<unsigned int> row = getRowAt(pt);
  if (row.valid() && (!m_highlighted.valid() || m_highlighted.get() != row.get())) {
    m_highlighted = row;
    invalidate();
  }
  return true;
}

// ---- The pane ------------------------------------------------------------------------------

const char* const LeftPane::kSelectTypeEntry = "Select type...";

LeftPane::LeftPane(Frame* frame, Window* parent, const String& name, Design* design, const Style* style)
    : Window(frame, parent, name), m_pDesign(design) {
  m_pNewWindowComboBox = new ComboBox(frame, this, String("New Window ComboBox"), style, String("New Window: "));
  std::vector<String> entries{String(kSelectTypeEntry)};
  if (WindowFactory* factory = getCanvas() ? getCanvas()->getWindowFactory() : nullptr)
    for (const auto& type : factory->getTypeNames()) entries.push_back(type.first);
  m_pNewWindowComboBox->setItems(entries);
  m_pNewWindowComboBox->userSelectedIndex.connect(this,
                                                  [this](unsigned int index) { onNewWindowTypeChosen(index); });
  m_pNewWindowComboBox->setSelection(checked_value<unsigned int>(0u));
  if (m_pDesign) m_pDesign->getSelectionChangedSignal().connect(this, [this]() { onSelectionChanged(); });
  m_pWindowTreeView = new WindowTreeView(frame, this, String("Design window tree"), design);
  onSelectionChanged();
}

LeftPane::~LeftPane() = default;

void LeftPane::onSelectionChanged() {
  const std::vector<Window*> none;
  const std::vector<Window*>& selection = m_pDesign ? m_pDesign->getSelection() : none;
  m_pNewWindowComboBox->setEnabled(selection.size() == 1);
  if (!selection.empty()) m_pWindowTreeView->setTargetWindow(selection.front());
}

void LeftPane::layoutChildren() {
  Window::layoutChildren();
  ComboBox* box = m_pNewWindowComboBox;
  const int labelWidth = box->getLabel() ? box->getLabel()->getWidth() : 0;
  box->setBounds(labelWidth + box->getLabelGap() + 5, 0, box->getWidth(), box->getHeight());
  m_pWindowTreeView->setBounds(0, box->getHeight() + 2, getWidth() - 1, getHeight() - box->getHeight() - 3);
}

void LeftPane::onNewWindowTypeChosen(unsigned int index) {
  if (index == 0 || !m_pDesign || m_pDesign->getSelection().size() != 1) return;
  Window* parent = m_pDesign->getSelection().front();
  if (!parent || index >= m_pNewWindowComboBox->getItemCount()) return;
  const String typeName = m_pNewWindowComboBox->getItems()[index];
  // The name field runs its own event loop, in which the inspected frame may
  // destroy the parent.
  bool parentGone = false;
  const ScopedConnection parentWatch(parent->getDestroyingSignal().connect([&parentGone] { parentGone = true; }));

  const Rect boxRect = m_pNewWindowComboBox->getFrameRect();
  Native::InlineEditRequest request;
  request.frame = getFrame();
  request.centre = Point((boxRect.left + boxRect.right) / 2, (boxRect.top + boxRect.bottom) / 2);
  request.width = checked_value<int>(m_pNewWindowComboBox->getWidth());
  request.text = String("");
  request.alignment = 2;
  if (!Native::editTextInline(request) || parentGone) return;
  const String windowName = request.text;

  Native::NativeView* owner = getFrame() ? getFrame()->getNativeView() : nullptr;
  if (parent->findChild(windowName)) {
    Native::showMessage(owner, String("Error"),
                        String("Child window %1 already exists, cannot create it.").Arg(windowName), 0, 0);
    return;
  }
  WindowFactory* factory = getCanvas() ? getCanvas()->getWindowFactory() : nullptr;
  Window* created = factory ? factory->create(typeName, parent->getFrame(), parent, windowName) : nullptr;
  parent->invalidate();
  if (!created) {
    Native::showMessage(owner, String("Error"), String("Could not create a child window of type %1").Arg(typeName),
                        0, 0);
    return;
  }
  // A child that layouts write as "NewChild" with its type and make again on load.
  created->setCreatedByFactory(true);
  created->setDynamicLayout(Window::LayoutFactoryMade);
  m_pDesign->selectWindow(created);
}

}  // namespace DesignPanel
}  // namespace UI

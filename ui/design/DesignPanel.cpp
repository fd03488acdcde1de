#include "ui/design/DesignPanel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "TsBase/Util/PropertySerializer.h"
#include "controller/ParamConfigFile.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/HorizontalPanes.h"
#include "ui/core/ScrollView.h"
#include "ui/design/DesignPanelLeftPane.h"
#include "ui/design/DesignPanelStyle.h"
#include "ui/design/PropertyRowView.h"
#include "ui/design/mode/Design.h"
#include "ui/design/mode/DesignForce.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"

namespace UI {
namespace DesignPanel {

namespace {

unsigned char capped(int alpha) { return static_cast<unsigned char>(std::min(255, alpha)); }

}  // namespace

// ---- Check box ---------------------------------------------------------------------------

CheckBox::CheckBox(Frame* frame, Window* parent, const String& name, const String& label,
                   Controller::BoolParam* param, const Style* style)
    : UI::CheckBox(frame, parent, name, label, param, false), m_pStyle(style) {
  // As wide as the square and its label, so that the panel's layout keeps the label inside.
  fitToLabel();
}

CheckBox::~CheckBox() = default;

void CheckBox::draw(DrawContext& dc) {
  const int h = getHeight();
  int alpha = getEffectiveAlpha();
  // Disabled, the box is drawn darker.
  if (!isEnabled()) alpha = std::min(255, alpha + 80);
  dc.fillRect(Rect(0, h - 1, 0, h - 1), 0, Style::getTextColor(), static_cast<unsigned char>(alpha));
  if (isChecked()) dc.fillRect(Rect(1, h - 2, 1, h - 2), 1, Style::getTextColor(), capped(alpha + 100));
  Window::draw(dc);
}

String CheckBox::getTypeName() { return String("CheckBox"); }

bool CheckBox::isAccessibilityIgnored() { return false; }

// ---- Splitter ----------------------------------------------------------------------------

Splitter::Splitter(Frame* frame, Window* parent, const String& name, int orientation, const Style* style)
    : UI::Splitter(frame, parent, name, orientation == 0 ? OrientationHorizontal : OrientationVertical, true),
      m_pStyle(style) {}

Splitter::~Splitter() = default;

void Splitter::draw(DrawContext& dc) {
  const Point end = getOrientation() == OrientationHorizontal ? Point(0, getHeight() - 1) : Point(getWidth() - 1, 0);
  dc.drawLine(Point(0, 0), end, Style::getLineColor(), false, getEffectiveAlpha());
}

bool Splitter::onMouseLeftDoubleClick(const Point&, unsigned) {
  doubleClicked();
  return true;
}

// ---- The panel ---------------------------------------------------------------------------

DesignPanel::DesignPanel(Frame* frame, Window* parent, const String& name, Design* design,
                         Util::ConfigFile* preferences)
    : Window(frame, parent, name),
      m_pDesign(design),
      m_pStyle(std::make_unique<Style>(getCanvas())),
      m_splitterPosition(preferences, String("DesignPanel/PropertiesSplitterPos"), kDefaultSplit) {
  m_pForceParam =
      new Controller::BoolParamConfigFile(true, preferences, String("DesignPanel/ForceDesignEnable"), false);
  adopt(m_pForceParam);
  m_pForceCheckBox = new CheckBox(frame, this, String("DesignPanel Force Enable CheckBox"),
                                  String("Force Design Enable"), m_pForceParam, m_pStyle.get());
  m_pTargetNameText = m_pStyle->createBoldText(frame, this, String("Target window name text"));
  m_pLeftPane = new LeftPane(frame, this, String("DesignPanel Left Pane"), design, m_pStyle.get());
  m_pPropertyList = new ScrollView(frame, this, String("DesignPanel Properties List"), ScrollView::VerticalStack,
                                   ScrollView::Automatic, ScrollView::Automatic);
  auto* splitter = new Splitter(frame, this, String("Properties Splitter"), 0, m_pStyle.get());
  m_pPanes = new HorizontalPanes(frame, this, String("Properties Split"), splitter, m_pLeftPane, m_pPropertyList);
  m_pPanes->setSplit(m_splitterPosition.Get());
  m_pPanes->splitChanged.connect(this, [this](float fraction) { m_splitterPosition.Set(fraction); });
  if (auto* divider = dynamic_cast<Splitter*>(m_pPanes->findChild(String("Properties Splitter"))))
    divider->doubleClicked.connect(this, [this]() { m_pPanes->setSplit(kDefaultSplit); });
  new Box(frame, this, String("Background Box"), false, LayoutCodeMadeNoGeometry,
          checked_value<unsigned int>(Style::getBackgroundColor()));
  if (m_pDesign) m_pDesign->getSelectionChangedSignal().connect(this, [this]() { refreshProperties(); });
  refreshProperties();
  m_pForceParam->valueChanged.connect(this, [this](const bool&) { updateForceDesign(); });
  if (frame) m_uTimer = frame->addTimer(this, kForceIntervalMs, false);
  layoutChildren();
}

DesignPanel::~DesignPanel() {
  if (m_uTimer && getFrame()) getFrame()->removeTimer(m_uTimer);
  m_uTimer = 0;
}

void DesignPanel::layoutChildren() {
  Window::layoutChildren();
  const int W = getWidth(), H = getHeight();
  if (Window* background = findChild(String("Background Box"))) {
    background->setBounds(0, 0, W, H);
    background->lower();
  }
  m_pTargetNameText->setBounds(5, 5, m_pTargetNameText->getWidth(), m_pTargetNameText->getHeight());
  CheckBox* box = m_pForceCheckBox;
  box->setBounds(W - 25 - box->getWidth(), box->getRect().top, box->getWidth(), box->getHeight());
  box->setBounds(box->getRect().left, 5, box->getWidth(), box->getHeight());
  m_pPanes->setBounds(0, 50, W, H - 50);
}

void DesignPanel::refreshProperties() {
  while (!m_pPropertyList->getEntries().empty()) delete m_pPropertyList->getEntries().back().window;
  const std::vector<Window*> none;
  const std::vector<Window*>& selection = m_pDesign ? m_pDesign->getSelection() : none;
  if (selection.empty() || !selection.front()) {
    m_pTargetNameText->setText(String(""));
    return;
  }
  Window* inspected = selection.front();
  m_pTargetNameText->setText(inspected->getName());
  Canvas* canvas = getCanvas();
  Util::PropertySerializer* serializer = canvas ? &canvas->getPropertySerializer() : nullptr;
  // In byte order of the names; the holder keeps them unordered.
  std::vector<const PropertyEntry*> entries;
  for (const PropertyEntry& entry : inspected->getProperties()) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const PropertyEntry* a, const PropertyEntry* b) {
    return std::strcmp(a->first.CStr(), b->first.CStr()) < 0;
  });
  for (const PropertyEntry* entry : entries) {
    PropertyController* controller = createPropertyController(inspected, serializer, *entry);
    const unsigned count = static_cast<unsigned>(m_pPropertyList->getEntries().size());
    auto* row = new PropertyRowView(getFrame(), m_pPropertyList, String("Property View %1").Arg(count),
                                    m_pStyle.get(), controller);
    row->adopt(controller);
    m_pPropertyList->insertChildWithLimits(count, row, checked_value<int>(), checked_value<int>());
  }
  layoutChildren();
}

void DesignPanel::updateForceDesign() {
  Native::HostWindow* host = getFrame() ? getFrame()->getHostWindow() : nullptr;
  const bool shown = host && host->getNativeView() && host->isVisible();
  const bool force = m_pForceCheckBox->isChecked() && shown;
  if (!m_pDesign) return;
  setDesignForced(*m_pDesign, force);
  m_pDesign->updateActiveState();
}

void DesignPanel::onTimer(unsigned) { updateForceDesign(); }

// ---- The console command -------------------------------------------------------------------

const char* const DesignPanelCommand::kHelp =
    "Opens the design panel. This also enables runtime design in release builds.";

DesignPanelCommand::DesignPanelCommand(Frame* inspectedFrame, Util::ConfigFile* preferences)
    : m_pInspectedFrame(inspectedFrame), m_pPreferences(preferences) {}

DesignPanelCommand::~DesignPanelCommand() {
  if (m_pPanel && m_pHost && m_pHost->getFrame()) m_pHost->getFrame()->setRootWindow(nullptr);
  delete m_pPanel;
  m_pPanel = nullptr;
  m_pHost.reset();
}

void DesignPanelCommand::run() {
  if (!m_pPanel) {
    Canvas* canvas = m_pInspectedFrame ? m_pInspectedFrame->getCanvas() : nullptr;
    if (!canvas) return;
    m_pStyle = std::make_unique<Native::HostWindowStyle>();
    Native::HostWindowStyle& style = *m_pStyle;
    style.borderless = false;
    style.utility = true;
    style.resizable = true;
    style.minimizable = false;
    style.maximizable = true;
    style.closable = true;
    // The store is the caller's and outlives the host window.
    std::shared_ptr<Util::ConfigFile> store(m_pPreferences, [](Util::ConfigFile*) {});
    m_pHost.reset(Native::createHostWindow(canvas, String("DesignPanel HostWindow"), nullptr,
                                           m_pPreferences ? store : nullptr));
    if (!m_pHost) return;
    Frame* panelFrame = m_pHost->getFrame();
    m_pPanel = new DesignPanel(panelFrame, nullptr, String("Design Panel"), m_pInspectedFrame->getDesign(),
                               m_pPreferences);
    panelFrame->setRootWindow(m_pPanel);
    m_pHost->setMinWidth(checked_value<int>(400));
    m_pHost->setMinHeight(checked_value<int>(300));
    // The panel's own window is never in design mode.
    panelFrame->setDesignSuppressed(true);
    panelFrame->setDrawEnabled(true);
  }
  if (m_pHost->getNativeView()) {
    m_pHost->close();
    return;
  }
  m_pHost->openWithSavedGeometry(nullptr, nullptr, String("Design Panel"), Rect(100, 899, 100, 699), false, true,
                                 *m_pStyle, false, true);
}

}  // namespace DesignPanel
}  // namespace UI

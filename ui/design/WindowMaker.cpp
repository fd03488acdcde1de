/*
 * Lets the user pick a registered window type, name a new window and start placing it in the
 * edited frame. The type can be chosen in a combo box or by clicking an example in the scrolled
 * list; both end in m_selectedType, and updateTypeSelection brings the two views in step. The
 * design aid's selection supplies the parent. Create hands type, parent and name to the target
 * frame's design object and locks the controls until the aid reports that placement has ended.
 */
#include "ui/design/WindowMaker.h"

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScrollView.h"
#include "ui/core/WindowFactory.h"
#include "ui/design/DesignAid.h"
#include "ui/design/ToolPanel.h"
#include "ui/design/mode/Design.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/simple/SimplePushButton.h"

namespace UI {

namespace {

constexpr unsigned kLabelColor = 0xFF000000;

// Null when there is no frame or the frame has no canvas; callers treat that as having no types to
// offer.
WindowFactory* factoryOf(const Frame* frame) {
  Canvas* canvas = frame ? frame->getCanvas() : nullptr;
  return canvas ? canvas->getWindowFactory() : nullptr;
}

}  // namespace

// ---- Example item ------------------------------------------------------------------

ExampleWindowItem::ExampleWindowItem(Frame* frame, Window* parent, String name, String typeName)
    : Window(frame, parent, std::move(name)), m_typeName(std::move(typeName)) {
  // The example stays null without a factory or when the factory makes nothing; the item then
  // shows just its type name, and canMake refuses the type.
  if (WindowFactory* factory = factoryOf(frame)) m_pExample = factory->create(m_typeName, frame, this, "Example Window");
  int height = 20;
  if (m_pExample) {
    if (m_pExample->getHeight() > 25) m_pExample->setFixedHeight(25);
    if (m_pExample->getWidth() > 100) m_pExample->setFixedWidth(100);
    // The example may be destroyed before the item; clearing the pointer keeps layoutChildren and
    // the destructor from using it afterwards.
    m_pExample->getDestroyingSignal().connect(this, [this]() { m_pExample = nullptr; });
    // Leaves 5 above and below the example: one 40 high is first cut to 25 and gives a row of 35,
    // while one 6 high gives 16, raised to 20.
    height = std::max(m_pExample->getHeight() + 10, 20);
  }
  setFixedHeight(height);
  m_pTypeText = makeToolLabel(frame, this, "Window Type Text", m_typeName);
  m_pTypeText->setBounds(5, (getHeight() - m_pTypeText->getHeight()) / 2, m_pTypeText->getWidth(),
                         m_pTypeText->getHeight());
}

ExampleWindowItem::~ExampleWindowItem() {
  // Before the base deletes the children: the example's destruction clears
  // the member through a handler of this item.
  delete m_pExample;
}

void ExampleWindowItem::draw(DrawContext& dc) {
  dc.fillRect(getLocalRect(), 1, m_bSelected ? kSelectedColor : kColor, 255);
  Window::draw(dc);
}

void ExampleWindowItem::layoutChildren() {
  if (m_pExample)
    m_pExample->setBounds(getWidth() - m_pExample->getWidth() - 5, 5, m_pExample->getWidth(), m_pExample->getHeight());
  if (m_pTypeText)
    m_pTypeText->setBounds(5, (getHeight() - m_pTypeText->getHeight()) / 2, m_pTypeText->getWidth(),
                           m_pTypeText->getHeight());
}

bool ExampleWindowItem::onMouseLeftPress(const Point&, unsigned) {
  clicked(this);
  return true;
}

// ---- Maker ---------------------------------------------------------------------------

WindowMaker::WindowMaker(Frame* frame, DesignAid& designAid, Native::HostWindow* host)
    : Window(frame, nullptr, "WindowMaker"), m_pDesignAid(&designAid) {
  m_pParentText = makeToolLabel(frame, this, "Parent Text", "");
  m_pParentText->setPosition(5, 12);

  m_pTypeComboBox = new ComboBox(frame, this, "Windows ComboBox", "Type: ", static_cast<Controller::EnumParam*>(nullptr),
                                 checked_value<unsigned int>(kLabelColor), ComboBox::NoPopup);
  m_pTypeComboBox->setBounds(49, 30, 180, 18);
  m_pTypeComboBox->setProperty<unsigned int>("Color", kLabelColor);
  if (Text* label = m_pTypeComboBox->getLabel()) label->setProperty<unsigned int>("Color", kLabelColor);
  // The popup needs a host of its own, so it is attached only when the combo box provides one.
  if (Native::HostWindow* popupHost = m_pTypeComboBox->getPopupHost())
    m_pTypeComboBox->setPopup(new ComboBoxPopup(popupHost, m_pTypeComboBox));

  std::vector<String> types;
  if (WindowFactory* factory = factoryOf(frame))
    for (const auto& entry : factory->getTypeNames()) types.push_back(entry.first);
  m_pTypeComboBox->setItems(types);
  if (!types.empty()) {
    m_pTypeComboBox->setSelection(checked_value<unsigned int>(0u));
    m_selectedType = types.front();
  }
  m_pTypeComboBox->userSelected.connect(this, [this]() { onTypeComboChanged(); });

  m_pScrollView = new ScrollView(frame, this, "Window Scroll View", ScrollView::VerticalStack);
  m_pScrollView->setBorderColor(checked_value<unsigned int>(kLabelColor));
  for (const String& type : types) {
    ExampleWindowItem* item = new ExampleWindowItem(frame, m_pScrollView, String("Example Item ") + type, type);
    item->clicked.connect(this, [this](ExampleWindowItem* clickedItem) { onExampleItemClicked(clickedItem); });
    // The index is the number of items added so far, so the list keeps the order of types; the
    // push_back has to come after it.
    m_pScrollView->insertChild(static_cast<unsigned>(m_exampleItems.size()), item, Point(0, 0));
    m_exampleItems.push_back(item);
  }
  updateTypeSelection();

  m_pNameEdit = new SimpleEdit(frame, this, "Window Name Edit", "");
  m_pNameEdit->setBounds(49, 50, 180, 18);
  m_pNameEdit->textChanged.connect(this, [this]() { onNameChanged(); });

  Text* nameText = makeToolLabel(frame, this, "Name Text", "Name:");
  nameText->setPosition(9, 52);

  m_pCreateButton = new SimplePushButton(frame, this, "Create Button", checked_value<String>(String("Create")),
                                         checked_value<String>());
  m_pCreateButton->setBounds(90, 80, 100, 20);
  m_pCreateButton->clicked.connect(this, [this]() { onCreateClicked(); });
  // The name field starts empty, and Create is enabled only while there is a name.
  m_pCreateButton->setEnabled(false);

  Canvas* canvas = frame ? frame->getCanvas() : nullptr;
  openToolPanel(host, canvas, frame, this,
                {String("Ravora Vaver"), Rect(250, 549, 325, 474), 300, 150, kBackgroundColor, 300, 150});

  m_aidConnections.emplace_back(designAid.selectionChanged.connect(this, [this]() { updateParent(); }));
  m_aidConnections.emplace_back(designAid.placementEnded.connect(this, [this]() { onPlacementEnded(); }));
  // A window can leave its frame without being destroyed, so the parent is dropped here as well as
  // on its destroying signal.
  m_aidConnections.emplace_back(designAid.windowRemoved.connect(this, [this](Window* w) {
    if (w != m_pChosenParent) return;
    m_pChosenParent = nullptr;
    m_parentGone = ScopedConnection();
  }));
  updateParent();

  // Runs after updateParent, which would otherwise overwrite this message with the text about the
  // parent.
  if (types.empty()) {
    m_pParentText->setText("No window factory classes have been registered.");
    m_pParentText->setProperty<String>(
        "ToolTip", String("To create windows dynamically, you must register their classes with the window factory.\n"
                          "See Canvas/UI/WindowFactoryRegistration for an example of how to do this."));
    m_pNameEdit->setEnabled(false);
  }
  updateTabOrder();
}

WindowMaker::~WindowMaker() = default;

void WindowMaker::onTypeComboChanged() {
  // Without a valid index the previous type is kept, and the views are still brought in step with
  // it.
  const checked_value<unsigned int>& index = m_pTypeComboBox->getSelection();
  if (index.valid() && index.get() < m_pTypeComboBox->getItemCount())
    m_selectedType = m_pTypeComboBox->getItems()[index.get()];
  updateTypeSelection();
}

void WindowMaker::onExampleItemClicked(ExampleWindowItem* item) {
  m_selectedType = item->getTypeName();
  updateTypeSelection();
}

void WindowMaker::updateTypeSelection() {
  int selected = 0;
  for (ExampleWindowItem* item : m_exampleItems) {
    item->setSelected(item->getTypeName() == m_selectedType);
    item->invalidate();
    if (item->isSelected()) {
      // Scrolls the list to the item, which matters when the type was picked in the combo box.
      m_pScrollView->ensureChildVisible(item);
      ++selected;
    }
  }
  // The combo box follows only when exactly one example matches; with no match or several it keeps
  // its selection.
  if (selected != 1) return;
  const std::vector<String>& items = m_pTypeComboBox->getItems();
  for (unsigned int i = 0; i < items.size(); ++i)
    if (items[i] == m_selectedType) {
      m_pTypeComboBox->setSelection(checked_value<unsigned int>(i));
      break;
    }
}

void WindowMaker::onNameChanged() { m_pCreateButton->setEnabled(!m_pNameEdit->getText().IsEmpty()); }

void WindowMaker::updateParent() {
  m_pChosenParent = nullptr;
  // Disconnects from the previous parent first, so that its later destruction cannot clear a newly
  // chosen one.
  m_parentGone = ScopedConnection();
  const std::vector<Window*>& selection = m_pDesignAid->getSelection();
  // Just a single selected window serves as parent; with none or several, the pointer stays null
  // and the label says why.
  if (selection.size() == 1) {
    m_pChosenParent = selection.front();
    m_parentGone = m_pChosenParent->getDestroyingSignal().connect(this, [this]() { m_pChosenParent = nullptr; });
    m_pParentText->setText(String("Parent: %1").Arg(m_pChosenParent->getName()));
  } else if (selection.size() > 1) {
    m_pParentText->setText("No parent (select one window to use it as a parent)");
  } else {
    m_pParentText->setText("No parent (select a window to use it as a parent)");
  }
}

void WindowMaker::onCreateClicked() {
  const String type = m_selectedType;
  const String name = m_pNameEdit->getText();
  // With a parent, the new window goes into that parent's frame; without one, into the aid's live
  // frame, and beginPlacement gets a null parent.
  Frame* target = m_pChosenParent ? m_pChosenParent->getFrame() : m_pDesignAid->getLiveFrame();
  if (!target || !target->getDesign()) return;
  // Checked before placement starts, so a refusal leaves the controls enabled and another type can
  // be chosen at once.
  if (!canMake(type)) {
    const String refusal = String("The window factory cannot make a window of type '%1'.").Arg(type);
    m_pParentText->setText(refusal);
    m_pDesignAid->setStatusText(refusal);
    return;
  }
  target->getDesign()->beginPlacement(type, m_pChosenParent, name);
  m_pParentText->setText(String("Click to place the new %1 '%2'").Arg(type).Arg(name));
  // Locked so that type and name stay as handed over while placement is pending; onPlacementEnded
  // unlocks them.
  m_pTypeComboBox->setEnabled(false);
  m_pNameEdit->setEnabled(false);
  m_pCreateButton->setEnabled(false);
}

// Judges by the example made when the panel was built and creates nothing itself. An example
// destroyed since then also counts as missing.
bool WindowMaker::canMake(const String& type) const {
  const WindowFactory* factory = factoryOf(getFrame());
  if (!factory || !factory->isRegistered(type)) return false;
  // The example was made by the same creator: without one, neither is the new window.
  for (const ExampleWindowItem* item : m_exampleItems)
    if (item->getTypeName() == type) return item->getExample() != nullptr;
  return false;
}

void WindowMaker::onPlacementEnded() {
  m_pTypeComboBox->setEnabled(true);
  m_pNameEdit->setEnabled(true);
  m_pNameEdit->setText("");
  // Called directly, so that Create is disabled for the emptied name whether or not setText raises
  // textChanged.
  onNameChanged();
}

void WindowMaker::updateTabOrder() {
  if (Frame* frame = getFrame()) frame->setTabOrder({m_pTypeComboBox, m_pNameEdit, m_pCreateButton});
}

void WindowMaker::layoutChildren() {
  // Only the list follows the panel's size; the controls above keep their fixed places. At 300 by
  // 150 it is 280 wide and 35 high, ending at 140 and leaving a margin of 10.
  if (m_pScrollView) m_pScrollView->setBounds(10, 105, getWidth() - 20, getHeight() - 115);
}

}  // namespace UI

#include "ui/panels/equalizer/EQBandShapeView.h"

#include "controller/Param.h"
#include "ui/panels/equalizer/BandShapeGroupController.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/ShapeCaptionButton.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {

namespace {

const char* const BracketImagePaths[] = {
    "UI/png/Panel/Equalizer/brackets/med_left.png", "UI/png/Panel/Equalizer/brackets/long_left.png",
    "UI/png/Panel/Equalizer/brackets/center.png", "UI/png/Panel/Equalizer/brackets/long_right.png",
    "UI/png/Panel/Equalizer/brackets/med_right.png"};

const char* const GroupLabelImagePaths[] = {
    "UI/png/Panel/Equalizer/band_shapes/highpass.png", "UI/png/Panel/Equalizer/band_shapes/lowshelf.png",
    "UI/png/Panel/Equalizer/band_shapes/bell.png", "UI/png/Panel/Equalizer/band_shapes/highshelf.png",
    "UI/png/Panel/Equalizer/band_shapes/lowpass.png"};

const unsigned int kMaxGroups = sizeof(BracketImagePaths) / sizeof(BracketImagePaths[0]);

// Dimmed as far as the page's captions are while their band is off.
const unsigned char kDisabledLabelAlpha = 120;

// The number of groups the group parameter offers, at most the tables' five.
unsigned int groupCountOf(const Controller::EnumParam* param) {
  const value_range<unsigned int> range = param->getRange();
  if (range.max < range.min) return 0;
  const unsigned int count = range.max - range.min + 1;
  return count < kMaxGroups ? count : kMaxGroups;
}

}  // namespace

TavroEQBandShapeView::TavroEQBandShapeView(Frame* frame, Window* parent, const String& name,
                                           Controller::TavroEqualizerBandShapeGroupController* groupController)
    : Window(frame, parent, name), controller(groupController) {
  setDynamicLayout(LayoutFactoryMade);
  if (!controller) {
    Panel::logBindingFailure(String("Band shape view \"%1\" has no group controller").Arg(name));
    // Nothing will be made: a layout naming windows of the view reports them missing.
    LayoutFile::readKeptChildren(frame, this, *this);
    return;
  }
  // A panel deletes its controllers before its windows; from then on the view is inert.
  controller->getDestroyedSignal().connect(this, [this]() { controller = nullptr; });
  // Connected here, before whatever the panel connects later, so that the
  // handlers keep their order however late the windows are made.
  Controller::EnumParam* const groupParam = controller->getGroupParam();
  Controller::EnumParam* const shapeParam = controller->getShapeParam();
  groupParam->valueChanged.connect(this, [this](const unsigned int&) {
    if (controller) setShapesVisible(!controller->isSurgicalEnabled());
  });
  shapeParam->valueChanged.connect(this, [this](const unsigned int& shape) { updateShapeSelection(shape); });
  controller->surgicalStateChanged.connect(this, [this](bool on) {
    if (!controller || !windowsMade_) return;
    for (unsigned int g = 0; g < groupButtons.size(); ++g) {
      const std::shared_ptr<DIBits> image = controller->getGroupImage(g);
      groupButtons[g]->setImages(image, image);
    }
    setShapesVisible(!on);
  });
}

void TavroEQBandShapeView::makeWindows() {
  if (windowsMade_ || makingWindows_ || !controller) return;
  makingWindows_ = true;
  Frame* const frame = getFrame();
  Controller::EnumParam* const groupParam = controller->getGroupParam();
  Controller::EnumParam* const shapeParam = controller->getShapeParam();
  const unsigned int groupCount = groupCountOf(groupParam);
  const unsigned int currentGroup = groupParam->get();
  const unsigned int neutral = neutralColor();
  const unsigned int caption = captionColor();
  groupButtons.resize(groupCount, nullptr);
  shapeButtons.resize(groupCount);
  for (unsigned int g = 0; g < groupCount; ++g) {
    SaffronProperRadioButton* const groupButton =
        new SaffronProperRadioButton(frame, this, groupParam->getItemName(g) + String(" Group Radio Button"), String(),
                                     groupParam, g, checked_value<unsigned int>());
    const std::shared_ptr<DIBits> groupImage = controller->getGroupImage(g);
    groupButton->setImages(groupImage, groupImage);
    groupButton->setColorOverlay(neutral);
    groupButton->setDisabledColorOverlay(neutral);
    groupButton->clicked.connect(this, [this]() { emitUndoName(); });
    groupButtons[g] = groupButton;

    Bitmap* const bracket = new Bitmap(frame, this, String("Group %1 Bracket").Arg(static_cast<int>(g)),
                                       String(BracketImagePaths[g]), Point(0, 0), LayoutFactoryMade);
    groupBrackets.push_back(bracket);
    bracket->setVisible(g == currentGroup);

    Bitmap* const label = new Bitmap(frame, this, String("Group %1 Label").Arg(static_cast<int>(g)),
                                     String(GroupLabelImagePaths[g]), Point(0, 0), LayoutFactoryMade);
    groupLabels.push_back(label);
    label->setTintColor(caption);

    for (unsigned int s : controller->getShapesInGroup(g)) {
      SaffronProperRadioButton* const shapeButton =
          new ShapeCaptionButton(frame, this, shapeParam->getItemName(s) + String(" Shape Radio Button"),
                                       String(), shapeParam, s, checked_value<unsigned int>());
      shapeButtons[g].push_back(shapeButton);
      shapeButton->setDisabledColorOverlay(caption);
      const std::shared_ptr<DIBits> textImage = controller->getShapeImage(s);
      shapeButton->setImages(textImage, textImage);
      shapeButton->setColorOverlay(caption);
      shapeButton->setVisible(g == currentGroup);
      shapeButton->clicked.connect(this, [this]() { emitUndoName(); });
    }
  }

  windowsMade_ = true;
  makingWindows_ = false;
  setShapesVisible(!controller->isSurgicalEnabled());
  updateShapeSelection(shapeParam->get());
  LayoutFile::readKeptChildren(frame, this, *this);
  if (!isEnabled()) applyEnabledState();
  windowsMade();
}

TavroEQBandShapeView::~TavroEQBandShapeView() = default;

unsigned int TavroEQBandShapeView::neutralColor() const {
  return getPaletteColor(String("DisabledButtonColor")).value_or(0u);
}

unsigned int TavroEQBandShapeView::captionColor() const {
  return getPaletteColor(String("ScrubTextTextColor")).value_or(neutralColor());
}

void TavroEQBandShapeView::updateShapeSelection(unsigned int shape) {
  if (!controller || !windowsMade_) return;
  const unsigned int group = controller->getGroupForShape(shape);
  const unsigned int band = controller->getBandColor();
  const unsigned int neutral = neutralColor();
  const unsigned int caption = captionColor();
  for (unsigned int i = 0; i < groupButtons.size(); ++i) {
    groupButtons[i]->setColorOverlay(i == group ? band : neutral);
    groupLabels[i]->setTintColor(i == group ? band : caption);
  }
  if (group >= groupButtons.size()) return;
  // By number, not isSelected(): this may run before the buttons have heard of the shape.
  for (SaffronProperRadioButton* button : shapeButtons[group])
    button->setColorOverlay(button->getButtonNumber() == shape ? band : caption);
  const std::shared_ptr<DIBits> image = controller->getGroupImage(group);
  groupButtons[group]->setImages(image, image);
}

void TavroEQBandShapeView::setShapesVisible(bool show) {
  if (!controller || !windowsMade_) return;
  const unsigned int group = controller->getGroup();
  for (unsigned int i = 0; i < shapeButtons.size(); ++i) {
    const bool visible = show && i == group;
    for (SaffronProperRadioButton* button : shapeButtons[i]) button->setVisible(visible);
    groupBrackets[i]->setVisible(visible);
  }
}

void TavroEQBandShapeView::refreshButtonColors() {
  if (!controller || !windowsMade_) return;
  const unsigned int group = controller->getGroup();
  for (SaffronProperRadioButton* button : groupButtons) button->onPaletteChanged();
  if (group < shapeButtons.size())
    for (SaffronProperRadioButton* button : shapeButtons[group]) button->onPaletteChanged();
  const unsigned int band = controller->getBandColor();
  const unsigned int caption = captionColor();
  const bool enabled = isEnabled();
  for (unsigned int i = 0; i < groupLabels.size(); ++i)
    groupLabels[i]->setTintColor(enabled && i == group ? band : caption);
}

void TavroEQBandShapeView::appendFocusChain(std::vector<Window*>& chain) {
  if (isVisible()) makeWindows();
  for (unsigned int g = 0; g < groupButtons.size(); ++g) {
    chain.push_back(groupButtons[g]);
    for (SaffronProperRadioButton* button : shapeButtons[g]) chain.push_back(button);
  }
}

void TavroEQBandShapeView::emitUndoName() {
  if (!controller) return;
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  Controller::EnumParam* const shapeParam = controller->getShapeParam();
  const String label = shapeParam->getItemName(shapeParam->get());
  getUndoStepSignal()(String("%1%2").Arg(prefix).Arg(label));
}

void TavroEQBandShapeView::onShow() {
  makeWindows();
  Window::onShow();
  refreshButtonColors();
}

void TavroEQBandShapeView::draw(DrawContext& dc) {
  makeWindows();
  Window::draw(dc);
}

void TavroEQBandShapeView::onEnabledChanged(bool) {
  Window::onEnabledChanged(isEnabled());
  applyEnabledState();
}

void TavroEQBandShapeView::applyEnabledState() {
  if (!controller || !windowsMade_) return;
  const bool enabled = isEnabled();
  const unsigned int group = controller->getGroup();
  for (SaffronProperRadioButton* button : groupButtons) button->setEnabled(enabled);
  // Every row, hidden ones included: the group may change while the view is
  // disabled, and a row left disabled then would stay so.
  for (const std::vector<SaffronProperRadioButton*>& row : shapeButtons)
    for (SaffronProperRadioButton* button : row) button->setEnabled(enabled);
  const unsigned int band = controller->getBandColor();
  const unsigned int caption = captionColor();
  for (unsigned int i = 0; i < groupLabels.size(); ++i) {
    groupLabels[i]->setAlpha(enabled ? 255 : kDisabledLabelAlpha);
    groupLabels[i]->setTintColor(enabled && i == group ? band : caption);
  }
}

}  // namespace UI

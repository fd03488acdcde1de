/*
 * Lays out and refreshes a row of frequency bands on a logarithmic axis. The constructor builds
 * the widgets for the largest band count at once, and later changes of count show or hide them.
 * Controller signals lead to onBandCountChanged, which settles visibility and then calls
 * onCrossoverChanged to place dividers, masks and band extents. Every position goes through
 * freqScale, so layoutChildren sets its length before anything is placed. The button handlers
 * change the controller and leave the widgets to its signals.
 */
#include "ui/panels/multiband/CrossoverView.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/multiband/BandView.h"
#include "ui/panels/multiband/CrossoverDivider.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/product/FilterCurveController.h"
#include "ui/widgets/product/FilterFrequencyCurve.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"

namespace UI {

namespace {

struct Marker {
  const char* label;
  float hz;
};
// Serves both the labels and the grid lines. The first and last frequencies are matched by exact
// value in layoutFrequencyMarkers, so changing them here also changes how those labels are
// aligned.
const Marker kMarkers[] = {{"20", 20.0f},     {"100", 100.0f},     {"200", 200.0f},
                           {"500", 500.0f},   {"1k", 1000.0f},     {"2k", 2000.0f},
                           {"5k", 5000.0f},   {"10k", 10000.0f},   {"20k", 20000.0f}};

const char* const kAddImage = "Add Button Image";
const char* const kAddClickedImage = "Add Button Image Clicked";
const char* const kAddDisabledImage = "Add Button Image Disabled";
const char* const kRemoveImage = "Remove Button Image";
const char* const kRemoveClickedImage = "Remove Button Image Clicked";
const char* const kRemoveDisabledImage = "Remove Button Image Disabled";
const char* const kSmallMask = "Frequency Mask Small Image";
const char* const kLargeMask = "Frequency Mask Large Image";
const char* const kDividerOffset = "Divider Offset";
const char* const kGrabOffset = "Mouse Grab Offset";
const char* const kInactiveColor = "BandViewInactiveButtonColor";

// The add and remove band buttons keep their full opacity while disabled:
// their disabled images show the state.
class BandCountButton : public PixmapButton {
 public:
  using PixmapButton::PixmapButton;
  unsigned char getDisabledAlpha() override { return 255; }
};

// An empty name means no image and skips the loader.
std::shared_ptr<DIBits> embeddedImage(const String& name) {
  if (name.IsEmpty()) return nullptr;
  return loadEmbeddedImage(name, true, 0.0f);
}

// Palette names count from one: band 0 uses Band1Color.
String bandColorName(unsigned int band) { return String("Band%1Color").Arg(band + 1); }

}  // namespace

CrossoverView::CrossoverView(Frame* frame, Window* parent, const String& name, std::shared_ptr<ViewController> ctl)
    : Window(frame, parent, name), controller(std::move(ctl)) {
  addStyleClass("CrossoverView");
  freqScale.reset(new FreqScale(String("Crossover Freq Scale"), false));
  // One lane, which is why the scale calls in this class pass lane 0.
  freqScale->laneCount = 1;
  freqScale->setRange(value_range<float>(20.0f, 20000.0f), false);
  freqScale->setScaleType(FreqScaleType::Log);
  setTracksMouseEnterLeave(true);

  createFrequencyMarkers();

  if (controller) {
    controller->crossoverChanged.connect(this, [this]() { onCrossoverChanged(); });
    controller->bandCountChanged.connect(this, [this]() { onBandCountChanged(); });
    controller->bandSelected.connect(this, [this](unsigned int band) { onBandSelected(band); });
  }

  addBandButton.reset(new BandCountButton(frame, this, "Add Band Button"));
  // The unique_ptr owns the button, so the parent window must not delete it too. The same holds
  // for the other children kept in smart pointers below.
  addBandButton->setDeleteWithParent(false);
  addBandButton->setImages(embeddedImage("UI/png/seq/Seq BTN Track Add.png"),
                           embeddedImage("UI/png/seq/Seq BTN Track Add On.png"));
  addBandButton->clicked.connect(this, [this]() { onAddBandClicked(); });

  removeBandButton.reset(new BandCountButton(frame, this, "Remove Band Button"));
  removeBandButton->setDeleteWithParent(false);
  removeBandButton->setImages(embeddedImage("UI/png/seq/Seq BTN Track Delete.png"),
                              embeddedImage("UI/png/seq/Seq BTN Track Delete On.png"));
  removeBandButton->clicked.connect(this, [this]() { onRemoveBandClicked(); });

  // Has no parameter bound to it: a click is passed on by onLearnClicked, and learningStopped
  // switches the button off when learning ends by itself.
  learnButton = new TavroOnOffButton(frame, this, "Crossover Learn Button", static_cast<Controller::BoolParam*>(nullptr),
                                     ONOFF_BUTTON::BUTTON_OPTION_NONE, false);
  learnButton->clicked.connect(this, [this]() { onLearnClicked(); });
  if (controller) controller->learningStopped.connect(this, [this]() { learnButton->setOn(false); });

  contextMenu = new SaffronProperMenu(frame, nullptr, "Crossover Context Menu");
  contextMenu->setProperty<unsigned int>("Menu Separator Color", 0xFF7A7A7Au);

  addImageProperty(kAddImage, String(""), &addNormalImage, &CrossoverView::applyAddImages);
  addImageProperty(kAddClickedImage, String(""), &addClickedImage, &CrossoverView::applyAddImages);
  // No follow-up call for the disabled images: updateAddRemoveButtons picks them up the next time
  // it runs.
  addImageProperty(kAddDisabledImage, String(""), &addDisabledImage, nullptr);
  addImageProperty(kRemoveImage, String(""), &removeNormalImage, &CrossoverView::applyRemoveImages);
  addImageProperty(kRemoveClickedImage, String(""), &removeClickedImage, &CrossoverView::applyRemoveImages);
  addImageProperty(kRemoveDisabledImage, String(""), &removeDisabledImage, nullptr);
  namespace Types = Util::PropertyTypeName;
  // The masks are kept as image names, not loaded pictures, because each Bitmap is given its image
  // by name in onCrossoverChanged.
  addStyledProperty<String>(kSmallMask, Types::Image(), String("UI/png/Crossover/freqmask_small.png"));
  getPropertyChangedSignal(kSmallMask).connect(
      this, [this]() { smallMaskImage = getProperty<String>(kSmallMask).value_or(String("")); });
  addStyledProperty<String>(kLargeMask, Types::Image(), String("UI/png/Crossover/freqmask_large.png"));
  getPropertyChangedSignal(kLargeMask).connect(
      this, [this]() { largeMaskImage = getProperty<String>(kLargeMask).value_or(String("")); });
  smallMaskImage = getProperty<String>(kSmallMask).value_or(String(""));
  largeMaskImage = getProperty<String>(kLargeMask).value_or(String(""));
  // Both start at their own values; the properties apply from their first change.
  addStyledProperty<int>(kDividerOffset, Types::Int(), 20);
  getPropertyChangedSignal(kDividerOffset).connect(
      this, [this]() { dividerSpacing = getProperty<int>(kDividerOffset).value_or(dividerSpacing); });
  addStyledProperty<int>(kGrabOffset, Types::Int(), 14);
  getPropertyChangedSignal(kGrabOffset).connect(
      this, [this]() { grabMargin = getProperty<int>(kGrabOffset).value_or(grabMargin); });

  // Without a controller this is 0, so the loop below never runs and may use the controller
  // without a check.
  const unsigned int maxBands = controller ? controller->GetMaxBands() : 0u;
  const std::vector<std::shared_ptr<UIControllers::FilterCurveController>> curveControllers =
      controller ? controller->GetFilterCurveControllers()
                 : std::vector<std::shared_ptr<UIControllers::FilterCurveController>>();
  // Divider b and mask b stand between bands b and b + 1, so four bands give four band views but
  // three dividers and three masks. The two vectors grow together, which lets onCrossoverChanged
  // use one index for both.
  for (unsigned int b = 0; b < maxBands; ++b) {
    auto bandView = std::make_shared<BandView>(frame, this, String("Band View %1").Arg(b),
                                               controller->GetBandBypassController(b),
                                               controller->GetBandSoloController(b));
    bandView->setDeleteWithParent(false);
    bandViews.push_back(bandView);
    setBandViewColor(b);
    bandView->setDynamicLayout(LayoutCodeMadeNoGeometry);

    if (b + 1 < maxBands) {
      auto divider = std::make_shared<CrossoverDivider>(frame, this, String("Crossover Divider %1").Arg(b));
      divider->setDeleteWithParent(false);
      dividers.push_back(divider);
      setupDividerFrequencyFunction(divider.get());
      divider->setDynamicLayout(LayoutCodeMadeNoGeometry);
      // Undo texts count from one although the window names count from zero: divider 0 is
      // Crossover Cutoff 1.
      divider->setProperty<String>("UndoPrefix", String("Crossover Cutoff %1").Arg(b + 1));
      divider->setProperty<String>("UndoUnits", String("Hz"));
      auto mask = std::make_shared<Bitmap>(frame, this, String("Frequency Mask %1").Arg(b), LayoutCodeMade);
      mask->setDeleteWithParent(false);
      frequencyMasks.push_back(mask);
    }

    // Bands beyond the curve controllers get no curve.
    if (b < curveControllers.size() && curveControllers[b]) {
      // Kept as a plain pointer without setDeleteWithParent(false), unlike the shared parts above.
      // Other methods index bandCurves by band, which relies on the curve controllers being filled
      // from band 0 without gaps.
      auto* curve = new FilterFrequencyCurve(frame, this, String("Band %1 Filter Curve").Arg(b), curveControllers[b]);
      const unsigned int color = getPaletteColor(bandColorName(b)).value_or(0u);
      curve->setProperty<unsigned int>("CurveColor", color);
      curve->setProperty<unsigned int>("FillColor", color);
      curve->hide();
      curve->setDynamicLayout(LayoutCodeMadeNoGeometry);
      bandCurves.push_back(curve);
    }
  }

  setLayoutName(String("Layout_CrossoverView"));
  setDynamicLayout(LayoutFactoryMade);
  // Comes last because loading a layout can lead to OnLayoutLoaded and layoutChildren, which use
  // the buttons, masks, dividers and scale made above.
  loadLayout();
}

CrossoverView::~CrossoverView() {
  // The context menu stands at the frame's top level: it goes with the view,
  // so that no choice reaches a view gone and no rebuilt page leaves one.
  delete contextMenu;
  contextMenu = nullptr;
  // The dividers, band views and masks go before the window base, each
  // taking itself out of the child list.
  dividers.clear();
  bandViews.clear();
  frequencyMasks.clear();
  addBandButton.reset();
  removeBandButton.reset();
  freqScale.reset();
}

void CrossoverView::addImageProperty(const char* name, const String& fallback, std::shared_ptr<DIBits>* image,
                                     void (CrossoverView::*after)()) {
  addStyledProperty<String>(name, Util::PropertyTypeName::Image(), fallback);
  // The handler keeps the name as a bare pointer, so it must be a string that outlives the view,
  // as the constants above do. The image pointer must point to a member of this view for the same
  // reason.
  getPropertyChangedSignal(name).connect(this, [this, name, image, after]() {
    *image = embeddedImage(getProperty<String>(name).value_or(String("")));
    if (after) (this->*after)();
  });
}

// Sets the enabled look; updateAddRemoveButtons may replace the normal image with the disabled one
// afterwards.
void CrossoverView::applyAddImages() { addBandButton->setImages(addNormalImage, addClickedImage); }
void CrossoverView::applyRemoveImages() { removeBandButton->setImages(removeNormalImage, removeClickedImage); }

void CrossoverView::createFrequencyMarkers() {
  for (const Marker& m : kMarkers) addFrequencyMarker(String(m.label), m.hz);
}

void CrossoverView::addFrequencyMarker(const String& label, float hz) {
  Text* text = new Text(getFrame(), this, String("%1 Marker").Arg(label), label, checked_value<unsigned int>(),
                        LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                        checked_value<String>(), true);
  // The frequency is stored beside the label so that each layout can work out its position anew.
  frequencyMarkers.emplace_back(text, hz);
}

void CrossoverView::setBandViewColor(unsigned int band) {
  // The index is not checked, so the band view must already be in the vector; the constructor
  // calls this right after adding it.
  bandViews[band]->setBandColor(getPaletteColor(bandColorName(band)).value_or(0u));
}

void CrossoverView::appendFocusChain(std::vector<Window*>& chain) {
  for (const auto& view : bandViews) {
    // Looked up by window name, so these strings must match the names given at construction. A
    // renamed button would drop out of the chain without an error.
    for (const char* name : {"Bypass Button", "Solo Button"})
      if (Window* w = view->findChild(String(name))) chain.push_back(w);
  }
  // Dividers are added whether or not their crossover is active, so the chain does not depend on
  // the current band count.
  for (const auto& divider : dividers) chain.push_back(divider.get());
  for (const char* name : {"Remove Band Button", "Add Band Button", "Crossover Learn Button"})
    if (Window* w = findChild(String(name))) chain.push_back(w);
}

// ---- Geometry ------------------------------------------------------------------------------

unsigned int CrossoverView::numBands() const { return controller ? controller->GetNumBands() : 0u; }

bool CrossoverView::isActiveDivider(int index) const {
  // The sign is tested before the cast, which would turn -1 into a huge index. With three active
  // bands, dividers 0 and 1 are active.
  return index >= 0 && static_cast<unsigned int>(index) < dividers.size() &&
         static_cast<unsigned int>(index) + 1 < numBands();
}

// Matches centreOn exactly, since both halve the width the same way: a 45-wide window centred on
// 100 gets left 78, and 78 + 22 is 100 again.
static int centreOf(const Window* w) { return w->getRect().left + w->getWidth() / 2; }

int CrossoverView::getBandEdge(int k) const {
  if (k < 0) return 0;
  // With three bands, a width of 400 and dividers centred on 100 and 250, the edges for k = -1 to
  // 2 are 0, 100, 250 and 400. Band j thus lies between edges j - 1 and j.
  if (static_cast<unsigned int>(k) + 1 < numBands() && static_cast<unsigned int>(k) < dividers.size())
    return centreOf(dividers[k].get());
  return getWidth();
}

checked_value<unsigned int> CrossoverView::bandAt(int x) const {
  const unsigned int n = numBands();
  for (unsigned int j = 0; j < n; ++j) {
    const int left = getBandEdge(static_cast<int>(j) - 1), right = getBandEdge(static_cast<int>(j));
    // The left edge belongs to the band and the right edge to the next one, so an x on a divider's
    // centre falls in the band to its right. An x below 0 or at the full width finds no band.
    if (x >= left && x < right) return j;
  }
  return {};
}

float CrossoverView::freqAtPixel(float x) const {
  return static_cast<float>(freqScale->getFreqAtPixel(0, true, static_cast<double>(x)));
}

void CrossoverView::centreOn(Window* window, int x) {
  const Rect& r = window->getRect();
  window->setBounds(x - window->getWidth() / 2, r.top, window->getWidth(), window->getHeight());
}

// ---- Layout and drawing ----------------------------------------------------------------------

// A layout is also applied again without a change of size (a page's layout
// placing the view), so the masks take the dividers' state here and not
// only in the next layout pass.
void CrossoverView::OnLayoutLoaded() {
  // Resets all masks, then onCrossoverChanged gives the large image to the active ones that need
  // it.
  for (const auto& mask : frequencyMasks) mask->setImage(smallMaskImage);
  onCrossoverChanged();
}

void CrossoverView::layoutChildren() {
  removeBandButton->raise();
  addBandButton->raise();
  learnButton->raise();

  const int W = getWidth(), H = getHeight();
  // Must come before the frequencies, dividers and labels below, which are all converted through
  // the scale and would otherwise use the old width.
  freqScale->setLength(W);
  freqScale->setLimits(value_range<float>(20.0f, 20000.0f));

  std::vector<float> displayFrequencies;
  // Two columns fewer than the width: 400 pixels give 398 frequencies. Below three pixels the list
  // stays empty, which also keeps a negative count from becoming a huge size in reserve.
  if (W >= 3) {
    displayFrequencies.reserve(static_cast<size_t>(W - 2));
    for (int k = 0; k < W - 2; ++k) displayFrequencies.push_back(freqAtPixel(static_cast<float>(k)));
  }
  // A curve's point k is the response at the view's column k.
  for (FilterFrequencyCurve* curve : bandCurves) curve->setBounds(0, kLabelRowHeight, W, H - kLabelRowHeight);
  if (controller) controller->SetDisplayFrequencies(displayFrequencies);
  onBandCountChanged();
  // Each band view spans the full width from x = 0, not just its band, so the extents computed in
  // this view's coordinates hold unchanged inside it.
  for (const auto& view : bandViews) view->setBounds(0, kLabelRowHeight, W, H - kLabelRowHeight);
  layoutFrequencyMarkers();
  for (const auto& divider : dividers) {
    const Rect& r = divider->getRect();
    // Keeps the left edge that onCrossoverChanged has just set and takes the full height, label
    // row included. Raising puts the dividers above the band views, which cover the same area.
    divider->setBounds(r.left, r.top, divider->getWidth(), H);
    divider->raise();
  }
  invalidate();
}

void CrossoverView::layoutFrequencyMarkers() {
  const int W = getWidth();
  const unsigned int color = getPaletteColor(kInactiveColor).value_or(0u);
  for (const auto& marker : frequencyMarkers) {
    Text* label = marker.first;
    const float hz = marker.second;
    int x;
    // The two end labels are pinned inside the view, where centring would cut them off. The others
    // are centred on their pixel: a label 14 wide at pixel 200 starts at 193.
    if (hz == 20.0f)
      x = 0;
    else if (hz == 20000.0f)
      x = W - 1 - label->getWidth();
    else
      x = freqScale->getPixelForFreq(0, true, hz).value_or(0) - label->getWidth() / 2;
    label->setBounds(x, 0, label->getWidth(), label->getHeight());
    label->setProperty<unsigned int>("Color", color);
  }
}

void CrossoverView::draw(DrawContext& dc) {
  const unsigned int color = getPaletteColor(kInactiveColor).value_or(0u);
  const int H = getHeight();
  for (const Marker& m : kMarkers) {
    const checked_value<int> x = freqScale->getPixelForFreq(0, true, m.hz);
    // A frequency without a pixel gets no line, whereas its label falls back to pixel 0.
    if (!x.valid()) continue;
    dc.drawLine(Point(x.get(), kLabelRowHeight), Point(x.get(), H), color, false, 100);
  }
  // Called after the grid lines so that what the base paints lies over them.
  Window::draw(dc);
}

// ---- Reactions to the controller ---------------------------------------------------------------

void CrossoverView::onCrossoverChanged() {
  if (!dividers.empty() && controller) {
    const std::vector<float> cutoffs = controller->GetCutoffs();
    const unsigned int n = numBands();
    // Bounded by the active crossovers, the dividers built and the cutoffs delivered, so a short
    // list from the controller leaves the remaining dividers where they are.
    for (unsigned int i = 0; i + 1 < n && i < dividers.size() && i < cutoffs.size(); ++i) {
      CrossoverDivider* divider = dividers[i].get();
      divider->setFrequency(cutoffs[i]);
      const int p = freqScale->getPixelForFreq(0, true, cutoffs[i]).value_or(0);
      centreOn(divider, p);
      Bitmap* mask = frequencyMasks[i].get();
      // The limit is the one at which the divider's readout changes to the k form, so the mask
      // size follows the kind of text shown.
      mask->setImage(divider->getFrequency() >= 1000.0f ? largeMaskImage : smallMaskImage);
      centreOn(mask, p);
      mask->setBounds(mask->getRect().left, divider->getRect().top + 1, mask->getWidth(), mask->getHeight());
    }
    for (unsigned int i = 0; i < dividers.size(); ++i) {
      // Three bands leave dividers 0 and 1 visible and hide the rest with their masks.
      const bool active = i + 1 < n;
      dividers[i]->setVisible(active);
      frequencyMasks[i]->setVisible(active);
    }
    // Runs after the dividers have moved, because getBandEdge reads their current positions; done
    // earlier, the buttons would be centred on the old bands.
    for (unsigned int k = 0; k < n && k < bandViews.size(); ++k)
      bandViews[k]->setBandExtent(getBandEdge(static_cast<int>(k) - 1), getBandEdge(static_cast<int>(k)));
  }
  // Outside the check above, so the buttons are updated even without dividers or a controller.
  updateAddRemoveButtons();
  invalidate();
}

void CrossoverView::revealNewBand() {
  const unsigned int n = numBands();
  // The count already includes the new band: with n = 3 that is band view 2, and the divider to
  // its left is number 1.
  if (n >= 1 && n - 1 < bandViews.size()) bandViews[n - 1]->show();
  if (n >= 2 && n - 2 < dividers.size()) {
    CrossoverDivider* divider = dividers[n - 2].get();
    divider->show();
    // A provisional value taken from where the divider stands; onCrossoverChanged then writes the
    // controller's cutoff over it.
    divider->setFrequency(freqAtPixel(static_cast<float>(centreOf(divider))));
  }
}

void CrossoverView::onBandCountChanged() {
  const unsigned int n = numBands();
  unsigned int visible = 0;
  for (const auto& view : bandViews)
    if (view->isVisible()) ++visible;
  // The number of visible band views stands for the previous count. With n = 3, two visible views
  // mean one band was added, and four mean one was removed, so band view 3, divider 2 and curve 3
  // are hidden. Larger jumps skip both branches and are settled by the loops below.
  if (n >= 1 && visible == n - 1) {
    revealNewBand();
  } else if (visible == n + 1) {
    if (n < bandViews.size()) bandViews[n]->hide();
    if (n >= 1 && n - 1 < dividers.size()) dividers[n - 1]->hide();
    if (n < bandCurves.size()) bandCurves[n]->hide();
  }
  for (unsigned int j = 0; j < bandCurves.size(); ++j) bandCurves[j]->setVisible(j < n);
  for (unsigned int j = 0; j < bandViews.size(); ++j) bandViews[j]->setVisible(j < n);
  // A single band has no crossover to learn. The bypass button hidden here comes back through
  // showHoverControls at the end, without solo, while the learn button stays hidden.
  if (n == 1) {
    if (!bandViews.empty()) bandViews[0]->setButtonsVisible(false, false);
    learnButton->hide();
  }
  onCrossoverChanged();
  showHoverControls();
}

void CrossoverView::onBandSelected(unsigned int band) {
  // Fills the selected band's curve and clears the others; an index past the last curve leaves
  // none filled.
  for (unsigned int j = 0; j < bandCurves.size(); ++j) bandCurves[j]->setFillEnabled(j == band);
  invalidate();
}

// ---- Hover controls and buttons ---------------------------------------------------------------

void CrossoverView::showHoverControls() {
  if (numBands() != 1) {
    for (const auto& view : bandViews) view->setButtonsVisible(true, false);
    learnButton->show();
  } else if (!bandViews.empty()) {
    // Solo stays hidden with one band, and the learn button is not shown in this branch.
    bandViews[0]->setButtonsVisible(true, true);
  }
  addBandButton->show();
  removeBandButton->show();
}

void CrossoverView::hideHoverControls() {
  for (const auto& view : bandViews) view->setButtonsVisible(false, false);
  addBandButton->hide();
  removeBandButton->hide();
  learnButton->hide();
}

void CrossoverView::updateAddRemoveButtons() {
  // Without a controller both buttons are disabled.
  const bool canAdd = controller && controller->CanAddBand();
  const bool canRemove = controller && controller->CanRemoveBand();
  addBandButton->setEnabled(canAdd);
  removeBandButton->setEnabled(canRemove);
  // The disabled picture is passed in the normal image's place, so this must run again whenever
  // the controller's answer may have changed.
  addBandButton->setImages(canAdd ? addNormalImage : addDisabledImage, addClickedImage);
  removeBandButton->setImages(canRemove ? removeNormalImage : removeDisabledImage, removeClickedImage);
}

void CrossoverView::onMouseEnter() {
  const Frame* frame = getFrame();
  // While another window holds the mouse capture, as during a drag that passes over this view, the
  // hover buttons stay as they are.
  if (frame && frame->getCaptureWindow() && frame->getCaptureWindow() != this) return;
  showHoverControls();
  updateAddRemoveButtons();
}

void CrossoverView::onMouseLeave() { hideHoverControls(); }

void CrossoverView::setUndoPrefix(const String& prefix) {
  undoPrefix = prefix;
  for (unsigned int b = 0; b < bandViews.size(); ++b) {
    // The prefix is joined without a separator, so it has to bring its own trailing space: "DYN "
    // gives "DYN Band 2 Bypass" for the second band.
    const String band = String("%1Band %2").Arg(prefix).Arg(b + 1);
    if (Window* bypass = bandViews[b]->getBypassButton()) bypass->setProperty<String>("UndoPrefix", band + String(" Bypass"));
    if (Window* solo = bandViews[b]->getSoloButton()) solo->setProperty<String>("UndoPrefix", band + String(" Solo"));
  }
}

void CrossoverView::addUndoStep(const String& prefix, const String& text, const String& units) {
  if (prefix.IsEmpty()) return;
  // Units follow the text directly: "Crossover Cutoff 1", "250" and "Hz" give "Crossover Cutoff 1:
  // 250Hz".
  getUndoStepSignal()(String("%1: %2%3").Arg(prefix).Arg(text).Arg(units));
}

void CrossoverView::addButtonUndoStep(Window* button, const String& text) {
  // Joins the view's prefix at the time of the click, so a later setUndoPrefix needs no update of
  // these buttons. If both parts are empty, addUndoStep emits nothing.
  addUndoStep(undoPrefix + button->getProperty<String>("UndoPrefix").value_or(String("")), text, String(""));
}

void CrossoverView::onAddBandClicked() {
  if (!controller) return;
  // The new band appears through the controller's bandCountChanged signal, not from here; the undo
  // step is emitted after the call.
  controller->AddBand();
  addButtonUndoStep(addBandButton.get(), String("Inserted Band"));
}

void CrossoverView::onRemoveBandClicked() {
  if (!controller) return;
  controller->RemoveLastBand();
  addButtonUndoStep(removeBandButton.get(), String("Removed Band"));
}

void CrossoverView::onLearnClicked() {
  if (!controller) return;
  // Takes the button's state as the one after the click: on starts learning, off stops it. Either
  // way an undo step with the same text follows.
  if (learnButton->isOn())
    controller->EnableLearning();
  else
    controller->DisableLearning();
  addButtonUndoStep(learnButton, String("Learned Crossovers"));
}

}  // namespace UI

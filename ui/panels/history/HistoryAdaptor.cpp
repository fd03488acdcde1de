/*
 * Supplies the history window with its buttons, its list box, two dialog colours and the depth
 * limit. The base adaptor builds Saffron widgets and reads the depth choice live from the element
 * it was given; the Tavro adaptor replaces only the two widget factories, so both follow the same
 * colour and depth rules. Failed lookups end in plain values instead of errors: colour 0, or a
 * depth index past the table.
 */
#include "ui/panels/history/HistoryAdaptor.h"

#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/core/Canvas.h"
#include "ui/core/ScrollView.h"
#include "ui/widgets/product/TavroListBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronProperListBox.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"
#include "ui/widgets/saffron/SaffronProperScrollBar.h"

namespace UI {

namespace {

const char* const kListName = "History ListBox";

unsigned int paletteColor(Canvas* canvas, const char* name) {
  if (!canvas) return 0;
  const checked_value<unsigned int> color = canvas->getPaletteColor(String(name));
  return color.valid() ? color.get() : 0u;
}

}  // namespace

// Before C++17 a static constexpr array indexed at run time needs this definition outside the
// class, or linking fails.
constexpr unsigned int HistoryAdaptorImpl::kDepthLimits[];

// The element is kept as a plain pointer and not owned; it is read on later calls, so it must
// outlive the adaptor.
HistoryAdaptorImpl::HistoryAdaptorImpl(DSP::ElementDispatcher* global) : global_(global) {}
HistoryAdaptorImpl::~HistoryAdaptorImpl() = default;

Window* HistoryAdaptorImpl::createButton(Frame* frame, Window* parent, const String& name, const String& caption) {
  return new SaffronProperPushButton(frame, parent, name, caption);
}

ListBox* HistoryAdaptorImpl::createListBox(Frame* frame, Window* parent) {
  auto* list = new SaffronProperListBox(frame, parent, String(kListName), false, checked_value<unsigned int>(),
                                        checked_value<unsigned int>(), checked_value<unsigned int>(),
                                        checked_value<unsigned int>(), SaffronProperListBox::Normal);
  // The colours are applied only if the list has a scroll view whose vertical bar is of the
  // Saffron type; otherwise the bar keeps its own.
  if (ScrollView* view = list->getScrollView()) {
    if (auto* bar = dynamic_cast<SaffronProperScrollBar*>(view->getVerticalScrollBar())) {
      bar->setTrackColor(kScrollTrackColor);
      bar->setFillColor(kScrollFillColor);
      bar->setOutlineColor(kScrollOutlineColor);
    }
  }
  return list;
}

unsigned int HistoryAdaptorImpl::getForegroundColor(Canvas* canvas) {
  return paletteColor(canvas, "DialogForegroundColor");
}

unsigned int HistoryAdaptorImpl::getBackgroundColor(Canvas* canvas) {
  return paletteColor(canvas, "DialogBackgroundColor");
}

unsigned int HistoryAdaptorImpl::getHistoryDepthIndex() {
  Controller::EnumParam* depth = global_ ? global_->GetEnumController(String("Global History Depth")) : nullptr;
  if (!depth) {
    // The answer 4 fails the window's "depth < count" test, so a missing parameter trims nothing.
    ++missingDepthReads_;
    return kDepthCount;
  }
  return depth->get();
}

// Index 1 gives 100 and index 3 gives 0; index 4 is past the table and also gives 0.
unsigned int HistoryAdaptorImpl::getHistoryDepth(unsigned int index) {
  return index < kDepthCount ? kDepthLimits[index] : 0u;
}

TavroHistoryAdaptor::TavroHistoryAdaptor(DSP::ElementDispatcher* global) : HistoryAdaptorImpl(global) {}
TavroHistoryAdaptor::~TavroHistoryAdaptor() = default;

Window* TavroHistoryAdaptor::createButton(Frame* frame, Window* parent, const String& name, const String& caption) {
  return new TavroPushButton(frame, parent, name, caption, ButtonOptionNone);
}

ListBox* TavroHistoryAdaptor::createListBox(Frame* frame, Window* parent) {
  return new TavroListBox(frame, parent, String(kListName), false, checked_value<unsigned int>(),
                          checked_value<unsigned int>(), checked_value<unsigned int>(), checked_value<unsigned int>(),
                          SaffronProperListBox::Normal);
}

}  // namespace UI

#include "ui/panels/multiband/ProcessingModeView.h"

#include "controller/Param.h"

namespace UI {

class ProcessingModeView::ControlController : public Controller::EnumParam {
 public:
  void set(const unsigned int&) override {}
  unsigned int get() const override { return 0; }
  value_range<unsigned int> getRange() const override { return value_range<unsigned int>(0, 1); }
  unsigned int getDefault() const override { return 0; }
  String getItemName(unsigned int) const override { return String(); }
};

String ProcessingModeView::modeName(unsigned int mode) {
  switch (mode) {
    case Stereo:
      return String("Stereo");
    case MidSide:
      return String("Mid/Side");
    case LeftRight:
      return String("Left/Right");
    default:
      return String();
  }
}

ProcessingModeView::ProcessingModeView(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name) {}

ProcessingModeView::~ProcessingModeView() = default;

void ProcessingModeView::setMode(unsigned int) {}
bool ProcessingModeView::isMainControlSelected() const { return true; }
unsigned int ProcessingModeView::getSelectedMode() const { return 1; }
void ProcessingModeView::markSessionDirty() {}
Controller::EnumParam* ProcessingModeView::getControlController() const { return controlController.get(); }
void ProcessingModeView::resolveSelectedModeController() {}
void ProcessingModeView::onModeRadioChanged(unsigned int) {}
void ProcessingModeView::unbindControlRadios() {}

}  // namespace UI

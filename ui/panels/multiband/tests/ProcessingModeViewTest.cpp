#include "ui/panels/multiband/BandEnableView.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class ProcessingModeViewTest : public widget_test::WidgetFixture {};

TEST_F(ProcessingModeViewTest, Constructs) {
  new UI::ProcessingModeView(frame, root, "Processing Mode View");
  new UI::BandEnableView(frame, root, "Band Enable View");
}

}  // namespace

#pragma once

// The application's modal dialogs in their least form: each is an empty
// dialog window with the fields the presenter reads after an accepted
// showing, and records what it was shown with. None of them saves,
// creates, exports or applies anything itself.
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/progress/TavroDialog.h"

namespace TavroApp {
class TavroProject;
}
namespace UI {
namespace Dialog {

class RecordingDialog : public TavroDialog {
 public:
  // One showing: the project's state when it began (0 without a project).
  struct Showing {
    unsigned projectState = 0;
  };

  RecordingDialog(Frame* frame, Window* parent, String name, TavroApp::TavroProject* project);
  ~RecordingDialog() override;

  void aboutToShow() override;

  TavroApp::TavroProject* getProject() const { return m_pProject; }
  const std::vector<Showing>& getShowings() const { return m_showings; }

 private:
  TavroApp::TavroProject* m_pProject;
  std::vector<Showing> m_showings;
};

}  // namespace Dialog
}  // namespace UI

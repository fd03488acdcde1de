#pragma once

// The application's three small questions: save the project before a new
// one is made, save it before it closes (or before another one opens), and
// keep or delete the project's copy of a track that is removed. Each holds
// one message label and three buttons. The two project questions only report
// the answer through the dialog signals; Remove Audio carries out its
// answers on the project itself. UI thread only.
#include <memory>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "ui/panels/progress/TavroDialog.h"

namespace AudioEngine {
class AudioEngine;
}
namespace Controller {
class TavroClipController;
}
namespace TavroApp {
class TavroProject;
}

namespace UI {

class MultiText;
class SaffronLabel;
class TavroPushButton;
class Text;

namespace Dialog {

// What tells one project question from the other.
struct ProjectQuestionDesign {
  const char* dialogName;
  const char* cancelButtonName;
  const char* layoutName;
  const char* messagePattern;  // "%1" takes the project's name
  bool saveLastInTabOrder;     // else Save, Don't Save, Cancel
};

// Save, Don't Save or Cancel about the open project's unsaved changes.
class ProjectQuestion : public TavroDialog {
 public:
  ~ProjectQuestion() override;

  // Formats the message for the project's present name and sets the focus.
  void aboutToShow() override;
  void setupTabOrder() override;
  void onPaletteChanged() override;

  TavroApp::TavroProject* getProject() const { return m_pProject; }
  const String& getMessage() const { return m_message; }
  TavroPushButton* getSaveButton() const { return m_pSaveButton; }
  TavroPushButton* getDiscardButton() const { return m_pDiscardButton; }
  TavroPushButton* getCancelButton() const { return m_pCancelButton; }
  // Wrapped to its width: a long project name breaks the line, never cuts it.
  MultiText* getMessageLabel() const { return m_pMessageLabel; }

 protected:
  ProjectQuestion(Frame* frame, Window* parent, TavroApp::TavroProject* project, String caption,
                  const ProjectQuestionDesign& design);

 private:
  TavroApp::TavroProject* m_pProject;
  String m_message;
  TavroPushButton* m_pSaveButton = nullptr;
  TavroPushButton* m_pDiscardButton = nullptr;
  TavroPushButton* m_pCancelButton = nullptr;
  MultiText* m_pMessageLabel = nullptr;
  const ProjectQuestionDesign& m_design;
};

// Asked before a new project replaces the open one.
class OverwriteProject : public ProjectQuestion {
 public:
  static const ProjectQuestionDesign kDesign;
  OverwriteProject(Frame* frame, Window* parent, TavroApp::TavroProject* project);
  ~OverwriteProject() override;
};

// Asked before the open project closes; a second instance asks before
// another project opens.
class SaveBeforeClosing : public ProjectQuestion {
 public:
  static const ProjectQuestionDesign kDesign;
  SaveBeforeClosing(Frame* frame, Window* parent, TavroApp::TavroProject* project);
  ~SaveBeforeClosing() override;
};

// Keep or delete the project's copy of the current track's audio file when
// the track is removed. Both answers remove the track from the project and
// make a neighbour current; Delete also marks the file for deletion at the
// next save, but only a file inside the project folder.
class RemoveAudio : public TavroDialog {
 public:
  static constexpr const char* kMessagePattern = "Keep the project's copy of %1 on disk?";
  static constexpr int kLabelWidth = 350;

  RemoveAudio(Frame* frame, Window* parent, AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project);
  ~RemoveAudio() override;

  // False while the engine has no current track that belongs to the
  // project: the question is not to be asked then.
  bool canAsk() const;
  // True when the file lies inside the project's folder (after "." and ".."
  // are resolved, and through links where the folders exist).
  static bool isInsideProjectFolder(const TavroApp::TavroProject& project, const Util::FilePath& file);

  // Takes the engine's current track and formats the message for it.
  void aboutToShow() override;
  // Shortens only the file name when the question does not fit the label.
  void setTruncatedText(Text* label, const String& text, EllipsisMode mode) override;
  void setupTabOrder() override;
  void onPaletteChanged() override;
  // Delete: removes the track and marks its file; true closes the dialog.
  bool onAccept() override;
  // Keep: removes the track, then asks to be dismissed (alternateRequested).
  void onKeep();

  Controller::TavroClipController* getTrack() const;
  const String& getMessage() const { return m_message; }
  TavroPushButton* getKeepButton() const { return m_pKeepButton; }
  TavroPushButton* getDeleteButton() const { return m_pDeleteButton; }
  TavroPushButton* getCancelButton() const { return m_pCancelButton; }
  SaffronLabel* getMessageLabel() const { return m_pMessageLabel; }

 private:
  String trackFileName() const;
  // Removes the taken track from the project, marking its file first when
  // markFile is set, and makes the neighbour current.
  void removeTrack(bool markFile);

  AudioEngine::AudioEngine* m_pEngine;
  TavroApp::TavroProject* m_pProject;
  std::weak_ptr<Controller::TavroClipController> m_track;
  String m_message;
  TavroPushButton* m_pKeepButton = nullptr;
  TavroPushButton* m_pDeleteButton = nullptr;
  TavroPushButton* m_pCancelButton = nullptr;
  SaffronLabel* m_pMessageLabel = nullptr;
};

}  // namespace Dialog
}  // namespace UI

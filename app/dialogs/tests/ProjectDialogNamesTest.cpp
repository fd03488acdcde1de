// The name and folder rules the three project dialogs share: a confirmed
// edit with an unusable name puts the last name back, and accept refuses an
// unusable name or no folder, storing nothing.
#include <string>

#include "app/controllers/FileNameRules.h"
#include "app/dialogs/NewProjectDialog.h"
#include "app/dialogs/SaveProjectAsDialog.h"
#include "app/dialogs/SaveSessionAsDialog.h"
#include "app/dialogs/tests/ProjectDialogTestSupport.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace {

using projdlg_test::S;
using projdlg_test::str;

enum Kind { kNewProject, kSaveSession, kSaveCopy };
const char* const kKindNames[] = {"new project", "save session as", "save project copy"};

// The text of a name with a NUL byte inside.
String withNul() { return String(std::string("Mi\0x", 4)); }

class ProjectDialogNamesTest : public projdlg_test::Fixture {
 protected:
  // The dialog of a kind for the saved project "Mix", with its name field,
  // its name value and (but for the session) its folder value.
  void make(Kind kind) {
    UI::Frame* frame = newFrame();
    switch (kind) {
      case kNewProject: {
        auto* d = new UI::Dialog::NewProject(frame, nullptr, &prefs);
        dialog = d;
        edit = d->getNameEditBox();
        name = &d->projectName;
        folder = &d->saveFolder;
        break;
      }
      case kSaveSession: {
        auto* d = new UI::Dialog::SaveSessionAs(frame, nullptr, project.get());
        dialog = d;
        edit = d->getNameEditBox();
        name = &d->sessionName;
        folder = nullptr;
        break;
      }
      case kSaveCopy: {
        auto* d = new UI::Dialog::SaveProjectAs(frame, nullptr, project.get(), &prefs);
        dialog = d;
        edit = d->getNameEditBox();
        name = &d->projectName;
        folder = &d->saveFolder;
        break;
      }
    }
    putInShell(frame, dialog, kKindNames[kind]);
  }
  bool stored() const { return prefs.strings.count("LastProjectSaveFolder") != 0; }

  UI::Dialog::TavroDialog* dialog = nullptr;
  UI::SaffronEditBox* edit = nullptr;
  String* name = nullptr;
  Util::FolderPath* folder = nullptr;
};

// The rule the dialogs take their names by.
TEST(ProjectDialogNames, UsableNames) {
  const struct {
    String name;
    bool usable;
  } cases[] = {
      {String(""), false},       {String("."), false},      {String(".."), false},   {String("a/b"), false},
      {String("/"), false},      {String("Mix/"), false},   {withNul(), false},      {String(" "), true},
      {String("..."), true},     {String(".Mix"), true},    {String("Mix.."), true}, {String("Album v1.2"), true},
      {String("Ärger"), true},   {String("a\\b"), true},
  };
  for (const auto& c : cases) EXPECT_EQ(UIControllers::isUsableFileName(c.name), c.usable) << str(c.name);
}

// A confirmed edit: usable names are taken as typed, others put the last
// name back into the field; typed through the inline editor and, for a
// NUL byte, which no key types, set into the field.
TEST_F(ProjectDialogNamesTest, AnUnusableNamePutsTheLastNameBack) {
  makeProject();
  const struct {
    const char* typed;
    bool taken;
  } typed[] = {{"Album", true}, {"", false}, {".", false}, {"..", false}, {"a/b", false},
               {"   ", true},    {"/", false}, {"B..", true}};
  for (Kind kind : {kNewProject, kSaveSession, kSaveCopy}) {
    SCOPED_TRACE(kKindNames[kind]);
    make(kind);
    EXPECT_TRUE(show([&] {
      std::string last = str(*name);
      for (const auto& t : typed) {
        SCOPED_TRACE(t.typed);
        typeInto(edit, t.typed);
        if (t.taken) last = t.typed;
        EXPECT_EQ(str(*name), last);
        EXPECT_EQ(str(edit->getText()), last);
      }
      edit->setText(withNul());
      edit->editCommitted();
      EXPECT_EQ(str(*name), last);
      EXPECT_EQ(str(edit->getText()), last);
      pressReturn();
    }));
    EXPECT_EQ(str(*name), "B..");
    shell.reset();
  }
}

// Accept with what the presenter would read: an unusable name or no folder
// keeps the dialog open and stores nothing. A folder that is gone is passed
// on: the save that follows finds out.
TEST_F(ProjectDialogNamesTest, AcceptRefusesUnusableNamesAndNoFolder) {
  makeProject();
  const std::string gone = root + "/gone/";
  const struct {
    String name;
    const char* folder;  // null: the documents folder
    bool accepted;
  } cases[] = {
      {String("Album"), nullptr, true},       {String(""), nullptr, false},   {String("."), nullptr, false},
      {String(".."), nullptr, false},         {String("x/y"), nullptr, false}, {withNul(), nullptr, false},
      {String("Album"), gone.c_str(), true},  {String("Album"), "", false},
  };
  for (Kind kind : {kNewProject, kSaveSession, kSaveCopy}) {
    for (const auto& c : cases) {
      if (kind == kSaveSession && c.folder) continue;
      SCOPED_TRACE(testing::Message() << kKindNames[kind] << " name \"" << str(c.name) << "\" folder "
                                      << (c.folder ? c.folder : "documents"));
      prefs.strings.clear();
      make(kind);
      bool open = true;
      const bool accepted = show([&] {
        *name = c.name;
        if (folder) *folder = c.folder ? Util::FolderPath(S(c.folder)) : Util::FolderPath(S(documents));
        pressReturn();
        open = shell->isRunning();
        if (open) click(dialog->findChild(String("Cancel Button")));
      });
      EXPECT_EQ(accepted, c.accepted);
      EXPECT_EQ(open, !c.accepted);
      EXPECT_EQ(stored(), c.accepted && kind != kSaveSession);
      if (c.accepted && folder) {
        EXPECT_EQ(str(prefs.strings["LastProjectSaveFolder"]), c.folder ? c.folder : documents);
      }
      shell.reset();
    }
  }
}

}  // namespace

/*
 * Tests the project settings dialog and the audio devices dialog without a running shell: each
 * test calls prepareToRun(), canEndModal() or onShellClosed() itself through the DialogWindow
 * base, in the order a shell would. The project part checks that the rate in the box reaches the
 * project on acceptance and is put back on closing. The devices part checks the path from the
 * boxes through the controller's parameters to the open device, the engine's buffer size and the
 * stored preferences. A choice sets a parameter at once, while the controller's apply calls open
 * the device and write the preferences.
 */
#include "app/dialogs/SettingsDialogs.h"

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "Vodove/DeviceCA.h"
#include "Vodove/DevicePool.h"
#include "Vodove/Engine.h"
#include "Vodove/NullDevice.h"
#include "app/dialogs/tests/DialogTestSupport.h"
#include "app/engine/AudioDevicesController.h"
#include "tests/support/GoldenImage.h"
#include "controller/ParamMemory.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Dialog::AudioDevicesDialog;
using UI::Dialog::ProjectSettings;
using Vodove::DriverBridge::DeviceInfo;
using Vodove::DriverBridge::DriverType;

// Turns literals into the String list that getItems() returns, so whole lists can be compared in
// one expectation.
std::vector<String> texts(std::initializer_list<const char*> items) {
  std::vector<String> out;
  for (const char* item : items) out.push_back(String(item));
  return out;
}

String selectedText(const UI::TavroComboBox* box) { return box->getSelectedText(); }

struct ButtonRow {
  const char* name;
  const char* caption;
  UI::ButtonOption option;
  std::vector<int> requests;  // accept, cancel, discard, help
};

// Finds each button by name, checks it and clicks it, then compares the requests the dialog
// raised. The dialog must be a TavroDialog, since it is cast without a check. The ASSERT leaves
// just this helper: the rows after a missing button are skipped, but the calling test goes on.
void expectButtons(UI::Window* dialog, const std::vector<ButtonRow>& rows) {
  for (const ButtonRow& row : rows) {
    auto* button = dynamic_cast<UI::TavroPushButton*>(dialog->findChild(String(row.name)));
    ASSERT_NE(button, nullptr) << row.name;
    EXPECT_EQ(button->getCaptionText(), String(row.caption)) << row.name;
    EXPECT_EQ(button->getButtonOption(), row.option) << row.name;
    // Made anew for each row, so the counts cover one click. Save, for example, must give {1, 0,
    // 0, 0}: one accept and nothing else.
    dialog_test::Requests requests(*static_cast<UI::Dialog::TavroDialog*>(dialog));
    button->click();
    EXPECT_EQ(requests.counts(), row.requests) << row.name;
  }
}

// ---- Project settings ---------------------------------------------------------------------------------

class ProjectSettingsDialog : public dialog_test::Fixture {
 protected:
  void SetUp() override {
    dialog_test::Fixture::SetUp();
    // The project must exist before the dialog that is built over it.
    makeProject();
    dialog = keep(new ProjectSettings(frame, nullptr, project.get()));
  }
  void TearDown() override {
    // The inline editor is a global hook, so the one installed by type() would otherwise stay in
    // force for later tests.
    UI::setInlineEditor(UI::InlineEditor());
    dialog_test::Fixture::TearDown();
  }

  // Types the text into the rate box as the inline editor would commit it.
  void type(const char* text) {
    // Captured by value below, because the hook stays installed after this function returns and
    // its argument may be gone by then.
    const String typed(text);
    UI::setInlineEditor([typed](UI::InlineEdit& edit) {
      edit.text = typed;
      return true;
    });
    UI::TavroComboBox* box = dialog->getRateBox();
    const UI::Rect area = box->getEditArea();
    // An empty area would make the press miss the text and the editor would not run, so the
    // failure is reported here. The press lands 2 pixels inside the top left corner.
    ASSERT_FALSE(area.isEmpty());
    box->onMouseLeftPress(UI::Point(area.left + 2, area.top + 2), 0);
  }
  // -1 stands for a project without a rate. It equals none of the expected rates, so a missing
  // value fails the comparison.
  float projectRate() { return project->getSamplingRate().value_or(-1.0f); }

  ProjectSettings* dialog = nullptr;
};

TEST_F(ProjectSettingsDialog, OffersTheEightRatesFrom44100WithSaveFocused) {
  EXPECT_EQ(dialog->getName(), String("Project Settings"));
  EXPECT_EQ(dialog->getWidth(), 300);
  EXPECT_EQ(dialog->getHeight(), 105);
  EXPECT_EQ(dialog->getProperty<UI::Size>("Dark Background Size").value_or(UI::Size()), UI::Size(290, 50));
  expectButtons(dialog, {{"Save Settings Button", "Save", UI::ButtonOptionCheck, {1, 0, 0, 0}},
                         {"Cancel Button", "Cancel", UI::ButtonOptionCross, {0, 1, 0, 0}},
                         {"Help Button", "Help", UI::ButtonOptionHelp, {0, 0, 0, 1}}});
  UI::TavroComboBox* box = dialog->getRateBox();
  ASSERT_EQ(box, dynamic_cast<UI::TavroComboBox*>(dialog->findChild(String("Sample Rate Scrub Text"))));
  EXPECT_EQ(box->getLabelText(), String("Sample Rate"));
  EXPECT_EQ(box->getItems(),
            texts({"11025", "22050", "44100", "48000", "88200", "96000", "176400", "192000"}));
  EXPECT_EQ(selectedText(box), String("44100"));
  // The parameter holds an index into the item list, not a rate: 0 is 11025, 1 is 22050 and 2 is
  // 44100.
  EXPECT_EQ(dialog->getRateParam()->get(), 2u);
  EXPECT_EQ(dialog->getRateParam()->getDefault(), 2u);
  EXPECT_EQ(box->getParam(), dialog->getRateParam());
  EXPECT_TRUE(box->isEditable());

  UI::DialogWindow& shellSide = *dialog;
  shellSide.prepareToRun();
  EXPECT_EQ(frame->getTabOrder(), (std::vector<UI::Window*>{box, dialog->getSaveButton(), dialog->getCancelButton(),
                                                             dialog->getHelpButton()}));
  EXPECT_EQ(frame->getFocusWindow(), dialog->getSaveButton());
}

// What the user chooses or types reaches the project on Save, and nothing
// on Cancel or on closing the window, which put the box back.
TEST_F(ProjectSettingsDialog, TheChosenOrTypedRateIsSetOnSaveAndNothingOnCancel) {
  // A row may choose an item and then type. "44100 typed" first picks item 7, 192000, so that the
  // typed text has to move the selection; "a word typed" first picks item 3, so 48000 must remain.
  // 8000 and 300000 end at the lowest and highest rates of the list, 11025 and 192000.
  struct Case {
    const char* what;
    int choose;          // an item chosen, or -1
    const char* typed;   // a text typed, or null
    bool accept;
    float projectAfter;
    const char* shownAfter;
  } cases[] = {
      {"96000 chosen", 5, nullptr, true, 96000.0f, "96000"},
      {"50000 typed", -1, "50000", true, 50000.0f, "50000"},
      {"8000 typed is clamped", -1, "8000", true, 11025.0f, "11025"},
      {"300000 typed is clamped", -1, "300000", true, 192000.0f, "192000"},
      {"44100 typed selects its item", 7, "44100", true, 44100.0f, "44100"},
      {"a word typed is ignored", 3, "fast", true, 48000.0f, "48000"},
      {"96000 chosen, then Cancel", 5, nullptr, false, 44100.0f, "44100"},
      {"50000 typed, then Cancel", -1, "50000", false, 44100.0f, "44100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dialog is shared by the rows and the row before may have left another rate in both
    // places. Setting the project and then syncing brings both back to 44100.
    project->setSamplingRate(44100.0f);
    dialog->syncSamplingRate();
    ASSERT_EQ(projectRate(), 44100.0f);
    UI::DialogWindow& shellSide = *dialog;
    shellSide.prepareToRun();
    if (c.choose >= 0) dialog->getRateBox()->selectByUser(static_cast<unsigned>(c.choose));
    if (c.typed) type(c.typed);
    // canEndModal() is more than a question: it writes the rate to the project and then allows the
    // dialog to end. onShellClosed() is the way out without saving, and must also restore the box.
    if (c.accept) {
      EXPECT_TRUE(shellSide.canEndModal());
    } else {
      shellSide.onShellClosed();
    }
    EXPECT_EQ(projectRate(), c.projectAfter);
    EXPECT_EQ(selectedText(dialog->getRateBox()), String(c.shownAfter));
  }
}

TEST_F(ProjectSettingsDialog, TheBoxFollowsTheProjectToTableRatesOnly) {
  project->setSamplingRate(48000.0f);
  dialog->syncSamplingRate();
  EXPECT_EQ(dialog->getRateParam()->get(), 3u);
  EXPECT_EQ(selectedText(dialog->getRateBox()), String("48000"));

  // 32000 is in no table entry: the box keeps 48000, and Save sets it.
  project->setSamplingRate(32000.0f);
  // Makes sure the project really took 32000, so that the unchanged box below is the dialog's
  // doing.
  ASSERT_EQ(projectRate(), 32000.0f);
  dialog->syncSamplingRate();
  EXPECT_EQ(selectedText(dialog->getRateBox()), String("48000"));
  UI::DialogWindow& shellSide = *dialog;
  // Saving writes what the box shows, so the project goes from 32000 to 48000 even though the user
  // chose nothing.
  EXPECT_TRUE(shellSide.canEndModal());
  EXPECT_EQ(projectRate(), 48000.0f);

  // A typed rate gives way to the project's rate even when the index
  // chosen before is the one the project's rate has.
  type("50000");
  // 50000 matches no item, so the box has no valid selection while the parameter still holds index
  // 3. A sync that compared just the index would find nothing to do and leave 50000 on show.
  ASSERT_FALSE(dialog->getRateBox()->getSelection().valid());
  dialog->syncSamplingRate();
  EXPECT_EQ(selectedText(dialog->getRateBox()), String("48000"));
  EXPECT_TRUE(shellSide.canEndModal());
  EXPECT_EQ(projectRate(), 48000.0f);

  // The change is one gesture of the parameter.
  int grabs = 0;
  // 88200 is item 4, so the parameter moves from 3 to 4. The watcher counts a change just while
  // the parameter is grabbed; a count of 1 means one notification, sent inside the gesture.
  project->setSamplingRate(88200.0f);
  ScopedConnection watch = dialog->getRateParam()->valueChanged.connect([&](const unsigned&) {
    if (dialog->getRateParam()->grabbed) ++grabs;
  });
  dialog->syncSamplingRate();
  EXPECT_EQ(grabs, 1);
  EXPECT_EQ(dialog->getRateParam()->get(), 4u);
}

// ---- Audio devices ------------------------------------------------------------------------------------

DeviceInfo device(DriverType type, const char* name, bool isDefault, int id) {
  DeviceInfo d;
  d.driverType = type;
  d.name = String(name);
  d.inputChannels = 2u;
  d.outputChannels = 2u;
  d.isDefault = isDefault;
  // The two devices listed in SetUp() have the ids 1 and 2, which openDevice() turns back into
  // list positions.
  d.deviceID = id;
  return d;
}

// A devices controller over a pool of two listed devices and the null
// device, an engine without devices of its own and preferences in a
// temporary home; the controller writes the preferences the dialog reads.
class AudioDevices : public dialog_test::Fixture {
 protected:
  // The order matters: the base class provides root, the environment variable must point there
  // before the ConfigFile is made, and the controller comes last because it takes the pool, the
  // engine and the preferences.
  void SetUp() override {
    dialog_test::Fixture::SetUp();
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied because the pointer from getenv() may not stay valid once setenv() changes the
    // variable. An unset variable leaves the string empty, and TearDown() then unsets it again.
    if (previous) previousHome = previous;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    prefs.reset(new Util::ConfigFile(String("com.tessaly.tavro.devicesdialogtest")));
    platform = {device(DriverType::CA, "Line Out", false, 1), device(DriverType::CA, "Speakers", true, 2)};
    // The callback reads platform whenever the pool lists devices, so a test can add an entry and
    // call Refresh() to have it appear.
    std::unique_ptr<Vodove::DriverBridge::DriverBridge> bridge(new Vodove::DriverBridge::DriverBridge(
        [this](std::vector<DeviceInfo>& out) { out.insert(out.end(), platform.begin(), platform.end()); }));
    pool.reset(new Vodove::DevicePool(nullptr, true, false, false, std::move(bridge)));
    bool ok = false;
    Vodove::Engine* out = nullptr;
    Vodove::DevicePool* enginePool = nullptr;
    Atomic::CommandPipeLow* ui = nullptr;
    Atomic::CommandPipeLow* diskUI = nullptr;
    deviceEngine.reset(new Vodove::Engine(2, ok, &out, &enginePool, &ui, &diskUI, nullptr, false, false, false));
    controller = makeController();
  }
  // Dialogs go first because they are connected to controllers and use the preferences;
  // controllers go before the preferences they point to. The window list is cleared so that the
  // base TearDown() does not meet deleted pointers.
  void TearDown() override {
    for (UI::Window* w : windows) delete w;
    windows.clear();
    controllers.clear();
    prefs.reset();
    if (previousHome.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", previousHome.c_str(), 1);
    dialog_test::Fixture::TearDown();
  }

  // Builds both parameters so the controller is ready for a dialog. The fixture keeps each
  // controller until TearDown(), so a test can still inspect an earlier one after binding its
  // dialog to another; the returned pointers stay valid when the vector grows.
  AudioEngine::AudioDevicesController* makeController() {
    controllers.emplace_back(new AudioEngine::AudioDevicesController(pool.get(), deviceEngine.get(), prefs.get()));
    controllers.back()->buildDeviceParam();
    controllers.back()->buildBufferSizeParam();
    return controllers.back().get();
  }
  AudioDevicesDialog* makeDialog(AudioEngine::AudioDevicesController* c) {
    return keep(new AudioDevicesDialog(frame, nullptr, c, prefs.get()));
  }
  // The fallbacks "(none)" and -1 match no device name or size used in the tests, so a missing key
  // is visible.
  String storedDevice() { return prefs->GetString(String("Audio Output Setting"), String("(none)")); }
  int storedSize() { return prefs->GetInt(String("Buffer Size Setting"), -1); }
  // The open device's entry in the list: 0 Line Out, 1 Speakers, 2 Null Output.
  int openDevice() {
    // The null device is tested first as it has no device index. For the others the index starts
    // at 1, so 1 becomes entry 0, Line Out, and 2 becomes entry 1, Speakers. No open device, or
    // one of another type, gives -1.
    Vodove::DriverBridge::Device* open = pool->GetDevice();
    if (dynamic_cast<Vodove::DriverBridge::Null::DeviceNull*>(open)) return 2;
    auto* ca = dynamic_cast<Vodove::DriverBridge::CA::DeviceCA*>(open);
    return ca ? ca->GetOutputDeviceIndex() - 1 : -1;
  }
  unsigned engineBufferSize() { return deviceEngine->GetBufferSizeSetting().value_or(0); }

  std::string previousHome;
  std::unique_ptr<Util::ConfigFile> prefs;
  std::vector<DeviceInfo> platform;
  std::unique_ptr<Vodove::DevicePool> pool;
  std::unique_ptr<Vodove::Engine> deviceEngine;
  std::vector<std::unique_ptr<AudioEngine::AudioDevicesController>> controllers;
  AudioEngine::AudioDevicesController* controller = nullptr;
};

TEST_F(AudioDevices, TheBoxesShowTheControllersListsWithOKFocused) {
  AudioDevicesDialog* dialog = makeDialog(controller);
  EXPECT_EQ(dialog->getName(), String("Audio Devices Dialog"));
  EXPECT_EQ(dialog->getWidth(), 300);
  EXPECT_EQ(dialog->getHeight(), 135);
  EXPECT_EQ(dialog->getProperty<UI::Size>("Dark Background Size").value_or(UI::Size()), UI::Size(290, 80));
  expectButtons(dialog, {{"Close Button", "OK", UI::ButtonOptionCheck, {1, 0, 0, 0}},
                         {"Cancel Button", "Cancel", UI::ButtonOptionCross, {0, 1, 0, 0}},
                         {"Help Button", "Help", UI::ButtonOptionHelp, {0, 0, 0, 1}}});
  UI::TavroComboBox* devices = dialog->getOutputDeviceBox();
  UI::TavroComboBox* sizes = dialog->getBufferSizeBox();
  ASSERT_EQ(devices, dynamic_cast<UI::TavroComboBox*>(dialog->findChild(String("Output Device Selector"))));
  ASSERT_EQ(sizes, dynamic_cast<UI::TavroComboBox*>(dialog->findChild(String("Buffer Size Selector"))));
  EXPECT_EQ(devices->getLabelText(), String("Output Device"));
  EXPECT_EQ(sizes->getLabelText(), String("Buffer Size"));
  EXPECT_EQ(devices->getItems(), texts({"Line Out", "Speakers", "Null Output"}));
  // The sizes double from 256, so item n is 256 times 2 to the power n: item 1 is 512, item 3 is
  // 2048 and item 4 is 4096. Later tests choose and compare by these indexes.
  EXPECT_EQ(sizes->getItems(), texts({"256", "512", "1024", "2048", "4096", "8192", "16384"}));
  // The boxes must hold the controller's own parameters, not copies; that is how a choice in a box
  // reaches the controller directly.
  EXPECT_EQ(devices->getParam(), controller->getDeviceParam().get());
  EXPECT_EQ(sizes->getParam(), controller->getBufferSizeParam().get());

  UI::DialogWindow& shellSide = *dialog;
  shellSide.prepareToRun();
  EXPECT_EQ(frame->getTabOrder(), (std::vector<UI::Window*>{sizes, devices, dialog->getCancelButton(),
                                                             dialog->getOKButton(), dialog->getHelpButton()}));
  EXPECT_EQ(frame->getFocusWindow(), dialog->getOKButton());
  EXPECT_TRUE(shellSide.canEndModal());
}

// Building the dialog selects the stored choices and applies them; a stored
// value that names no item leaves the controller's choice, which is opened,
// and the stored name, which a device unplugged for a while finds again.
TEST_F(AudioDevices, BuildingTheDialogAppliesTheStoredChoices) {
  // The third row shows that the two settings differ: the name "Unplugged" stays stored while
  // Speakers plays, but the size 300 is replaced by 2048 in the preferences as well. With nothing
  // stored, the default device Speakers is opened and its name is written.
  struct Case {
    const char* device;  // stored, or null
    int size;            // stored, or 0
    const char* shownDevice;
    const char* shownSize;
    int opened;
    const char* readout;
    const char* storedAfter;
  } cases[] = {
      {"Line Out", 512, "Line Out", "512", 0, "Playing on Line Out", "Line Out"},
      {"Null Output", 8192, "Null Output", "8192", 2, "Playing into the null device: nothing is heard", "Null Output"},
      {"Unplugged", 300, "Speakers", "2048", 1, "Playing on Speakers", "Unplugged"},
      {nullptr, 0, "Speakers", "2048", 1, "Playing on Speakers", "Speakers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownDevice);
    // Building the dialog writes preferences, so the choices left by the row before have to go
    // first.
    prefs->RemoveKey(String("Audio Output Setting"));
    prefs->RemoveKey(String("Buffer Size Setting"));
    if (c.device) prefs->SetString(String("Audio Output Setting"), String(c.device));
    if (c.size) prefs->SetInt(String("Buffer Size Setting"), c.size);
    // Made after the preferences are set, and a new one for each row, so that no parameter value
    // carries over from an earlier row.
    AudioEngine::AudioDevicesController* fresh = makeController();
    AudioDevicesDialog* dialog = makeDialog(fresh);
    EXPECT_EQ(selectedText(dialog->getOutputDeviceBox()), String(c.shownDevice));
    EXPECT_EQ(selectedText(dialog->getBufferSizeBox()), String(c.shownSize));
    EXPECT_EQ(fresh->getDeviceParam()->getItemName(fresh->getDeviceParam()->get()), String(c.shownDevice));
    EXPECT_EQ(openDevice(), c.opened);
    EXPECT_EQ(storedDevice(), String(c.storedAfter));
    // The number is turned into text to compare it with the caption in the box. Box, preferences
    // and engine must all agree on the size.
    EXPECT_EQ(String("%1").Arg(storedSize()), String(c.shownSize));
    EXPECT_EQ(String("%1").Arg(engineBufferSize()), String(c.shownSize));
    EXPECT_EQ(dialog->getOutputReadout()->getText(), String(c.readout));
  }
}

// The readout under the boxes follows what the controller opens: another
// device applied, one that fails to open, and no controller at all.
TEST_F(AudioDevices, TheReadoutTellsWhereOutputGoes) {
  // This entry is listed like the others but fails to open. It must be in platform before
  // Refresh(), and the controller must be made after that to list it.
  platform.push_back(device(DriverType::None, "Broken", false, 4));
  pool->Refresh();
  AudioEngine::AudioDevicesController* fresh = makeController();
  AudioDevicesDialog* dialog = makeDialog(fresh);
  UI::Text* readout = dialog->getOutputReadout();
  ASSERT_EQ(readout, dialog->findChild(String("Output Device Readout")));
  EXPECT_EQ(readout->getText(), String("Playing on Speakers"));
  // Compared before the steps below, while the readout still names Speakers; the picture depends
  // on that text.
  EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/audio-devices-dialog.png",
                                    TAVRO_GOLDEN_OUTPUT_DIR, widget_test::renderAlone(dialog), 2));
  // With Broken in the list, Null Output moves from item 2 to item 3.
  const struct {
    unsigned item;  // Line Out, Speakers, Broken, Null Output
    const char* shown;
  } steps[] = {
      {2, "Not playing: Broken did not open ("},
      {3, "Playing into the null device: nothing is heard"},
      {0, "Playing on Line Out"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shown);
    // Setting the parameter is just the choice; the device is opened, and the readout changed, by
    // applyOutputDevice().
    fresh->getDeviceParam()->set(step.item);
    fresh->applyOutputDevice();
    // Only the beginning is compared, because the message for a failed device continues after the
    // bracket with text this test does not fix.
    EXPECT_TRUE(readout->getText().StartsWith(String(step.shown))) << readout->getText().CStr();
  }
  dialog->setDevicesController(nullptr);
  EXPECT_EQ(readout->getText(), String());
}

// Choices are applied only after OK; Cancel, closing the window, or the
// controller's applied signals return both boxes and parameters to what
// was applied.
TEST_F(AudioDevices, ChoicesAreAppliedAfterOKAndUntouchedOnCancel) {
  // The controller already exists from SetUp(), so it is the building of the dialog that picks up
  // these two values and opens Line Out.
  prefs->SetString(String("Audio Output Setting"), String("Line Out"));
  prefs->SetInt(String("Buffer Size Setting"), 512);
  AudioDevicesDialog* dialog = makeDialog(controller);
  UI::DialogWindow& shellSide = *dialog;
  UI::TavroComboBox* devices = dialog->getOutputDeviceBox();
  UI::TavroComboBox* sizes = dialog->getBufferSizeBox();
  ASSERT_EQ(openDevice(), 0);

  enum Ending { Cancel, AppliedSignals, OK };
  // OK comes last because it changes what is applied. The two endings before it both expect to
  // return to Line Out and 512, and the second also shows that the first left nothing behind.
  for (Ending ending : {Cancel, AppliedSignals, OK}) {
    SCOPED_TRACE(static_cast<int>(ending));
    shellSide.prepareToRun();
    // Item 2 is Null Output and item 4 is 4096; both differ from the applied items 0 and 1.
    devices->selectByUser(2);
    sizes->selectByUser(4);
    EXPECT_EQ(controller->getDeviceParam()->get(), 2u) << "a choice goes to the controller at once";
    EXPECT_EQ(controller->getBufferSizeParam()->get(), 4u);
    EXPECT_EQ(storedDevice(), String("Line Out")) << "but nothing is applied before OK";
    EXPECT_EQ(openDevice(), 0);
    switch (ending) {
      case Cancel: shellSide.onShellClosed(); break;  // Cancel and the close control alike
      case AppliedSignals:
        // The signals are raised by hand with nothing applied, so the dialog must go back to the
        // applied values and drop the pending choice.
        controller->deviceChanged();
        controller->bufferSizeChanged();
        break;
      case OK:
        // Ending the dialog does not open the device by itself. The two apply calls after it do
        // that and write the preferences.
        EXPECT_TRUE(shellSide.canEndModal());
        // The follow-up of OK.
        controller->applyOutputDevice();
        controller->applyBufferSize();
        break;
    }
    const bool applied = ending == OK;
    EXPECT_EQ(selectedText(devices), String(applied ? "Null Output" : "Line Out"));
    EXPECT_EQ(selectedText(sizes), String(applied ? "4096" : "512"));
    EXPECT_EQ(controller->getDeviceParam()->get(), applied ? 2u : 0u);
    EXPECT_EQ(controller->getBufferSizeParam()->get(), applied ? 4u : 1u);
    EXPECT_EQ(storedDevice(), String(applied ? "Null Output" : "Line Out"));
    EXPECT_EQ(storedSize(), applied ? 4096 : 512);
    EXPECT_EQ(openDevice(), applied ? 2 : 0);
    EXPECT_EQ(engineBufferSize(), applied ? 4096u : 512u);
  }
  // Shown again, the applied choice stands.
  shellSide.prepareToRun();
  EXPECT_EQ(selectedText(devices), String("Null Output"));
  EXPECT_EQ(selectedText(sizes), String("4096"));
}

// A new controller (the engine makes one at every rate change) is bound and
// given the stored choices; each controller set holds one connection per
// signal, and the one before none.
TEST_F(AudioDevices, EachControllerSetIsBoundOnceAndNullUnbindsNothing) {
  prefs->SetString(String("Audio Output Setting"), String("Null Output"));
  prefs->SetInt(String("Buffer Size Setting"), 1024);
  AudioDevicesDialog* dialog = makeDialog(controller);
  // Taken with the dialog bound, so the count includes the dialog's own connection. Binding the
  // same controller three more times must not raise it; a second connection would make the dialog
  // react twice to one signal.
  const size_t deviceSlots = controller->deviceChanged.getSignal().num_slots();
  const size_t sizeSlots = controller->bufferSizeChanged.getSignal().num_slots();
  for (int i = 0; i < 3; ++i) dialog->setDevicesController(controller);
  EXPECT_EQ(controller->deviceChanged.getSignal().num_slots(), deviceSlots);
  EXPECT_EQ(controller->bufferSizeChanged.getSignal().num_slots(), sizeSlots);

  // No dialog is bound to this controller yet, so the stored choice must have been taken up while
  // it was made.
  AudioEngine::AudioDevicesController* next = makeController();
  EXPECT_EQ(next->getDeviceParam()->get(), 2u) << "a new controller starts at the stored choice";
  EXPECT_EQ(openDevice(), 2) << "and opens no other device first";
  dialog->setDevicesController(next);
  // One fewer than before: the old controller has lost the dialog's connection and kept the rest.
  EXPECT_EQ(controller->deviceChanged.getSignal().num_slots(), deviceSlots - 1);
  EXPECT_EQ(controller->bufferSizeChanged.getSignal().num_slots(), sizeSlots - 1);
  EXPECT_EQ(dialog->getOutputDeviceBox()->getParam(), next->getDeviceParam().get());
  EXPECT_EQ(next->getDeviceParam()->get(), 2u);
  EXPECT_EQ(next->getBufferSizeParam()->get(), 2u);
  EXPECT_EQ(engineBufferSize(), 1024u);

  dialog->setDevicesController(nullptr);
  EXPECT_EQ(dialog->getDevicesController(), nullptr);
  // The baseline comes from the first controller, but both are built the same way, so this one
  // must also be down to the count without a dialog.
  EXPECT_EQ(next->deviceChanged.getSignal().num_slots(), deviceSlots - 1);
  UI::DialogWindow& shellSide = *dialog;
  // With no controller the dialog must still go through showing, closing and confirming without
  // reaching for one.
  shellSide.prepareToRun();
  shellSide.onShellClosed();
  EXPECT_TRUE(shellSide.canEndModal());
}

// Over the application's own engine front on the null device.
TEST_F(AudioDevices, TheApplicationsControllerIsShownAndNoControllerLeavesTheBoxesEmpty) {
  // This is the controller of the fixture's application engine, not the one made over deviceEngine
  // and the two listed devices. The test therefore fixes no device names apart from Null Output at
  // the end of the list.
  AudioEngine::AudioDevicesController* own = engine->getDevicesController();
  ASSERT_NE(own, nullptr);
  AudioDevicesDialog* dialog = makeDialog(own);
  ASSERT_TRUE(own->getDeviceParam());
  const std::vector<String>& devices = dialog->getOutputDeviceBox()->getItems();
  EXPECT_FALSE(devices.empty());
  EXPECT_EQ(devices.back(), String("Null Output"));
  EXPECT_EQ(dialog->getBufferSizeBox()->getItems().size(), 7u);

  // Built without a controller from the start, unlike the dialog that had one and was later given
  // null.
  AudioDevicesDialog* unbound = makeDialog(nullptr);
  EXPECT_EQ(unbound->getOutputDeviceBox()->getItemCount(), 0u);
  EXPECT_EQ(unbound->getBufferSizeBox()->getItemCount(), 0u);
  UI::DialogWindow& shellSide = *unbound;
  shellSide.prepareToRun();
  shellSide.onShellClosed();
  EXPECT_TRUE(shellSide.canEndModal());
}

// The application's engine keeps the applied choice in its preferences, so
// that the controller it makes at a rate change, and the dialog bound to
// that one, start from it.
TEST_F(AudioDevices, TheApplicationsChoiceOutlivesARateChange) {
  // Set before the controller is fetched, so that the one used below stores its choices in these
  // preferences.
  engine->setPreferences(prefs.get());
  AudioEngine::AudioDevicesController* own = engine->getDevicesController();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->getPreferences(), prefs.get());
  AudioDevicesDialog* dialog = makeDialog(own);
  UI::TavroComboBox* devices = dialog->getOutputDeviceBox();
  UI::TavroComboBox* sizes = dialog->getBufferSizeBox();
  // Guards the subtraction below: the count is unsigned, and 0 - 1 would wrap to a huge index.
  ASSERT_FALSE(devices->getItems().empty());
  const unsigned nullOutput = devices->getItemCount() - 1;
  ASSERT_EQ(devices->getItems()[nullOutput], String("Null Output"));

  devices->selectByUser(nullOutput);
  sizes->selectByUser(4);
  UI::DialogWindow& shellSide = *dialog;
  EXPECT_TRUE(shellSide.canEndModal());
  own->applyOutputDevice();
  own->applyBufferSize();
  EXPECT_EQ(storedDevice(), String("Null Output"));
  EXPECT_EQ(storedSize(), 4096);

  // The engine replaces its controller here, so own is not used any more and the dialog is bound
  // to the new one below.
  engine->setSampleRate(checked_value<float>(48000.0f));
  AudioEngine::AudioDevicesController* next = engine->getDevicesController();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->getPreferences(), prefs.get());
  dialog->setDevicesController(next);
  EXPECT_EQ(selectedText(devices), String("Null Output"));
  EXPECT_EQ(selectedText(sizes), String("4096"));
  // Item 4 is 4096: the new controller's parameter, and not just the box, has to carry the applied
  // size.
  EXPECT_EQ(next->getBufferSizeParam()->get(), 4u);
  // TearDown() destroys the preferences before it calls the base class, so the engine must let go
  // of the pointer first.
  engine->setPreferences(nullptr);
}

}  // namespace

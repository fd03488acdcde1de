/*
 * Polls the plug-in for the host's timeline and transport and shows them as twelve lines of text.
 * The product class runs createControls from its constructor, which makes the texts and buttons
 * and ties the refresh timer to the shown and hidden signals. Opening the dialog therefore starts
 * the timer, each tick runs refresh, and closing stops it. A value the host does not give leaves
 * its label alone and dimmed. The texts are found by position, so their names, the Line enum and
 * refresh depend on one common order.
 */
#include "ui/panels/dialogs/HostSyncViewer.h"

#include "PluginCore/Plugin.h"
#include "ui/core/Frame.h"
#include "ui/panels/dialogs/DiagnosticDialogSupport.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace UI {
namespace Dialog {

// The order is also the order on screen, since layoutChildren puts each text below the one before
// it.
const char* const HostSyncViewerBase::kTextNames[12] = {
    "Tempo Text",          "Transport Text",           "Time Signature Text",      "Absolute Position Text",
    "Measure Position Text", "Samples To Next Beat Text", "Samples To Next Bar Text", "Loop Text",
    "Loop Start Text",     "Loop End Text",            "Sample Position Text",     "Tick Position Text",
};

namespace {
// Indexes into m_texts, which createControls fills with one text per entry of kTextNames.
// Reordering one list without the other would put values on the wrong lines.
enum Line : unsigned {
  kTempo, kTransport, kTimeSignature, kAbsolute, kMeasure, kToNextBeat, kToNextBar, kLoop, kLoopStart, kLoopEnd,
  kSamplePosition, kTickPosition
};

// State 0 is a known answer with its own word; "?" marks a number outside 0 to 4.
const char* transportWord(int state) {
  switch (state) {
    case 0: return "Unknown";
    case 1: return "Stopped";
    case 2: return "Playing";
    case 3: return "Recording";
    case 4: return "Paused";
    default: return "?";
  }
}

// The line with its value, bright; or its label alone, dimmed.
void showLine(Text* text, const char* format, const char* label, const checked_value<String>& value) {
  if (!text) return;
  text->setText(value.valid() ? String(format).Arg(value.get()) : String(label));
  // 255 is opaque and 120 is about 47 percent. Both cases set it, so a line brightens again when
  // its value comes back.
  text->setGroupAlpha(value.valid() ? 255 : 120);
}

// Passes an absent value on as absent, so that showLine dims the line instead of printing a zero.
// With 3 decimals, 120.5 becomes "120.500".
checked_value<String> fixed(const checked_value<double>& value, int decimals) {
  return value.valid() ? checked_value<String>(fixedText(value.get(), decimals)) : checked_value<String>();
}
}  // namespace

// Makes no controls here: createPushButton is pure virtual and cannot reach the derived class
// while this constructor runs.
HostSyncViewerBase::HostSyncViewerBase(Frame* frame, Window* parent, int dialogStyle, Plugin* plugin,
                                       unsigned int helpId)
    : DiagnosticDialog(frame, parent, String("HostSyncViewer"), String("Host Sync Viewer"), dialogStyle, false, false),
      m_pPlugin(plugin),
      m_uHelpId(helpId) {}

HostSyncViewerBase::~HostSyncViewerBase() {
  // A dialog destroyed while it shows may not have emitted hidden, so its timer can still be
  // registered. Removing it keeps the frame from calling a destroyed dialog.
  if (m_bTimerRegistered && m_pFrame) m_pFrame->removeTimer(m_uTimerId);
}

// Call it once, from the derived constructor. A second call would add twelve more texts, and
// refresh does nothing unless there are exactly twelve.
void HostSyncViewerBase::createControls() {
  for (const char* name : kTextNames)
    m_texts.push_back(new Text(m_pFrame, this, String(name), String(""), checked_value<unsigned int>(),
                               LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                               checked_value<String>(), true));

  m_pCloseButton = createPushButton(m_pFrame, this, String("Close Button"), String("Close"));
  // Sets only the size and keeps the position; layoutChildren later moves the button and reads
  // this width and height back.
  m_pCloseButton->setBounds(m_pCloseButton->getRect().left, m_pCloseButton->getRect().top, 50, 18);
  m_pCloseButton->clicked.connect(this, [this]() { accept(); });
  m_pHelpButton = createPushButton(m_pFrame, this, String("Help Button"), String("?"));
  m_pHelpButton->setBounds(m_pHelpButton->getRect().left, m_pHelpButton->getRect().top, 18, 18);
  m_pHelpButton->clicked.connect(this, [this]() { helpRequested(m_uHelpId); });

  shown.connect(this, [this]() { startRefreshTimer(); });
  hidden.connect(this, [this]() { stopRefreshTimer(); });

  setLayoutName(String("Layout_HostSyncDialog"));
  loadLayout();
  // The layout sizes the dialog before its children: place them again.
  layoutChildren();
  onControlsCreated();
}

void HostSyncViewerBase::onControlsCreated() {}

void HostSyncViewerBase::layoutChildren() {
  if (!m_texts.empty()) {
    Text* first = m_texts.front();
    // The first text fixes the left edge and size for the whole column; the rest copy it with a
    // gap of 2. With a height of 14 the tops are 39, 55, 71 and so on.
    first->setBounds(13, 39, first->getWidth(), first->getHeight());
    for (size_t i = 1; i < m_texts.size(); ++i) {
      const Text* previous = m_texts[i - 1];
      m_texts[i]->setBounds(previous->getRect().left, previous->getRect().top + previous->getHeight() + 2,
                            previous->getWidth(), previous->getHeight());
    }
  }
  const int W = getWidth();
  const int H = getHeight();
  // Both buttons hang from the bottom right corner. At 185 by 260, Close spans 106 to 156 and Help
  // 160 to 178, both with their top at 236. The null tests allow a layout pass before the buttons
  // exist.
  if (m_pCloseButton) m_pCloseButton->setBounds(W - 79, H - 24, m_pCloseButton->getWidth(), m_pCloseButton->getHeight());
  if (m_pHelpButton) m_pHelpButton->setBounds(W - 25, H - 24, m_pHelpButton->getWidth(), m_pHelpButton->getHeight());
  Base::layoutChildren();
}

void HostSyncViewerBase::collectTabOrder(std::vector<Window*>& order) {
  if (m_pCloseButton) order.push_back(m_pCloseButton);
  if (m_pHelpButton) order.push_back(m_pHelpButton);
}

void HostSyncViewerBase::startRefreshTimer() {
  // Drops a timer left from an earlier start, so repeated shown signals never leave two
  // registered.
  if (m_bTimerRegistered) m_pFrame->removeTimer(m_uTimerId);
  m_uTimerId = m_pFrame->addTimer(this, 0, false);
  m_bTimerRegistered = true;
}

void HostSyncViewerBase::stopRefreshTimer() {
  if (m_bTimerRegistered) m_pFrame->removeTimer(m_uTimerId);
  m_uTimerId = 0;
  m_bTimerRegistered = false;
}

void HostSyncViewerBase::onTimer(unsigned int) { refresh(); }

void HostSyncViewerBase::refresh() {
  // The fixed indexes below rely on all twelve texts being there, so a pass before createControls
  // has finished is skipped.
  if (!m_pPlugin || m_texts.size() != 12) return;
  const Plugin& p = *m_pPlugin;

  showLine(m_texts[kTempo], "Tempo: %1", "Tempo:", fixed(p.getHostTempo(), 3));

  // The state is a plain int with no absent form, so this line bypasses showLine and stays bright.
  m_texts[kTransport]->setText(String("Transport state: %1").Arg(transportWord(p.getHostTransportState())));
  m_texts[kTransport]->setGroupAlpha(255);

  checked_value<int> numerator, denominator;
  p.getHostTimeSignature(numerator, denominator);
  Text* signature = m_texts[kTimeSignature];
  // Needs both halves: 6 and 8 give "Time signature: 6/8", while a numerator alone leaves the
  // dimmed label. showLine fills one placeholder only, hence the separate code.
  if (numerator.valid() && denominator.valid()) {
    signature->setText(String("Time signature: %1/%2").Arg(numerator.get()).Arg(denominator.get()));
    signature->setGroupAlpha(255);
  } else {
    signature->setText(String("Time signature:"));
    signature->setGroupAlpha(120);
  }

  showLine(m_texts[kAbsolute], "Absolute pos: %1", "Absolute pos:", fixed(p.getHostAbsolutePosition(), 4));
  showLine(m_texts[kMeasure], "Measure pos: %1", "Measure pos:", fixed(p.getHostMeasurePosition(), 4));
  showLine(m_texts[kToNextBeat], "Samples to next beat: %1", "Samples to next beat:",
           fixed(p.getHostSamplesToNextBeat(), 1));
  showLine(m_texts[kToNextBar], "Samples to next bar: %1", "Samples to next bar:",
           fixed(p.getHostSamplesToNextBar(), 1));

  checked_value<bool> looping;
  checked_value<float> start, end;
  p.getHostLoop(looping, start, end);
  showLine(m_texts[kLoop], "Looping: %1", "Looping:",
           looping.valid() ? checked_value<String>(String(looping.get() ? "yes" : "no")) : checked_value<String>());
  // The float counterpart of fixed, which accepts only checked doubles. Widening to double loses
  // nothing.
  const auto single = [](const checked_value<float>& v) {
    return v.valid() ? checked_value<String>(fixedText(double(v.get()), 4)) : checked_value<String>();
  };
  showLine(m_texts[kLoopStart], "Loop start: %1", "Loop start:", single(start));
  showLine(m_texts[kLoopEnd], "Loop end: %1", "Loop end:", single(end));

  // The position is a whole number, printed without decimals. It stays long long because at 48000
  // samples a second a signed 32-bit count would overflow after about 12.4 hours.
  const checked_value<long long> position = p.getHostSamplePosition();
  showLine(m_texts[kSamplePosition], "Position (samples): %1", "Position (samples):",
           position.valid() ? checked_value<String>(String("%1").Arg(position.get())) : checked_value<String>());
  showLine(m_texts[kTickPosition], "Position (ticks): %1", "Position (ticks):", fixed(p.getHostTickPosition(), 4));
}

// ---- Product style ----------------------------------------------------------------------------

HostSyncViewer::HostSyncViewer(Frame* frame, Window* parent, Plugin* plugin)
    : HostSyncViewerBase(frame, parent, 3, plugin, 4) {
  // Safe to dispatch createPushButton from here on, since this class's override is now in place.
  // The steps below need the close button and the texts it makes.
  createControls();
  // Adds to the accept handler that createControls connected. Once accept has hidden the dialog,
  // close finds it invisible and returns without emitting hidden again.
  m_pCloseButton->clicked.connect(this, [this]() { close(); });
  setFixedSize(185, 260);
  onPaletteChanged();
}

HostSyncViewer::~HostSyncViewer() = default;

PushButton* HostSyncViewer::createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) {
  return new TavroPushButton(frame, parent, name, caption, ButtonOptionNone);
}

void HostSyncViewer::onPaletteChanged() {
  paintDialogFrame(*this);
  // The texts keep one fixed colour whatever the palette says; only the frame parts follow it.
  for (Text* text : m_texts) text->setProperty<unsigned int>("Color", kDialogTextColor);
}

void HostSyncViewer::open() { openDialog(*this); }

void HostSyncViewer::close() { closeDialog(*this); }

}  // namespace Dialog
}  // namespace UI

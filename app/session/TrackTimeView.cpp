/*
 * Shows the total time, the track number and the current time as text over a background bitmap
 * that also gives the view its size. The transport controller's signals drive it: each one calls
 * an update method, which asks the controller for the present value instead of keeping a model
 * here. Both times pass through showTime, which touches a readout only when its value has changed.
 */
#include "app/session/TrackTimeView.h"

#include "TsBase/Util/PropertyTypes.h"
#include "app/controllers/TransportController.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const char* const kBackgroundProperty = "Track Time View Background Image";
const char* const kDefaultBackground = "UI/png/Transport/transport_info_bar_full.png";
constexpr unsigned kCurrentTimeFont = 7;

// A readout sized once for three digits of minutes, then kept at that size.
Text* makeReadout(Frame* frame, Window* parent, const char* name, const String& text) {
  auto* readout = new Text(frame, parent, String(name), text, checked_value<unsigned int>(),
                           Window::LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                           checked_value<String>(), true);
  return readout;
}

}  // namespace

TrackTimeView::TrackTimeView(Frame* frame, Window* parent, String name, UIControllers::TransportController* controller)
    : Window(frame, parent, std::move(name)), controller(controller) {
  setDynamicLayout(LayoutFactoryMade);

  addStyledProperty<String>(String(kBackgroundProperty), Util::PropertyTypeName::StringType(), String(kDefaultBackground));
  getPropertyChangedSignal(String(kBackgroundProperty)).connect(this, [this]() { onBackgroundChanged(); });

  const checked_value<String> image = getProperty<String>(String(kBackgroundProperty));
  // Without an image value the bitmap is created bare, and onBackgroundChanged can give it an
  // image later.
  background = image ? new Bitmap(frame, this, String("Track View Background Image"), image.get(), Point(0, 0),
                                  LayoutCodeMade)
                     : new Bitmap(frame, this, String("Track View Background Image"), LayoutCodeMade);

  // Three minute digits reserve room for long times; formatTime itself pads minutes to two digits
  // only.
  const String initial = String("%1:%2.%3").Arg("000").Arg("00").Arg("000");
  Canvas* canvas = getCanvas();

  totalReadout = makeReadout(frame, this, "Total Time Readout", initial);
  totalReadout->setFixedSize(totalReadout->getWidth(), totalReadout->getHeight());
  totalReadout->setAutoSize(false);
  totalReadout->setDynamicLayout(LayoutFactoryMade);
  if (canvas) canvas->setTextCacheRoot(totalReadout, true);

  numberReadout = makeReadout(frame, this, "Track Number", String("0"));
  numberReadout->setDynamicLayout(LayoutFactoryMade);
  if (canvas) canvas->setTextCacheRoot(numberReadout, true);

  currentReadout = makeReadout(frame, this, "Current Time Readout", initial);
  // The font is set before the size is frozen. The other way round, the fixed size would have been
  // measured with a different font.
  currentReadout->setFont(checked_value<unsigned int>(kCurrentTimeFont));
  currentReadout->setFixedSize(currentReadout->getWidth(), currentReadout->getHeight());
  currentReadout->setAutoSize(false);
  currentReadout->setDynamicLayout(LayoutFactoryMade);

  // Without a controller nothing is connected, and the update methods fall back to zero times and
  // track number 1.
  if (controller) {
    // The signal's argument is ignored, because updateTrackNumber reads the selection from the
    // controller. The current time is refreshed as well, since the play position shown belongs to
    // the selected track.
    controller->selectedTrackShown.connect(this, [this](unsigned int) {
      updateTrackNumber();
      updateCurrentTime();
    });
    controller->trackOpened.connect(this, [this]() { updateTotalTime(); });
    controller->positionUpdated.connect(this, [this]() { updateCurrentTime(); });
    // Trimming changes the length but not the track, so only the total is computed again.
    controller->trimChanged.connect(this, [this]() { updateTotalTime(); });
  }
}

TrackTimeView::~TrackTimeView() = default;

// Hours are folded into the minutes, which may run past two digits: 1 h 5 min 7 s 42 ms gives
// 65:07.042, and 2 h gives 120:00.000. Seconds are padded to two digits and milliseconds to three,
// so the text keeps its shape while the time runs.
String TrackTimeView::formatTime(const TimeSplit& split) {
  const long long minutes = static_cast<long long>(split.hours) * 60 + split.minutes;
  const String m = minutes < 10 ? String("0%1").Arg(minutes) : String("%1").Arg(minutes);
  const String s = split.seconds < 10 ? String("0%1").Arg(split.seconds) : String("%1").Arg(split.seconds);
  const String ms = split.milliseconds < 10    ? String("00%1").Arg(split.milliseconds)
                    : split.milliseconds < 100 ? String("0%1").Arg(split.milliseconds)
                                               : String("%1").Arg(split.milliseconds);
  return String("%1:%2.%3").Arg(m).Arg(s).Arg(ms);
}

void TrackTimeView::updateTotalTime() {
  // The split starts zeroed, so without a controller the time to show is 00:00.000.
  TimeSplit split{};
  if (controller) controller->getTotalLengthTime(split);
  showTime(split, totalSplit, totalText, totalReadout);
}

void TrackTimeView::updateCurrentTime() {
  TimeSplit split{};
  if (controller) controller->getPlayPositionTime(split);
  showTime(split, currentSplit, currentText, currentReadout);
}

void TrackTimeView::showTime(const TimeSplit& split, TimeSplit& shown, String& text, Text* readout) {
  // Position updates can repeat the same time; stopping here spares the formatting, the text
  // change and the redraw. shown and text are then updated together, so the cached text matches
  // the cached split.
  if (split == shown) return;
  shown = split;
  text = formatTime(split);
  readout->setText(text);
  readout->invalidate();
}

void TrackTimeView::updateTrackNumber() {
  const checked_value<unsigned int> selected =
      controller ? controller->getSelectedTrack() : checked_value<unsigned int>();
  // Positions count from 0 and the readout from 1, so position 4 reads 5. With no selection it
  // reads 1, as for the first track.
  const unsigned position = selected ? selected.get() : 0u;
  numberReadout->setText(String("%1").Arg(position + 1u));
}

void TrackTimeView::onBackgroundChanged() {
  const checked_value<String> image = getProperty<String>(String(kBackgroundProperty));
  // The image is replaced before the bounds are taken, so that the view's size is read from the
  // bitmap with its new image. A missing property value is passed on as an empty name.
  background->setImage(loadEmbeddedImage(image ? image.get() : String(), true, 0.0f));
  const Rect& r = background->getRect();
  setBounds(r.left, r.top, background->getWidth(), background->getHeight());
}

// Loading a layout may have changed the bitmap's geometry, so the view takes its place and size
// from the bitmap again.
void TrackTimeView::OnLayoutLoaded() {
  const Rect& r = background->getRect();
  setBounds(r.left, r.top, background->getWidth(), background->getHeight());
}

}  // namespace UI

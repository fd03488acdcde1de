/*
 * Converts between sample positions, timecode labels, clock times and typed text, without shared
 * state. A position is first turned into a frame count, which is then divided into labels; the way
 * back adds up the frames before the label and scales them to samples. Drop-frame mode does this
 * with fixed block sizes for 30 labels a second, whatever frame rate is passed. The text parsers
 * share one field reader and differ in the number of fields and the weight of fraction digits.
 */
#include "TsBase/Util/Timecode.h"

#include <cmath>

namespace Util {

namespace {

// One full minute and nine dropped ones: 1800 + 9 * 1798 = 17982.
constexpr uint64_t kFramesPerTenMinutes = 17982;
constexpr uint64_t kFramesInFirstMinute = 1800;
constexpr uint64_t kFramesInDroppedMinute = 1798;
constexpr uint64_t kFramesInDroppedSecond = 28;

// Add 0.5 (subtract it for negative values) and truncate.
double Round(double v) { return std::trunc(v < 0 ? v - 0.5 : v + 0.5); }

// A non-negative double as an unsigned 64-bit count, saturating instead of overflowing.
uint64_t ToCount(double v) {
  // Written as a negated test so that a value that is not a number also gives 0.
  if (!(v > 0)) return 0;
  if (v >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(v);
}

// Whole labels per second: 29.97 gives 30. The result is 0 for a rate that is not positive, not a
// number or too large, and the sample conversions test for that before they divide.
unsigned Nominal(double frameRate) {
  const double n = Round(std::ceil(frameRate));
  return n > 0 && n < 4294967295.0 ? static_cast<unsigned>(n) : 0u;
}

bool Dropped(bool drop, uint32_t seconds, uint32_t minutes) { return drop && seconds == 0 && minutes % 10 != 0; }

// Frames start at the first label that exists in that second: 60 seconds in drop-frame mode gives
// 0:01:00 with frame 2, while 600 seconds gives frame 0.
Timecode Split(uint64_t total, bool drop) {
  Timecode t;
  t.hours = static_cast<uint32_t>(total / 3600);
  t.minutes = static_cast<uint32_t>((total - 3600 * static_cast<uint64_t>(t.hours)) / 60);
  t.seconds = static_cast<uint32_t>(total % 60);
  t.frames = Dropped(drop, t.seconds, t.minutes) ? 2.0f : 0.0f;
  return t;
}

// Reads ':'/';'/'/'-separated decimal fields with an optional fraction.
// `fields` receives the last `count` fields, most significant first.
template <typename OnFraction>
bool ReadFields(const String& text, uint64_t* fields, int count, OnFraction onFraction) {
  for (int i = 0; i < count; ++i) fields[i] = 0;
  bool fraction = false;
  int fractionDigit = 0;
  const char* s = text.CStr();
  for (unsigned i = 0; i < text.Length(); ++i) {
    const char c = s[i];
    if (c == ':' || c == ';' || c == '/') {
      // Shifting left at each separator keeps the last field the least significant, so short texts
      // need no leading fields: "1:30" read into three fields ends as 0, 1, 30. Surplus leading
      // fields fall out at the front.
      for (int k = 0; k + 1 < count; ++k) fields[k] = fields[k + 1];
      fields[count - 1] = 0;
      fraction = false;
    } else if (c == '.' || c == ',') {
      fraction = true;
    } else if (c >= '0' && c <= '9') {
      const unsigned d = static_cast<unsigned>(c - '0');
      if (fraction) {
        onFraction(d, fractionDigit++);
      } else {
        uint64_t& f = fields[count - 1];
        f = f > 100000000000ull ? f : f * 10 + d;  // saturate far beyond any real time
      }
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

Timecode SamplesToTimecode(bool drop, double position, double rate, double fps) {
  Timecode t;
  const unsigned n = Nominal(fps);
  if (n == 0 || !(rate > 0) || !(fps > 0)) return t;
  const double nominal = n;
  // The nominal rate cancels out, leaving position * fps / rate. At 48000 Hz and 25 fps, position
  // 96960 is frame 50.5, which becomes second 2, frame 0.5.
  const double f = position * nominal / ((nominal / fps) * rate);
  const uint64_t whole = ToCount(Round(std::floor(f)));
  const double fraction = f - static_cast<double>(whole);
  uint64_t frame;
  if (drop) {
    const uint64_t block = whole / kFramesPerTenMinutes;
    uint64_t rest = whole % kFramesPerTenMinutes;
    uint64_t minute = 10 * block;
    // The first minute of each ten-minute block is full and the other nine are short. Frame 1800
    // therefore becomes minute 1 with rest 0, and is labelled 0:01:00:02.
    if (rest >= kFramesInFirstMinute) {
      minute += 1 + (rest - kFramesInFirstMinute) / kFramesInDroppedMinute;
      rest = (rest - kFramesInFirstMinute) % kFramesInDroppedMinute;
    }
    uint64_t u = rest;
    uint64_t start = 0;
    // In a dropped minute second 0 has 28 frames and the others 30, so the short second is taken
    // off before dividing by 30. Frame 1828 leaves rest 28, which is second 1, frame 0.
    if (!(rest < kFramesInDroppedSecond || minute % 10 == 0)) {
      u = rest - kFramesInDroppedSecond;
      start = 1;
    }
    const uint64_t seconds = start + u / 30;
    frame = u % 30 + ((seconds == 0 && minute % 10 != 0) ? 2 : 0);
    t.seconds = static_cast<uint32_t>(seconds);
    t.hours = static_cast<uint32_t>(minute / 60);
    t.minutes = static_cast<uint32_t>(minute % 60);
  } else {
    const uint64_t perHour = 3600ull * n;
    const uint64_t perMinute = 60ull * n;
    t.hours = static_cast<uint32_t>(whole / perHour);
    t.minutes = static_cast<uint32_t>((whole % perHour) / perMinute);
    t.seconds = static_cast<uint32_t>((whole % perMinute) / n);
    frame = whole % n;
  }
  t.frames = static_cast<float>(static_cast<double>(frame) + fraction);
  return t;
}

double TimecodeToSamples(const Timecode& tc, bool drop, double rate, double fps) {
  const unsigned n = Nominal(fps);
  if (n == 0 || !(fps > 0)) return 0;
  // Samples per nominal second of n frames; dividing by n at the end gives rate / fps samples per
  // frame.
  const double scale = (n / fps) * rate;
  double frames = tc.frames;
  double base;
  if (drop) {
    const uint64_t m = static_cast<uint64_t>(tc.hours) * 60 + tc.minutes;
    uint64_t b = kFramesPerTenMinutes * (m / 10);
    // The inverse of the block division in SamplesToTimecode: minute 1 starts at frame 1800,
    // minute 2 at 1800 + 1798 = 3598.
    if (m % 10 != 0) b += kFramesInFirstMinute + kFramesInDroppedMinute * ((m % 10) - 1);
    if (tc.seconds != 0) {
      b += tc.minutes % 10 != 0 ? kFramesInDroppedSecond + 30 * static_cast<uint64_t>(tc.seconds - 1)
                                : 30 * static_cast<uint64_t>(tc.seconds);
    } else if (tc.minutes % 10 != 0 && frames >= 2) {
      frames -= 2;  // label 02 is the first frame of such a second
    }
    base = static_cast<double>(b);
  } else {
    base = static_cast<double>(tc.hours) * 60 * 60 * n + static_cast<double>(tc.minutes * n * 60u) +
           static_cast<double>(n * tc.seconds);
  }
  return scale * ((frames + base) / n);
}

Timecode SecondsToTimecode(uint64_t seconds, bool drop) { return Split(seconds, drop); }

Timecode AddTimecodeFrames(const Timecode& tc, bool drop, double delta, double fps) {
  if (delta < -1) delta = -1;
  if (delta > 1) delta = 1;
  // A delta that is not a number passes both limits above, and only this self-comparison catches
  // it.
  if (!(delta == delta)) delta = 0;
  float f = static_cast<float>(tc.frames + delta);
  const float threshold = Dropped(drop, tc.seconds, tc.minutes) ? 2.0f : 0.0f;
  // Where labels start at 2, a step below the first label is measured from that label. From
  // 0:01:00:02 a delta of -1 gives 1, then -1, and ends as 0:00:59:29.
  if (f < threshold) f -= threshold;
  const uint64_t total = static_cast<uint64_t>(tc.hours) * 3600 + static_cast<uint64_t>(tc.minutes) * 60 + tc.seconds;
  const float perSecond = static_cast<float>(std::ceil(fps));
  Timecode r = tc;
  if (f < 0 && total == 0) {
    r.frames = 0;
    return r;
  }
  if (f < -0.0001f) {
    // The frame is overwritten next, so the label offset is not wanted here; the last label of a
    // second is the same in short and full seconds.
    r = Split(total - 1, false);
    r.frames = f + perSecond;
  } else if (f >= perSecond - 0.0001f) {
    r = Split(total + 1, false);
    const float over = f - perSecond;
    // The new second may be one that starts at label 2: 0:00:59:29 plus one frame gives
    // 0:01:00:02.
    r.frames = (over > 0 ? over : 0.0f) + (Dropped(drop, r.seconds, r.minutes) ? 2.0f : 0.0f);
  } else {
    // A frame a hair below the first label stays in this second.
    r.frames = f < 0 ? 0.0f : f;
  }
  return r;
}

unsigned TimecodeLabelOffset(const Timecode& tc, bool drop) { return Dropped(drop, tc.seconds, tc.minutes) ? 2 : 0; }

unsigned FramesInSecond(uint64_t seconds, bool drop, double fps) {
  const unsigned n = Nominal(fps);
  // At 29.97 fps second 60 has 28 frames, but second 600 has 30, because minute 10 keeps its
  // labels.
  if (drop && seconds % 60 == 0 && (seconds / 60) % 10 != 0 && n >= 2) return n - 2;
  return n;
}

void SplitClockTime(uint64_t position, int& hours, int& minutes, int& seconds, int& milliseconds,
                    double* secondsInMinute, float sampleRate) {
  const double rate = sampleRate;
  const double t = rate > 0 ? static_cast<double>(position) / rate : 0.0;
  // Rounding to milliseconds before splitting lets the carry reach every field: 59.9996 s shows as
  // 1 minute, 0 seconds. secondsInMinute comes from the unrounded time and stays 59.9996.
  const uint32_t ms = static_cast<uint32_t>(ToCount(Round(1000 * t)));
  hours = static_cast<int>(ms / 3600000);
  minutes = static_cast<int>((ms % 3600000) / 60000);
  seconds = static_cast<int>((ms % 60000) / 1000);
  milliseconds = static_cast<int>(ms % 1000);
  if (secondsInMinute) *secondsInMinute = std::fmod(t, 60.0);
}

void SamplesToTimecodeDisplay(uint64_t position, bool drop, int& hours, int& minutes, int& seconds, int& frames,
                              float sampleRate, float frameRate, int& hundredths) {
  hours = minutes = seconds = frames = hundredths = 0;
  const double fps = frameRate;
  const double rate = sampleRate;
  if (!(fps > 0) || !(rate > 0)) return;
  const double n = std::ceil(fps);
  // The samples spanned by n frames, 48000 at 48000 Hz and 25 fps.
  const double perNominalFrame = rate * n / fps;
  const double h = Round(static_cast<double>(position) / perNominalFrame * n * 100);
  // The position is rounded to hundredths of a frame, then moved 0.0025 frame onward so that
  // rounding to whole samples does not easily drop it below the label. In the case above, position
  // 1920 is frame 1.00, moves to 1925 and still shows frame 1, hundredth 0.
  const uint64_t moved = ToCount(Round((h / 100 + 0.0025) / n * perNominalFrame));
  const Timecode t = SamplesToTimecode(drop, static_cast<double>(moved), rate, fps);
  hours = static_cast<int>(t.hours);
  minutes = static_cast<int>(t.minutes);
  seconds = static_cast<int>(t.seconds);
  const double whole = std::floor(t.frames);
  frames = static_cast<int>(Round(whole));
  hundredths = static_cast<int>(Round((t.frames - whole) * 100));
}

bool ParseClockTime(const String& text, checked_value<unsigned long long>& position, float sampleRate) {
  uint64_t f[3];
  double fractionMs = 0;
  // The first fraction digit is worth 100 ms and each further one a tenth of the last: "1:30.25"
  // is 90250 ms, or sample 4332000 at 48000 Hz.
  double weight = 100;
  const bool ok = ReadFields(text, f, 3, [&](unsigned d, int) {
    fractionMs += d * weight;
    weight /= 10;
  });
  if (!ok) return false;
  const double totalMs = static_cast<double>(f[0] * 3600000 + f[1] * 60000 + f[2] * 1000) + fractionMs;
  const double rate = sampleRate;
  position = ToCount(Round(rate * (totalMs * 0.001)));
  return true;
}

bool ParseTimecode(const String& text, checked_value<unsigned long long>& position, bool drop, float sampleRate,
                   float frameRate) {
  uint64_t f[4];
  double hundredths = 0;
  double weight = 10;
  const bool ok = ReadFields(text, f, 4, [&](unsigned d, int) {
    // Truncating after each digit keeps two places: ".259" goes 20, 25, 25.
    hundredths = std::trunc(hundredths + d * weight);
    weight /= 10;
  });
  if (!ok) return false;
  Timecode t;
  t.hours = static_cast<uint32_t>(f[0]);
  t.minutes = static_cast<uint32_t>(f[1]);
  t.seconds = static_cast<uint32_t>(f[2]);
  t.frames = static_cast<float>(hundredths * 0.01 + static_cast<double>(f[3]));
  t.frames += static_cast<float>(TimecodeLabelOffset(t, drop));
  position = ToCount(Round(TimecodeToSamples(t, drop, sampleRate, frameRate)));
  return true;
}

}  // namespace Util

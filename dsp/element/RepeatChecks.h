#pragma once

#include "TsBase/Util/String.h"

namespace DSP {

// Checking builds (those without NDEBUG: Debug and the sanitizer trees) ask
// an element's hooks again in every block that repeats its last short way or
// its last processing, and compare the answers with those given when the
// block was recorded. An answer that differs, with no state change noted
// since the block began and none under way (StateChangeScope), changed
// unnoted, against what the element declares (IdleAnswersFollowNotedChanges):
// a release build would have repeated the block on a stale answer.
#ifdef NDEBUG
constexpr bool kRepeatsAreChecked = false;
#else
constexpr bool kRepeatsAreChecked = true;
#endif

// Told the element and the hook whose answer differs. The default prints
// both and aborts the program; a test may install its own (the block then
// runs in full). Null restores the default.
using RepeatMismatchHandler = void (*)(const String& element, const char* hook);
void SetRepeatMismatchHandler(RepeatMismatchHandler handler) noexcept;

}  // namespace DSP

/*
 * Moves clip requests from the UI to the disk reader, slot changes on to the engine, and
 * notifications back to the UI, each command calling one method of its target. UI requests work in
 * Execute and notifications in Complete. Engine add and remove use both: the slot changes first,
 * then the reader finishes its half.
 */
#include "Vodove/DiskReader.h"

namespace Vodove {

namespace {
// The cast checks nothing, so the context must be an EngineClipSlots; null stays null and skips
// the slot change.
EngineClipSlots* SlotsOf(const Atomic::Command& command) { return static_cast<EngineClipSlots*>(command.GetContext()); }
}  // namespace

// Engine side (audio thread): the slot changes themselves are the engine's.

bool EngineAddClipCommand::Execute() {
  if (EngineClipSlots* slots = SlotsOf(*this))
    slots->AddClipToSlot(clipId, slot, track, clipChannels, length, start, readRing, realtimeRing);
  // Returned even without slots, so the reader still gets its completion.
  return true;
}

bool EngineAddClipCommand::Complete() {
  if (reader) reader->engineAddClipCompleted(clipId);
  return false;
}

bool EngineMoveClipCommand::Execute() {
  if (EngineClipSlots* slots = SlotsOf(*this)) slots->MoveClipInSlot(clipId, slot, track, start);
  return false;
}

bool EngineUpdateClipCommand::Execute() {
  if (EngineClipSlots* slots = SlotsOf(*this)) slots->UpdateClipInSlot(clipId, slot, clipChannels, start, length);
  return false;
}

bool EngineRemoveClipCommand::Execute() {
  if (EngineClipSlots* slots = SlotsOf(*this)) slots->RemoveClipFromSlot(clipId, slot);
  return true;
}

bool EngineRemoveClipCommand::Complete() {
  if (reader) reader->engineRemoveClipCompleted(clipId);
  return false;
}

// Disk thread: the UI's requests.

bool AddClipCommand::Execute() {
  DiskReader* reader = getReader();
  if (!reader) return false;
  ErrorTrail errors{String()};
  checked_value<unsigned> channels;
  checked_value<unsigned long long> length;
  // Channels, rate and length are left unset, so the clip's format has to come from the source
  // path. The null engine makes addClip tell the engine by a command.
  const bool added = reader->addClip(errors, clipId, track, source, data, nullptr,
                                     checked_value<Util::FolderPath>(), channels, checked_value<float>(), length);
  AddClipAnswerCommand* a = answer;
  // Ownership passes to answerAdd; without this reset the destructor would delete the answer too.
  answer = nullptr;
  reader->answerAdd(a, clipId, added, errors);
  return false;
}

bool MoveClipCommand::Execute() {
  if (DiskReader* reader = getReader()) reader->moveClip(clipId, track, position);
  return false;
}

bool RemoveClipCommand::Execute() {
  if (DiskReader* reader = getReader()) reader->removeClip(clipId);
  return false;
}

bool UpdateClipCommand::Execute() {
  if (DiskReader* reader = getReader()) reader->updateClip(clipId, version, notify != 0);
  return false;
}

// UI thread: completions of what the disk thread handed back.

bool ClipDataRecordedCommand::Complete() {
  if (reader) reader->clipDataRecorded(clipId, first, last);
  return false;
}

bool ClipRecordFailedCommand::Complete() {
  if (reader) reader->clipRecordFailed(clipId, error);
  return false;
}

bool EngineRemoveClipCompletedCommand::Complete() {
  if (reader) reader->clipRemoved(clipId);
  return false;
}

}  // namespace Vodove

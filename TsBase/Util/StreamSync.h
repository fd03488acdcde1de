#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"

namespace StreamSync {

// Where a stream's latest block sits in the shared timeline.
struct Stream {
  uint32_t id = 0;
  // The block's first sample, counted from the timeline's front.
  int64_t offset = 0;
  // The block's positions in the source (inclusive; empty when last < first).
  int64_t first = 1;
  int64_t last = 0;
  bool placed = false;
};

struct StreamState {
  int64_t offset;
  int64_t first;
  int64_t last;
  bool placed;
};

// Lines up blocks of several sources, each carrying its own sample
// positions, on one timeline of position ranges that a consumer reads from
// its front. Not thread-safe.
class StreamSyncManager : private noncopyable {
 public:
  using Range = std::pair<int64_t, int64_t>;

  StreamSyncManager() = default;
  virtual ~StreamSyncManager() = default;

  uint32_t CreateStream();
  bool RemoveStream(uint32_t id);
  Stream* FindStream(uint32_t id);
  static StreamState GetStreamState(const Stream& stream);

  // The block's offset in the timeline; unset for an unknown id.
  checked_value<int64_t> PlaceBlock(uint32_t id, int64_t first, int64_t last);
  // Moves the front of the timeline by count samples (back when negative).
  void Consume(int64_t count);

  int64_t GetBufferedLength() const { return m_iBufferedLength; }
  int64_t GetConsumedTotal() const { return m_iConsumedTotal; }
  const std::vector<Range>& GetRanges() const { return m_vecRanges; }
  int32_t GetStreamCount() const { return static_cast<int32_t>(m_mapStreams.size()); }
  void ReserveRanges(size_t count) { m_vecRanges.reserve(count); }
  // Gaps of up to this many positions after the last range are bridged.
  void SetGapTolerance(int64_t tolerance) { m_iGapTolerance = tolerance; }

 private:
  checked_value<int64_t> Append(Stream& stream, int64_t first, int64_t last);

  int64_t m_iBufferedLength = 0;
  std::vector<Range> m_vecRanges;
  std::map<uint32_t, std::shared_ptr<Stream>> m_mapStreams;
  uint32_t m_uNextId = 0;
  int64_t m_iGapTolerance = 0;
  int64_t m_iConsumedTotal = 0;
};

// The consumer side: one record per stream with a callback, and the pace at
// which each stream may advance through the buffered timeline.
class StreamSyncClient : private noncopyable {
 public:
  using ConsumedCallback = boost::function<void(uint32_t)>;
  using StoredFunction = boost::function<void()>;

  StreamSyncClient();

  uint32_t AddStream(ConsumedCallback consumed, StoredFunction stored = StoredFunction());
  void RemoveStream(uint32_t id);
  // Samples the stream may advance now: real time since its last turn,
  // slowed while little is buffered ahead of readPosition, and jumping to
  // the end when too much is. 0 on a stream's first turn.
  uint64_t GetAdvance(uint32_t id, int64_t readPosition, float sampleRate);
  // Consumes in the manager, then tells every stream; a stream without a
  // callback raises boost::bad_function_call.
  void Consume(uint32_t count);

  const std::shared_ptr<StreamSyncManager>& GetManager() const { return m_pManager; }

  // The millisecond clock of every client; null restores the system clock.
  static void SetClockForTesting(uint32_t (*clock)());

 private:
  struct Record {
    checked_value<uint32_t> lastTurnMs;
    uint32_t id = 0;
    int64_t counter = 0;
    ConsumedCallback consumed;
    StoredFunction stored;
  };

  std::shared_ptr<StreamSyncManager> m_pManager;
  std::map<uint32_t, Record> m_mapRecords;
};

}  // namespace StreamSync

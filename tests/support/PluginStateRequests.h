#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PluginCore/PluginInterface.h"

namespace TestSupport {

// Operation 31 on a state block that the plug-in must refuse: the restore
// (sub-operation 3) and the comparison (sub-operation 4) both answer done
// with the failure flag set, and the comparison does not call the block
// equal. `call` runs operation 31 with a request on the UI slot and answers
// the entry's status.
template <typename Call>
void ExpectStateBlockRefused(const std::vector<uint8_t>& block, Call call) {
  PluginStateRequest restore{};
  restore.subOperation = 3;
  restore.data = uint64_t(uintptr_t(block.data()));
  restore.size = block.size();
  restore.version = 7000;
  EXPECT_EQ(call(&restore), kPluginDone);
  EXPECT_EQ(restore.failed, 1u);
  PluginStateRequest compare = restore;
  compare.subOperation = 4;
  compare.failed = 0;
  compare.answer = 1;
  compare.tolerance = 0.001f;
  EXPECT_EQ(call(&compare), kPluginDone);
  EXPECT_EQ(compare.failed, 1u);
  EXPECT_EQ(compare.answer, 0u);
}

}  // namespace TestSupport

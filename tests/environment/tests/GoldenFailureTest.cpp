// The golden-image helper's failures name the reference and the folder of
// the actual image by full path, though the programs name them relative to
// their own folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/GoldenImage.h"

namespace {

golden::Pixels OnePixel(uint32_t argb) {
  golden::Pixels p;
  p.width = 1;
  p.height = 1;
  p.argb = {argb};
  return p;
}

}  // namespace

TEST(GoldenFailure, TheMessagesNameTheFoldersByTheirFullPath) {
  const std::filesystem::path output = "golden-failure-test";
  const std::filesystem::path reference = "golden-failure-reference/gray.png";
  // A folder left by an earlier run would hide the missing-reference case, since gray.png would
  // already be there.
  std::filesystem::remove_all(output);
  std::filesystem::remove_all(reference.parent_path());
  // Neither absolute() nor lexically_normal() needs the path to exist, so both work on the folders
  // just removed; they resolve against the current folder.
  const std::string fullOutput = std::filesystem::absolute(output).lexically_normal().string();
  const std::string fullReference = std::filesystem::absolute(reference).lexically_normal().string();

  // With no reference on disk the comparison fails, yet it still leaves the actual image in the
  // output folder, gray.png becoming gray.actual.png.
  const ::testing::AssertionResult missing = golden::matchesGolden(reference, output, OnePixel(0xFF808080u), 2);
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("no reference " + fullReference), std::string::npos)
      << missing.message();
  EXPECT_NE(std::string(missing.message()).find("written to " + fullOutput), std::string::npos) << missing.message();
  EXPECT_TRUE(std::filesystem::exists(output / "gray.actual.png"));

  std::filesystem::create_directories(reference.parent_path());
  ASSERT_TRUE(golden::writePng(reference, OnePixel(0xFF808080u)));
  EXPECT_TRUE(golden::matchesGolden(reference, output, OnePixel(0xFF808080u), 2));
  // Black against the stored gray puts each colour channel 0x80 = 128 apart, so this failure comes
  // from the pixels, not from a missing file.
  const ::testing::AssertionResult different = golden::matchesGolden(reference, output, OnePixel(0xFF000000u), 2);
  EXPECT_FALSE(different);
  EXPECT_NE(std::string(different.message()).find("written to " + fullOutput), std::string::npos)
      << different.message();

  // Skipped when the ASSERT above returns early; the removal at the start covers that.
  std::filesystem::remove_all(output);
  std::filesystem::remove_all(reference.parent_path());
}

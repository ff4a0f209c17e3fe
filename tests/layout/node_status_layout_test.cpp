#include "layout/node_status_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace vigilor {
namespace {

TEST(NodeStatusLayoutTest, PlacesBitsAndRecordsByTheHeader) {
  struct Case {
    std::int16_t nodeCount, recordSize, node;
    bool listed;
    std::int32_t bitPosition;
    std::int16_t bitNumber;
    std::int32_t recordPosition;
  };
  const Case cases[] = {
      {10, 128, 1, true, 9, 0, 11},
      {10, 128, 3, true, 9, 2, 267},
      {10, 128, 9, true, 10, 0, 1035},
      {10, 128, 10, true, 10, 1, 1163},
      // One bitmap byte: the active bits sit at position 8, the records start at 9.
      {4, 128, 1, true, 8, 0, 9},
      {4, 128, 4, true, 8, 3, 393},
      {4, 128, 5, false, 8, 4, 521},
      // Three bitmap bytes: node 9 is bit 0 of position 11.
      {20, 64, 9, true, 11, 0, 525},
      {0, 128, 1, false, 7, 0, 7},
      // Far past 16-bit positions.
      {10, 30000, 10, true, 10, 1, 270011},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "N=" << c.nodeCount << " R=" << c.recordSize << " node " << c.node);
    const NodePlacement placement = PlaceNode(c.nodeCount, c.recordSize, c.node);
    EXPECT_EQ(placement.listed, c.listed);
    EXPECT_EQ(placement.bitPosition, c.bitPosition);
    EXPECT_EQ(placement.bitNumber, c.bitNumber);
    EXPECT_EQ(placement.recordPosition, c.recordPosition);
  }
  EXPECT_EQ(BitmapBytes(16), 2);
  EXPECT_EQ(BitmapBytes(17), 3);
}

// The header's words are little-endian and signed; the first word is not used.
TEST(NodeStatusLayoutTest, DecodesTheHeaderWords) {
  const NodeStatusHeader header =
      DecodeNodeStatusHeader(std::string("\xFF\xFF\x0A\x00\x80\x01", 6));
  EXPECT_EQ(header.nodeCount, 10);
  EXPECT_EQ(header.recordSize, 384);
  const NodeStatusHeader negative =
      DecodeNodeStatusHeader(std::string("\x00\x00\xFE\xFF\x00\x80", 6));
  EXPECT_EQ(negative.nodeCount, -2);
  EXPECT_EQ(negative.recordSize, -32768);
}

}  // namespace
}  // namespace vigilor

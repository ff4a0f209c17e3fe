/*
 * Turns the status file's raw header into a node's bit and record positions, and status letters
 * into text. It is arithmetic and lookup only: comparing the positions with the file's real length
 * is left to the caller.
 */
#include "layout/node_status_layout.h"

namespace vigilor {

namespace {

std::int16_t WordAt(std::string_view bytes, int offset) {
  // Each byte passes through unsigned first; a signed char of 0x80 or more would otherwise fill
  // the high byte with ones.
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                   (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

}  // namespace

NodeStatusHeader DecodeNodeStatusHeader(std::string_view header) {
  return {WordAt(header, NodeCountOffset), WordAt(header, RecordSizeOffset)};
}

std::string_view StatusTextOf(std::uint8_t letter) {
  for (const auto& entry : StatusLetters) {
    if (entry.letter == letter) return entry.text;
  }
  return UnknownStatusText;
}

std::int32_t BitmapBytes(std::int16_t nodeCount) {
  return nodeCount / 8 + (nodeCount % 8 > 0 ? 1 : 0);
}

NodePlacement PlaceNode(std::int16_t nodeCount, std::int16_t recordSize, std::int16_t node) {
  const std::int32_t bitmapBytes = BitmapBytes(nodeCount);
  const std::int32_t index = static_cast<std::int32_t>(node) - 1;
  // The first bitmap starts right after the header.
  const std::int32_t firstBitmap = NodeStatusHeaderLength + 1;
  // With 10 nodes, 20-byte records and node 9, B is 2 and the index 8: bit 0 of byte 10, record at
  // 171.
  NodePlacement placement;
  placement.listed = node >= 1 && node <= nodeCount;
  placement.bitPosition = firstBitmap + bitmapBytes + index / 8;
  placement.bitNumber = static_cast<std::int16_t>(index % 8);
  placement.recordPosition =
      firstBitmap + 2 * bitmapBytes + index * static_cast<std::int32_t>(recordSize);
  return placement;
}

}  // namespace vigilor

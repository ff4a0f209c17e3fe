// The layout of the BBS's node-status file: a 6-byte header (a word, node count N, record size
// R; 16-bit little-endian), two node bitmaps of B bytes each (the second marks the active
// nodes, node n at bit (n-1) mod 8 of its byte), then one R-byte record per node whose first
// byte is the status letter. Positions are 1-based and computed in 32 bits.
#pragma once

#include <cstdint>
#include <string_view>

namespace vigilor {

inline constexpr int NodeStatusHeaderLength = 6;

struct NodeStatusHeader {
  std::int16_t nodeCount = 0;
  std::int16_t recordSize = 0;
};

// The node count and record size from the header's bytes (at least 6).
NodeStatusHeader DecodeNodeStatusHeader(std::string_view header);

// Where one node's bit and record lie in the status file. Positions are 1-based, 32-bit.
struct NodePlacement {
  bool listed = false;  // within the header's node count; an unlisted node is never active
  std::int32_t bitPosition = 0;
  std::int16_t bitNumber = 0;
  std::int32_t recordPosition = 0;
};

// B: the bytes of one bitmap for a node count.
std::int32_t BitmapBytes(std::int16_t nodeCount);
// Places node n (1 and up) by the header's own layout.
NodePlacement PlaceNode(std::int16_t nodeCount, std::int16_t recordSize, std::int16_t node);

}  // namespace vigilor

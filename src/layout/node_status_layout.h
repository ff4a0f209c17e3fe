// The layout of the BBS's node-status file, which the running nodes write and Vigilor only
// reads. Positions are 1-based (the first byte is position 1) and computed in 32 bits; numbers
// are 16-bit little-endian. B is the bitmap size in bytes for the header's node count N.
//
//   1-2                 a header word Vigilor does not use   (first header word)
//   3-4                 the node count N, signed             (node count N)
//   5-6                 the record size R, signed            (record size R)
//   7 to 6+B            a node bitmap Vigilor skips          (first node bitmap)
//   7+B to 6+2B         node n's bit is set while it is up   (node-active bitmap)
//   7+2B+(n-1)R         R bytes for node n, its first byte   (record of node n, status letter)
//                       the letter of what the node is doing
//
// In the active bitmap node n is bit (n-1) mod 8 of byte (n-1) div 8, bit 0 the least
// significant.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vigilor {

inline constexpr int NodeStatusHeaderLength = 6;
// Offsets (from 0) of the header's two numbers.
inline constexpr int NodeCountOffset = 2;
inline constexpr int RecordSizeOffset = 4;

struct NodeStatusHeader {
  std::int16_t nodeCount = 0;   // N
  std::int16_t recordSize = 0;  // R
};

// The node count and record size from the header's bytes (at least 6).
NodeStatusHeader DecodeNodeStatusHeader(std::string_view header);

// Where one node's bit and record lie in the status file. Positions are 1-based, 32-bit.
struct NodePlacement {
  bool listed = false;  // within the header's node count; an unlisted node is never active
  std::int32_t bitPosition = 0;
  std::int16_t bitNumber = 0;
  std::int32_t recordPosition = 0;  // its first byte is the status letter
};

// What a node is doing, by the first byte of its record (status letter), compared byte for
// byte: a lower-case letter is unknown.
struct StatusLetter {
  std::uint8_t letter;
  std::string_view text;
};
inline constexpr auto StatusLetters = std::to_array<StatusLetter>({
    {0, "Node is not up"},
    {' ', "Node is up, No Caller"},
    {'A', "Available for Chat"},
    {'B', "Remote Drop to DOS"},
    {'C', "Chatting with sysop"},
    {'D', "Out to DOS - in a door"},
    {'E', "Entering a Message"},
    {'F', "Viewing a File"},
    {'G', "Group Chat"},
    {'L', "Logoff Pending"},
    {'M', "Received broadcast mesage"},
    {'N', "Running Event"},
    {'O', "Logging Into System"},
    {'P', "Paging the Sysop"},
    {'R', "Recycle BBS"},
    {'S', "Answering a script questionaire"},
    {'T', "Transfering a File"},
    {'U', "Unavailable for Chat"},
    {'W', "Drop to DOS / caller to logoff"},
    {'X', "Drop to DOS (now)"},
});
// The letter of a node running an event.
inline constexpr std::uint8_t EventLetter = 'N';
inline constexpr std::string_view UnknownStatusText = "Unknown????";

// The status text of a letter, "Unknown????" for any letter not in the table.
std::string_view StatusTextOf(std::uint8_t letter);

// B: the bytes of one bitmap for a node count.
std::int32_t BitmapBytes(std::int16_t nodeCount);
// Places node n (1 and up) by the header's own layout.
NodePlacement PlaceNode(std::int16_t nodeCount, std::int16_t recordSize, std::int16_t node);

}  // namespace vigilor

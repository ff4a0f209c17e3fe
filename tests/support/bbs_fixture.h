// A BBS tree for the wait tests, inside a package tree: one directory per configured node, each
// with a PCBOARD.DAT whose line 41 names the shared node-status file, and that status file,
// whose bytes the tests set in place while a wait runs. Positions are worked out here from the
// file's settings on their own, not with the program's placement code, so that a fault there shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/package_fixture.h"

namespace vigilor::testing {

// PCBOARD.DAT: lines ending in CR LF, line 41 as given, the others neutral settings.
inline std::string BbsConfigText(const std::string& line41, int lines = 100) {
  std::string text;
  for (int line = 1; line <= lines; ++line) {
    text += line == 41 ? line41 : "setting " + std::to_string(line);
    text += "\r\n";
  }
  return text;
}

// The node-status file: header (1, N, R), two bitmaps of ceil(N / 8) bytes, N records of R.
class NodeStatusFile {
 public:
  NodeStatusFile(std::string path, std::int16_t nodeCount, std::int16_t recordSize)
      : path_(std::move(path)), nodeCount_(nodeCount), recordSize_(recordSize) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    const int bitmapBytes = nodeCount > 0 ? (nodeCount + 7) / 8 : 0;
    std::string image(
        static_cast<std::size_t>(6 + 2 * bitmapBytes + std::max(0, nodeCount * recordSize)), '\0');
    const std::int16_t header[3] = {1, nodeCount, recordSize};
    for (std::size_t word = 0; word < 3; ++word) {
      image[2 * word] = static_cast<char>(header[word] & 0xFF);
      image[2 * word + 1] = static_cast<char>((header[word] >> 8) & 0xFF);
    }
    WriteAt(1, image);
  }

  const std::string& Path() const { return path_; }
  int BitmapBytes() const { return nodeCount_ > 0 ? (nodeCount_ + 7) / 8 : 0; }
  // 1-based positions of node n's bitmap byte and record.
  std::int32_t BitPosition(int node) const { return 7 + BitmapBytes() + (node - 1) / 8; }
  std::int32_t RecordPosition(int node) const {
    return 7 + 2 * BitmapBytes() + (node - 1) * recordSize_;
  }

  // The node's bit in the node-active bitmap and its status letter, written in place.
  void SetNode(int node, bool active, char letter) {
    SetActive(node, active);
    WriteAt(RecordPosition(node), std::string(1, letter));
  }
  void SetActive(int node, bool active) {
    const auto mask = static_cast<std::uint8_t>(1u << ((node - 1) % 8));
    auto bits = static_cast<std::uint8_t>(ReadAt(BitPosition(node)));
    bits =
        active ? static_cast<std::uint8_t>(bits | mask) : static_cast<std::uint8_t>(bits & ~mask);
    WriteAt(BitPosition(node), std::string(1, static_cast<char>(bits)));
  }
  // As a BBS replaces the file: a new file, written beside it, is renamed over this one, whose
  // name and layout it takes; a reader with the old file open keeps the old bytes.
  void ReplaceWith(const NodeStatusFile& fresh) {
    std::filesystem::rename(fresh.path_, path_);
    nodeCount_ = fresh.nodeCount_;
    recordSize_ = fresh.recordSize_;
  }
  void Remove() const { std::filesystem::remove(path_); }
  // Cut in place to its first bytes.
  void Truncate(std::uintmax_t bytes) const { std::filesystem::resize_file(path_, bytes); }
  // In place: the file is never truncated, so a running wait sees only the bytes change.
  void WriteAt(std::int32_t position, const std::string& bytes) const {
    if (!std::filesystem::exists(path_)) std::ofstream(path_, std::ios::binary);
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(position - 1);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    if (!file) throw std::runtime_error("cannot write " + path_);
  }
  char ReadAt(std::int32_t position) const {
    char byte = 0;
    std::ifstream file(path_, std::ios::binary);
    file.seekg(position - 1);
    if (!file.get(byte)) throw std::runtime_error("cannot read " + path_);
    return byte;
  }

 private:
  std::string path_;
  std::int16_t nodeCount_;
  std::int16_t recordSize_;
};

struct BbsSettings {
  int configuredNodes = 10;     // records in Tolvane.cfg
  std::int16_t nodeCount = 10;  // N in the status file's header
  std::int16_t recordSize = 128;
};

// A configured package whose nodes 1..configuredNodes live in <root>/pcb/node<n>, all sharing
// <root>/pcb/usernet.xxx. Every node starts down ("Node is not up").
class BbsFixture {
 public:
  explicit BbsFixture(const BbsSettings& settings = {})
      : status_(package_.Dir() + "/pcb/usernet.xxx", settings.nodeCount, settings.recordSize) {
    std::vector<std::string> nodeDirs;
    for (int node = 1; node <= settings.configuredNodes; ++node) {
      nodeDirs.push_back(NodeDir(node));
      package_.WriteFile("pcb/node" + std::to_string(node) + "/pcboard.dat",
                         BbsConfigText(status_.Path()));
    }
    package_.WriteConfiguredPackage({}, nodeDirs);
  }

  const PackageFixture& Package() const { return package_; }
  NodeStatusFile& Status() { return status_; }
  std::string NodeDir(int node) const {
    return package_.Dir() + "/pcb/node" + std::to_string(node);
  }
  // The environment under which the program finds this package.
  std::vector<std::string> Environment() const { return {"TOLVANE=" + package_.Dir()}; }

 private:
  PackageFixture package_;
  NodeStatusFile status_;
};

}  // namespace vigilor::testing

// A stand-in for running BBS nodes: creates a node-status file and changes a node's active bit
// and status letter in place, one step after another, so that a running Vigilor that has the
// file open sees each change. It can also replace the file (a new one renamed over it), remove
// it or cut it short. It writes only the file it is given and, for a replacement, the new file
// beside it that takes its name.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "layout/node_status_layout.h"

namespace {

using vigilor::NodeStatusHeaderLength;

// Parses the command line into a list of steps, then runs them in order against one node-status
// file. Parsing ends before the file object is made, so bad arguments touch nothing. That object
// holds one stream, reused from step to step, and the name it writes to: FILE itself, or a
// replacement still waiting to be renamed. Node changes go to whichever of the two is current.
// Errors reach main as exceptions, and what earlier steps wrote stays written.
constexpr const char* HelpText =
    "Usage: node_simulator FILE STEP...\n"
    "\n"
    "Plays the BBS nodes for Vigilor: creates a node-status file, or sets a node's\n"
    "active bit and status letter in place, so that a Vigilor that is waiting on the\n"
    "file sees the change at its next step. It writes only FILE, and for replace a\n"
    "new file FILE.new that it renames to FILE.\n"
    "\n"
    "Steps, run in the order given:\n"
    "  create NODES [RECORD_SIZE]  write a fresh file for NODES nodes (1-999), records of\n"
    "                              RECORD_SIZE bytes (1-32767, default 128); every node down\n"
    "  up NODE [LETTER]            set NODE's active bit and its status letter\n"
    "                              (default: blank, \"Node is up, No Caller\")\n"
    "  down NODE [LETTER]          clear NODE's active bit and set its status letter\n"
    "                              (default: nul, \"Node is not up\")\n"
    "  replace NODES [RECORD_SIZE] write a fresh file as create does, but as FILE.new,\n"
    "                              and rename it over FILE at the next after step (or at\n"
    "                              the end): the up and down steps before then are made\n"
    "                              in the new file, and the old one is left as it was\n"
    "  remove                      remove FILE\n"
    "  truncate BYTES              cut FILE (in place) to its first BYTES bytes\n"
    "  after SECONDS               wait SECONDS (fractions allowed) before the next step\n"
    "\n"
    "LETTER is one character (N: running an event, D: out to DOS in a door, ...),\n"
    "or the word blank or nul.\n"
    "\n"
    "Examples:\n"
    "  node_simulator USERNET.XXX create 10 up 1          node 1 up, the others down\n"
    "  node_simulator USERNET.XXX after 5 down 1          node 1 goes down in 5 seconds\n"
    "  node_simulator USERNET.XXX down 3 after 3 up 3     node 3 recycles\n"
    "  node_simulator USERNET.XXX up 2 N                  node 2 runs an event\n"
    "  node_simulator USERNET.XXX replace 20 64 up 1      a new file, node 1 up in it\n"
    "  node_simulator USERNET.XXX after 2 truncate 3      the file is cut short in 2 seconds\n"
    "\n"
    "Exit codes: 0 done, 1 the file could not be read or written, 2 bad arguments.\n";

// Ends the program with exit code 2 and a pointer to the help; thrown while the arguments are
// read, before any step runs.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Ends the program with exit code 1 in the middle of the steps. A replacement not yet renamed then
// stays behind under its own name.
class FileError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class StepKind { Create, Replace, Remove, Truncate, Up, Down, After };

// The kind decides which of the other fields count; those a step does not use keep their defaults.
struct Step {
  StepKind kind;
  long number = 0;  // nodes, node, bytes or (for remove and after) unused
  long recordSize = 128;
  std::uint8_t letter = 0;
  double seconds = 0;
};

long WholeNumber(const std::string& text, long lowest, long highest, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test, since strtol then stops at the terminator as it does after a
  // good number. "12x" stops at the x, and a value too large for long sets errno.
  if (text.empty() || *end != '\0' || errno != 0 || value < lowest || value > highest) {
    throw UsageError(std::string(what) + " must be a whole number from " + std::to_string(lowest) +
                     " to " + std::to_string(highest) + ", not \"" + text + "\"");
  }
  return value;
}

double Seconds(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // Written as a negated range so that "nan", which strtod accepts, is refused as well: each
  // comparison with it is false.
  if (text.empty() || *end != '\0' || errno != 0 || !(value >= 0 && value <= 86400)) {
    throw UsageError("SECONDS must be a number from 0 to 86400, not \"" + text + "\"");
  }
  return value;
}

bool IsLetter(const std::string& word) {
  return word.size() == 1 || word == "blank" || word == "nul";
}

// Expects a word that IsLetter accepted; any other would be cut to its first character.
std::uint8_t Letter(const std::string& word) {
  if (word == "blank") return ' ';
  if (word == "nul") return 0;
  return static_cast<std::uint8_t>(word[0]);
}

bool IsStepWord(const std::string& word) {
  return word == "create" || word == "replace" || word == "remove" || word == "truncate" ||
         word == "up" || word == "down" || word == "after";
}

// All steps are checked before the first one runs, so a typo never leaves a half-done script.
std::vector<Step> ParseSteps(const std::vector<std::string>& words) {
  std::vector<Step> steps;
  std::size_t at = 0;
  // Takes the argument a step cannot do without and moves past it; at the end of the words the
  // message names what is missing.
  const auto next = [&](const char* what) -> const std::string& {
    if (at >= words.size()) throw UsageError(std::string("missing ") + what);
    return words[at++];
  };
  while (at < words.size()) {
    const std::string& word = words[at++];
    Step step{};
    if (word == "create" || word == "replace") {
      step.kind = word == "create" ? StepKind::Create : StepKind::Replace;
      step.number = WholeNumber(next("NODES"), 1, 999, "NODES");
      step.recordSize = 128;
      // The next word is a record size unless it names a step: "create 10 up 1" keeps 128, "create
      // 10 64 up 1" takes 64. Thus "create 10 x" is reported as a bad RECORD_SIZE, not as an
      // unknown step.
      if (at < words.size() && !IsStepWord(words[at])) {
        step.recordSize = WholeNumber(words[at++], 1, 32767, "RECORD_SIZE");
      }
    } else if (word == "up" || word == "down") {
      step.kind = word == "up" ? StepKind::Up : StepKind::Down;
      step.number = WholeNumber(next("NODE"), 1, 999, "NODE");
      step.letter = word == "up" ? ' ' : 0;
      // A word that is neither a step nor a letter is left for the next turn of the loop, so "up 2
      // NN" fails with NN as an unknown step.
      if (at < words.size() && !IsStepWord(words[at]) && IsLetter(words[at])) {
        step.letter = Letter(words[at++]);
      }
    } else if (word == "remove") {
      step.kind = StepKind::Remove;
    } else if (word == "truncate") {
      step.kind = StepKind::Truncate;
      // The upper limit is the largest value of a 32-bit long, which is what long is on Windows.
      step.number = WholeNumber(next("BYTES"), 0, 2147483647, "BYTES");
    } else if (word == "after") {
      step.kind = StepKind::After;
      step.seconds = Seconds(next("SECONDS"));
    } else {
      throw UsageError("unknown step \"" + word + "\"");
    }
    steps.push_back(step);
  }
  if (steps.empty()) throw UsageError("no steps given");
  return steps;
}

// Read and written through the C++ library, which opens files with no sharing restriction on
// every host, as a BBS node does; each change is flushed at once.
class StatusFile {
 public:
  explicit StatusFile(const std::string& path) : path_(path), writing_(path) {}
  StatusFile(const StatusFile&) = delete;
  StatusFile& operator=(const StatusFile&) = delete;

  void Create(long nodes, long recordSize) {
    // The header is followed by room for two bitmaps and then the records. Since the image starts
    // as zeros, each node's bit is clear and its letter nul. The largest record area, 999 * 32767
    // = 32734233 bytes, still fits a 32-bit long.
    const auto bitmapBytes = vigilor::BitmapBytes(static_cast<std::int16_t>(nodes));
    std::string image(
        static_cast<std::size_t>(NodeStatusHeaderLength + 2 * bitmapBytes + nodes * recordSize),
        '\0');
    PutWord(image, 0, 1);
    PutWord(image, 2, nodes);
    PutWord(image, 4, recordSize);
    // Truncating also creates a file that does not exist yet. The stream is opened for reading
    // too, because SetNode goes on to read the header through it.
    Reopen(std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    WriteAt(0, image);
  }

  // A fresh file under the new name; it takes FILE's name at Commit.
  void Replace(long nodes, long recordSize) {
    // A replacement still pending takes its name first; otherwise a second replace would overwrite
    // it before it was ever FILE.
    Commit();
    writing_ = path_ + ".new";
    Create(nodes, recordSize);
  }
  // Renames a replacement over FILE. Closed first: Windows renames no file that is open.
  void Commit() {
    // Nothing is pending, so callers may commit at any time, and an open stream stays open.
    if (writing_ == path_) return;
    Close();
    std::error_code error;
    std::filesystem::rename(writing_, path_, error);
    if (error) Fail("cannot rename over", error);
    // Reached after a successful rename. The stream is closed by now, and the next SetNode opens
    // the file again under FILE's name.
    writing_ = path_;
  }
  void Remove() {
    Commit();
    Close();
    std::error_code error;
    // The library returns false without an error when there was nothing to remove; that case is
    // made an error here, so removing a missing file fails the run.
    if (!std::filesystem::remove(path_, error) && !error) {
      error = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (error) Fail("cannot remove", error);
  }
  void Truncate(long bytes) {
    // With a replacement pending, it is the new file that becomes FILE and is then cut.
    Commit();
    Close();
    std::error_code error;
    std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(bytes), error);
    if (error) Fail("cannot truncate", error);
  }

  // Sets the node's bit and letter with one write each, in place.
  void SetNode(long node, bool active, std::uint8_t letter) {
    // Opened without truncation, which demands an existing file: up or down on a missing one fails
    // instead of creating it.
    if (!file_.is_open()) Reopen(std::ios::in | std::ios::out | std::ios::binary);
    // Read anew for each change, so the positions follow the layout the file has now.
    const std::string header = ReadAt(0, NodeStatusHeaderLength);
    const auto layout = vigilor::DecodeNodeStatusHeader(header);
    if (node > layout.nodeCount) {
      throw FileError("node " + std::to_string(node) + " is not in " + path_ + ", which holds " +
                      std::to_string(layout.nodeCount) + " nodes");
    }
    // The positions count from 1 and the stream offsets from 0, hence the - 1 at each use below.
    const auto placement =
        vigilor::PlaceNode(layout.nodeCount, layout.recordSize, static_cast<std::int16_t>(node));
    // The byte is read first because it holds other nodes' bits as well. With bit number 2 the
    // mask is 0x04: up turns 0x03 into 0x07, and down turns 0x07 back into 0x03.
    auto bits = static_cast<std::uint8_t>(ReadAt(placement.bitPosition - 1, 1)[0]);
    const auto mask = static_cast<std::uint8_t>(1u << placement.bitNumber);
    bits =
        active ? static_cast<std::uint8_t>(bits | mask) : static_cast<std::uint8_t>(bits & ~mask);
    // The bit is flushed before the letter is written, so a reader that looks in between can see
    // the new bit with the old letter.
    WriteAt(placement.bitPosition - 1, std::string(1, static_cast<char>(bits)));
    WriteAt(placement.recordPosition - 1, std::string(1, static_cast<char>(letter)));
  }

 private:
  // Stores the low 16 bits with the low byte first, whatever the host's byte order: 999 is 0x03E7
  // and becomes E7 03.
  static void PutWord(std::string& image, int offset, long value) {
    image[offset] = static_cast<char>(value & 0xFF);
    image[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
  }

  void Close() {
    if (file_.is_open()) file_.close();
  }

  void Reopen(std::ios::openmode mode) {
    Close();
    // Cleared so that the message cannot give the reason of some earlier failure.
    errno = 0;
    file_.open(writing_, mode);
    if (!file_.is_open()) Fail("cannot open");
  }

  std::string ReadAt(std::streamoff offset, std::size_t length) {
    std::string bytes(length, '\0');
    // A read that met the end of the file leaves its flags set, and the stream would refuse
    // further work until they are cleared. The seek after it is also what lets one stream change
    // from writing to reading.
    file_.clear();
    file_.seekg(offset);
    file_.read(bytes.data(), static_cast<std::streamsize>(length));
    if (file_.bad()) Fail("cannot read");
    // Running into the end of the file sets no bad bit, so a file cut short is recognised by the
    // count of bytes read.
    if (static_cast<std::size_t>(file_.gcount()) < length) {
      throw FileError(path_ + " is too short to be a node-status file");
    }
    return bytes;
  }

  void WriteAt(std::streamoff offset, const std::string& bytes) {
    file_.clear();
    file_.seekp(offset);
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Pushes the bytes out of the stream's buffer now, so that other programs see the change
    // during a following wait, and a failed write shows in the test below.
    file_.flush();
    if (!file_) Fail("cannot write");
  }

  [[noreturn]] void Fail(const char* what) {
    const std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
    throw FileError(std::string(what) + " " + writing_ + reason);
  }
  [[noreturn]] void Fail(const char* what, const std::error_code& error) {
    throw FileError(std::string(what) + " " + writing_ + ": " + error.message());
  }

  std::string path_;
  std::string writing_;  // path_, or the replacement that is not yet renamed over it
  std::fstream file_;
};

void RunSteps(StatusFile& file, const std::vector<Step>& steps) {
  for (const auto& step : steps) {
    switch (step.kind) {
      case StepKind::Create:
        file.Create(step.number, step.recordSize);
        break;
      case StepKind::Replace:
        file.Replace(step.number, step.recordSize);
        break;
      case StepKind::Remove:
        file.Remove();
        break;
      case StepKind::Truncate:
        file.Truncate(step.number);
        break;
      case StepKind::Up:
      case StepKind::Down:
        file.SetNode(step.number, step.kind == StepKind::Up, step.letter);
        break;
      case StepKind::After:
        // The replacement takes its name before the wait. In "replace 20 up 1 after 3 down 1" the
        // up is made in the new file before it becomes FILE, and the down in FILE itself three
        // seconds later.
        file.Commit();
        std::this_thread::sleep_for(std::chrono::duration<double>(step.seconds));
        break;
    }
  }
  // Covers a replace with no wait, remove or truncate after it, whose file would otherwise keep
  // its temporary name.
  file.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
    std::fputs(HelpText, stdout);
    return 0;
  }
  try {
    if (words.empty()) throw UsageError("no file given");
    // The first word is the file, the rest are steps. Making the StatusFile below opens nothing;
    // the first step that needs the file does.
    const std::vector<Step> steps = ParseSteps({words.begin() + 1, words.end()});
    StatusFile file(words[0]);
    RunSteps(file, steps);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "node_simulator: %s\nTry 'node_simulator --help'.\n", error.what());
    return 2;
  } catch (const FileError& error) {
    std::fprintf(stderr, "node_simulator: %s\n", error.what());
    return 1;
  }
  return 0;
}

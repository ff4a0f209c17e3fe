/*
 * Runs file work on non-local file systems in a forked child process, so that a call that hangs
 * there costs the program a bounded wait. Each Served function packs a request into a Message; Ask
 * sends it over a socket pair as a length-prefixed frame, and the child's loop decodes it, calls
 * the host's file functions and answers with a result or a cause. When no answer comes in time, or
 * a key ends the wait, the child is killed, its file system is remembered as silent, and the
 * handles it issued are refused by their generation. Messages carry no type tags, so both sides
 * must put and take values in the same order. The running service and the silent list are unlocked
 * globals, so calls must come one at a time.
 */
#include "host/posix/file_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "host/host_paths.h"
#include "host/posix/posix_files.h"
#include "host/posix/system_calls.h"
#include "host/posix/terminal_modes.h"

namespace vigilor::posix {

namespace {

// The order matters: Serve sends every kind below Named to ServeOnFile and the rest to
// ServeOnPath, so a new kind must be placed on the side that handles it.
enum class Request : std::int64_t {
  Open,
  Read,
  Write,
  Seek,
  Size,
  Renew,
  Close,
  Named,
  CanRead,
  ShareTest,
  Holders,
  List,
  EntryExists,
  DirectoryExists,
  Resolve,
  Mount,
};

// A request or an answer: numbers and texts one after the other, read back in the same order.
class Message {
  static constexpr std::size_t NumberBytes = 8;

 public:
  Message() = default;
  explicit Message(std::string bytes) : bytes_(std::move(bytes)) {}
  // Writes the lowest byte first, always eight bytes: 258 becomes 2, 1 and six zeros, and -1
  // becomes eight 0xFF bytes. Going through the unsigned type keeps the bits of a negative number
  // for Number to restore.
  Message& Put(std::int64_t number) {
    const auto bits = static_cast<std::uint64_t>(number);
    for (std::size_t byte = 0; byte < NumberBytes; ++byte) {
      bytes_ += static_cast<char>((bits >> (8 * byte)) & 0xFF);
    }
    return *this;
  }
  // The length goes first, so a text may hold any bytes, NUL included; "ab" takes ten bytes in
  // all.
  Message& Put(std::string_view text) {
    Put(static_cast<std::int64_t>(text.size()));
    bytes_.append(text);
    return *this;
  }
  // Reading past the end is no error: missing bytes count as zero, so an exhausted message yields
  // 0.
  std::int64_t Number() {
    std::uint64_t bits = 0;
    for (std::size_t byte = 0; byte < NumberBytes && at_ < bytes_.size(); ++byte, ++at_) {
      bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_])) << (8 * byte);
    }
    return static_cast<std::int64_t>(bits);
  }
  // A negative length counts as zero, and a text cut short gives what is there. The position still
  // moves by the full length, so whatever is read after a cut text comes out as zeros and empty
  // texts.
  std::string Text() {
    const auto length = static_cast<std::size_t>(std::max<std::int64_t>(Number(), 0));
    std::string text = at_ < bytes_.size() ? bytes_.substr(at_, length) : std::string();
    at_ += length;
    return text;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// The answer's first number.
constexpr std::int64_t Answered = 0;
// A cause written by PutCause follows this number; Ask turns it back into a HostFailure on the
// program's side.
constexpr std::int64_t Failed = 1;

// TakeCause reads these fields in this same order, so a field added here must be added there at
// the same place. Each list is preceded by its count.
void PutCause(Message& message, const HostCause& cause) {
  message.Put(static_cast<std::int64_t>(cause.call))
      .Put(cause.path)
      .Put(cause.error)
      .Put(static_cast<std::int64_t>(cause.finding))
      .Put(cause.detail)
      .Put(static_cast<std::int64_t>(cause.holders.size()));
  for (const FileHolder& holder : cause.holders) {
    message.Put(static_cast<std::int64_t>(holder.kind))
        .Put(holder.pid)
        .Put(holder.command)
        .Put(holder.denyRead ? 1 : 0)
        .Put(static_cast<std::int64_t>(holder.count))
        .Put(holder.machine)
        .Put(static_cast<std::int64_t>(holder.marks.size()));
    for (const std::string& mark : holder.marks) message.Put(mark);
  }
}

// Each field is read in a statement of its own, because the order of the reads is what gives each
// value its meaning. A count of zero or less leaves its list empty.
HostCause TakeCause(Message& message) {
  HostCause cause;
  cause.call = static_cast<HostCall>(message.Number());
  cause.path = message.Text();
  cause.error = static_cast<long>(message.Number());
  cause.finding = static_cast<HostFinding>(message.Number());
  cause.detail = message.Text();
  for (std::int64_t count = message.Number(); count > 0; --count) {
    FileHolder holder;
    holder.kind = static_cast<HoldKind>(message.Number());
    holder.pid = static_cast<long>(message.Number());
    holder.command = message.Text();
    holder.denyRead = message.Number() != 0;
    holder.count = static_cast<std::size_t>(message.Number());
    holder.machine = message.Text();
    for (std::int64_t marks = message.Number(); marks > 0; --marks) {
      holder.marks.push_back(message.Text());
    }
    cause.holders.push_back(std::move(holder));
  }
  return cause;
}

// A leading 1 or 0 tells whether a file follows; with 0 nothing more is written, and TakeNamed
// stops there too. The unsigned identity numbers pass through the signed type with their bits
// unchanged.
void PutNamed(Message& message, const std::optional<NamedFile>& named) {
  message.Put(named ? 1 : 0);
  if (named) {
    message.Put(static_cast<std::int64_t>(named->identity.device))
        .Put(static_cast<std::int64_t>(named->identity.file))
        .Put(named->size);
  }
}

std::optional<NamedFile> TakeNamed(Message& message) {
  if (message.Number() == 0) return std::nullopt;
  NamedFile named;
  named.identity.device = static_cast<std::uint64_t>(message.Number());
  named.identity.file = static_cast<std::uint64_t>(message.Number());
  named.size = message.Number();
  return named;
}

// A frame on the socket: its length, then its bytes.
using FrameLength = std::uint32_t;

// Used at the service's end, where the socket blocks. A send may take part of the bytes, so the
// loop goes on from where it stopped. MSG_NOSIGNAL makes a closed peer an error return instead of
// a SIGPIPE that would end the process.
bool SendAll(int socket, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t sent =
        RetryAfterSignal([&] { return ::send(socket, bytes, length, MSG_NOSIGNAL); });
    if (sent <= 0) return false;
    bytes += sent;
    length -= static_cast<std::size_t>(sent);
  }
  return true;
}

// A recv of 0 means the other end was closed, which is reported like an error, even when part of
// the bytes had already come.
bool ReceiveAll(int socket, char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t got = RetryAfterSignal([&] { return ::recv(socket, bytes, length, 0); });
    if (got <= 0) return false;
    bytes += got;
    length -= static_cast<std::size_t>(got);
  }
  return true;
}

// The length goes in the machine's own byte order, which suffices because both ends are the same
// program on the same machine.
bool SendFrame(int socket, const std::string& bytes) {
  const auto length = static_cast<FrameLength>(bytes.size());
  return SendAll(socket, reinterpret_cast<const char*>(&length), sizeof length) &&
         SendAll(socket, bytes.data(), bytes.size());
}

bool ReceiveFrame(int socket, std::string& bytes) {
  FrameLength length = 0;
  if (!ReceiveAll(socket, reinterpret_cast<char*>(&length), sizeof length)) return false;
  bytes.resize(length);
  return ReceiveAll(socket, bytes.data(), length);
}

// ---- The service's side: each request made on the spot, with the host's own calls.

bool inService = false;

// Handles count up from 1 and are not reused within one service, but a new service starts at 1
// again; that is why ServedHandle pairs the number with a generation.
struct ServedFiles {
  std::map<std::int64_t, HostFile> open;
  std::int64_t next = 1;
  // An unknown handle is raised as NotOpen, which RunService turns into a Failed answer under the
  // call given. The reference holds until the entry is erased.
  HostFile& Of(std::int64_t handle, HostCall call) {
    const auto found = open.find(handle);
    if (found == open.end()) throw HostFailure({call, {}, 0, HostFinding::NotOpen, {}});
    return found->second;
  }
};

// Opens a file for the program and keeps it, under the handle answered.
void ServeOpen(Message& request, ServedFiles& files, Message& answer) {
  const std::string path = request.Text();
  const auto mode = static_cast<HostOpenMode>(request.Number());
  const auto share = static_cast<ShareRequest>(request.Number());
  const auto access = static_cast<DosAccess>(request.Number());
  HostFile file(path, mode, share, access);
  // The identity is taken before the file moves into the map. If opening or this call throws, no
  // handle has been used up and no entry is left behind.
  const FileIdentity identity = file.Identity();
  const std::int64_t handle = files.next++;
  files.open.emplace(handle, std::move(file));
  answer.Put(Answered).Put(handle);
  answer.Put(static_cast<std::int64_t>(identity.device))
      .Put(static_cast<std::int64_t>(identity.file));
}

// Makes one request on a file the service holds; false when it needs no answer.
bool ServeOnFile(Request kind, Message& request, ServedFiles& files, Message& answer) {
  switch (kind) {
    case Request::Open:
      ServeOpen(request, files, answer);
      return true;
    case Request::Read: {
      HostFile& file = files.Of(request.Number(), HostCall::Read);
      const std::int64_t offset = request.Number();
      const auto length = static_cast<std::size_t>(request.Number());
      std::string data;
      file.ReadAt(offset, length, data);
      answer.Put(Answered).Put(data);
      return true;
    }
    case Request::Write:
      // The object expression is evaluated before the argument, so the handle is taken off the
      // message before the text, in the order ServedWrite put them.
      files.Of(request.Number(), HostCall::Write).Write(request.Text());
      answer.Put(Answered);
      return true;
    case Request::Seek: {
      HostFile& file = files.Of(request.Number(), HostCall::Seek);
      const std::int64_t offset = request.Number();
      // A negative offset moves nothing and asks for the current position; ServedSeek sends -1 for
      // that.
      if (offset >= 0) file.SeekTo(offset);
      answer.Put(Answered).Put(offset >= 0 ? offset : file.Offset());
      return true;
    }
    case Request::Size:
      answer.Put(Answered).Put(files.Of(request.Number(), HostCall::Stat).Size());
      return true;
    case Request::Renew:
      // Putting Answered before a call that may throw does no harm: on an exception RunService
      // discards the partly built answer and starts another.
      answer.Put(Answered);
      PutNamed(answer, files.Of(request.Number(), HostCall::Stat).NamedNow());
      return true;
    case Request::Close: {
      const std::int64_t handle = request.Number();
      const bool answered = request.Number() != 0;
      const auto found = files.open.find(handle);
      // A handle that is not in the map is passed over and still answered as a success.
      if (found != files.open.end()) {
        // The file leaves the map before it is closed, so the handle is gone even if Close throws.
        HostFile file = std::move(found->second);
        files.open.erase(found);
        file.Close();
      }
      answer.Put(Answered);
      return answered;
    }
    default:
      break;
  }
  answer.Put(Failed);
  PutCause(answer, HostCause{HostCall::Open, {}, EINVAL, HostFinding::None, {}});
  return true;
}

// Makes one request on a path.
void ServeOnPath(Request kind, Message& request, Message& answer) {
  switch (kind) {
    case Request::Named:
      answer.Put(Answered);
      PutNamed(answer, HostNamedFile(request.Text()));
      return;
    case Request::CanRead:
      answer.Put(Answered).Put(HostCanOpenForReading(request.Text()) ? 1 : 0);
      return;
    case Request::ShareTest:
      answer.Put(Answered).Put(HostShareInstalled(request.Text()) ? 1 : 0);
      return;
    case Request::Holders: {
      // The holders travel inside an otherwise unfilled cause, so that PutCause and TakeCause
      // serve for this list as well.
      HostCause holders;
      holders.holders = HostFileHolders(request.Text());
      answer.Put(Answered);
      PutCause(answer, holders);
      return;
    }
    case Request::List: {
      // The names are gathered first because their count has to precede them in the answer. A
      // failure comes after them, so names found before a listing broke off still reach the
      // caller.
      std::vector<std::string> names;
      const std::optional<HostCause> failure = ListHostDirectory(
          request.Text(), [&](std::string_view name) { names.emplace_back(name); });
      answer.Put(Answered).Put(static_cast<std::int64_t>(names.size()));
      for (const std::string& name : names) answer.Put(name);
      answer.Put(failure ? 1 : 0);
      if (failure) PutCause(answer, *failure);
      return;
    }
    case Request::EntryExists:
      answer.Put(Answered).Put(HostEntryExists(request.Text()) ? 1 : 0);
      return;
    case Request::DirectoryExists:
      answer.Put(Answered).Put(HostHoldingDirectoryExists(request.Text()) ? 1 : 0);
      return;
    case Request::Resolve: {
      const std::optional<std::string> resolved = HostResolvedPath(request.Text());
      // The text is sent even when nothing was resolved, so the reader can always take both
      // values; the flag alone decides whether the text counts.
      answer.Put(Answered).Put(resolved ? 1 : 0).Put(resolved.value_or(""));
      return;
    }
    case Request::Mount: {
      // The mount point is not sent back, so facts obtained this way are keyed by type in
      // FileSystemKey.
      const MountFacts facts = MountFactsAsked(request.Text());
      answer.Put(Answered).Put(static_cast<std::int64_t>(facts.kind)).Put(facts.type);
      return;
    }
    default:
      break;
  }
  answer.Put(Failed);
  PutCause(answer, HostCause{HostCall::Open, {}, EINVAL, HostFinding::None, {}});
}

// Makes one request; false when it needs no answer.
bool Serve(Request kind, Message& request, ServedFiles& files, Message& answer) {
  if (kind < Request::Named) return ServeOnFile(kind, request, files, answer);
  ServeOnPath(kind, request, answer);
  return true;
}

// Serves one request after another until the program's end of the socket closes. It leaves by
// _exit, which skips the exit handlers and the flushing of buffered output copied from the program
// at the fork; those belong to the program.
[[noreturn]] void RunService(int socket) {
  ServedFiles files;
  std::string bytes;
  for (;;) {
    if (!ReceiveFrame(socket, bytes)) _exit(0);
    Message request(bytes);
    Message answer;
    bool answers = true;
    try {
      answers = Serve(static_cast<Request>(request.Number()), request, files, answer);
    } catch (const HostFailure& failure) {
      // Whatever Serve had put before it threw is dropped, so Failed is the first number the
      // program reads.
      answer = Message();
      answer.Put(Failed);
      PutCause(answer, failure.Cause());
    } catch (const std::exception&) {
      answer = Message();
      answer.Put(Failed);
      // An exception other than HostFailure carries no cause, so it is reported as ENOMEM on a
      // read, and the service goes on.
      PutCause(answer, HostCause{HostCall::Read, {}, ENOMEM, HostFinding::None, {}});
    }
    if (answers && !SendFrame(socket, answer.Bytes())) _exit(0);
  }
}

// ---- The program's side.

struct Service {
  pid_t pid = -1;
  // Negative while no service runs; EnsureService, AskOnFile and GiveUpService all test it.
  int socket = -1;
  // Goes up by one at each start, so the first service is generation 1 and handles from an earlier
  // one can be told apart.
  std::uint64_t generation = 0;
  ~Service() {
    // The service ends when it reads the end of its socket; nothing waits for it.
    if (socket >= 0) ::close(socket);
  }
};

Service service;

// The file systems that gave no answer in this run: a drive that stopped answering is not
// waited for again (the run ends soon after, and its log and closes must not wait once more).
std::vector<std::string> silentFileSystems;

// Mounts whose mount point is not known share a key by type, so once one of them falls silent the
// others of that type are refused too.
std::string FileSystemKey(const MountFacts& mount) {
  return mount.mountPoint.empty() ? mount.type : mount.mountPoint;
}

bool FellSilent(const MountFacts& mount) {
  return std::find(silentFileSystems.begin(), silentFileSystems.end(), FileSystemKey(mount)) !=
         silentFileSystems.end();
}

// The child's start: none of the program's descriptors or signal handlers, standard input and
// outputs on /dev/null (a service left waiting on its server keeps no pipe of the caller's
// open), then requests until the program goes.
[[noreturn]] void BecomeService(int socket) {
  // Set before anything else, so that ServedFileSystem answers none in this process and the host's
  // calls are made directly, without the child starting a service of its own.
  inService = true;
  LeaveSignalsToTheirDefaults();
  const int null = ::open("/dev/null", O_RDWR);
  for (int standard = 0; standard <= 2; ++standard) {
    if (null >= 0 && null != standard) ::dup2(null, standard);
  }
  // With the socket moved next to the three standard descriptors, everything from 4 up can be
  // closed in one step, including its old number.
  constexpr int ServiceSocket = 3;
  if (socket != ServiceSocket) {
    ::dup2(socket, ServiceSocket);
  }
  ::fcntl(ServiceSocket, F_SETFD, 0);
  CloseDescriptorsFrom(ServiceSocket + 1);
  RunService(ServiceSocket);
}

// The service running now, started when there is none; when it cannot be started, the
// failure of the call is the system's reason (no descriptor or process left).
void EnsureService(HostCall call, const std::string& path) {
  if (service.socket >= 0) return;
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) Fail(call, path, errno);
  const pid_t pid = ::fork();
  if (pid < 0) {
    // Saved at once, since closing the sockets may change errno.
    const int error = errno;
    ::close(sockets[0]);
    ::close(sockets[1]);
    Fail(call, path, error);
  }
  // Each process closes the end it does not use. If the child kept a copy of the program's end, it
  // would never read the end of its socket when the program goes.
  if (pid == 0) {
    ::close(sockets[0]);
    BecomeService(sockets[1]);
  }
  ::close(sockets[1]);
  ::fcntl(sockets[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(sockets[0], F_SETFL, O_NONBLOCK);
  service.pid = pid;
  service.socket = sockets[0];
  ++service.generation;
}

// Gives the service up: killed, its socket closed, never waited for (it ends once its server
// answers, if it has a request outstanding there); a new one serves the next request.
void GiveUpService() {
  if (service.socket < 0) return;
  ::kill(service.pid, SIGKILL);
  ::close(service.socket);
  // Makes EnsureService start a new child for the next request.
  service.socket = -1;
  // Reaped now if it is gone already; otherwise it stays a child until the program ends.
  ::waitpid(service.pid, nullptr, WNOHANG);
  service.pid = -1;
}

// True when a key may end a wait now: standard input is a terminal whose foreground group is
// the program's.
bool KeysComeHere() {
  // In the background, keys typed at the terminal are meant for another job, so they must not end
  // a wait here.
  return ::isatty(STDIN_FILENO) != 0 && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// Waits for the socket to be ready for the direction asked, until the deadline; false when
// the deadline passes, or a key waits once the grace is over.
bool WaitForSocket(short direction, double started, double deadline, bool& keyEnded) {
  bool keysLooked = false;
  bool keys = false;
  for (;;) {
    const double now = MonotonicNow();
    if (now >= deadline) return false;
    const bool graceOver = now - started >= KeyGraceSeconds;
    // The terminal is looked at once per wait, and not before the grace is over, so short waits
    // skip these calls.
    if (graceOver && !keysLooked) {
      keysLooked = true;
      keys = KeysComeHere();
    }
    pollfd ready[2] = {{service.socket, direction, 0}, {STDIN_FILENO, POLLIN, 0}};
    // During the grace the poll lasts no longer than the grace itself, so the loop comes round in
    // time to start watching for keys. With a grace of 2 s, say, and 0.5 s gone, it polls for 1500
    // ms.
    const double until = graceOver ? deadline : std::min(deadline, started + KeyGraceSeconds);
    // Rounded up, and at least 1 ms below, so the loop does not spin through zero-length polls
    // just before a limit.
    const int milliseconds = static_cast<int>(std::ceil((until - now) * 1000));
    const int count = ::poll(ready, keys ? 2 : 1, std::max(milliseconds, 1));
    if (count < 0 && errno != EINTR) return false;
    // A timeout or a signal goes round again; the test at the top of the loop decides whether the
    // deadline has passed.
    if (count <= 0) continue;
    // Any event counts, errors and hang-ups included: the send or recv that follows reports them.
    // The socket is looked at before the keyboard, so an answer that arrives together with a key
    // wins.
    if (ready[0].revents != 0) return true;
    if (keys && (ready[1].revents & POLLIN) != 0) {
      // The key is not read, so it stays in the terminal's input.
      keyEnded = true;
      return false;
    }
    // A terminal that hung up brings no key.
    if (keys && ready[1].revents != 0) keys = false;
  }
}

// Sends or receives all of the bytes on the non-blocking socket by the deadline.
template <typename Transfer>
bool TransferAll(Transfer transfer, short direction, char* bytes, std::size_t length,
                 double started, double deadline, bool& keyEnded) {
  // The transfer is tried first, and the wait comes in only when the socket has no room or no data
  // yet. Since started and deadline come from the caller, the separate parts of one exchange share
  // a single time limit.
  while (length > 0) {
    const ssize_t count = RetryAfterSignal([&] { return transfer(bytes, length); });
    if (count > 0) {
      bytes += count;
      length -= static_cast<std::size_t>(count);
      continue;
    }
    // Zero means the service closed its end; that and any error other than "not now" end the
    // transfer at once, without waiting for the deadline.
    if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    if (!WaitForSocket(direction, started, deadline, keyEnded)) return false;
  }
  return true;
}

// The file system named for the cause: "fuse.sshfs on /mnt/bbs".
std::string FileSystemName(const MountFacts& mount) {
  std::string name = mount.type.empty() ? "its file system" : mount.type;
  if (!mount.mountPoint.empty()) name += " on " + mount.mountPoint;
  return name;
}

[[noreturn]] void NoAnswer(HostCall call, const std::string& path, const MountFacts& mount,
                           double started, bool keyEnded) {
  // With one decimal, a wait of 2.34 s reads "fuse.sshfs on /mnt/bbs in 2.3 s", or "..., given up
  // at a key after 2.3 s". The error number is 0 because no system call failed; the finding tells
  // what happened.
  std::ostringstream detail;
  detail.precision(1);
  detail << std::fixed << FileSystemName(mount)
         << (keyEnded ? ", given up at a key after " : " in ") << (MonotonicNow() - started)
         << " s";
  throw HostFailure({call, path, 0,
                     keyEnded ? HostFinding::GivenUpAtKey : HostFinding::NotAnswering,
                     detail.str()});
}

// Sends a request and takes its answer (none when answered is false), within the bound.
Message Ask(const Message& request, HostCall call, const std::string& path, const MountFacts& mount,
            bool answered = true) {
  // Refused before a service is started or a byte is sent, so a silent file system costs no second
  // wait.
  if (FellSilent(mount)) {
    throw HostFailure(
        {call, path, 0, HostFinding::NotAnswering, FileSystemName(mount) + " (none before)"});
  }
  const double started = MonotonicNow();
  // The limit covers the whole exchange: starting the service if need be, sending the request and
  // receiving the answer.
  const double deadline = started + LongestAnswerSeconds;
  bool keyEnded = false;
  EnsureService(call, path);
  const int socket = service.socket;
  const auto send = [socket](char* bytes, std::size_t length) {
    return ::send(socket, bytes, length, MSG_NOSIGNAL);
  };
  const auto receive = [socket](char* bytes, std::size_t length) {
    return ::recv(socket, bytes, length, 0);
  };
  // Builds the layout ReceiveFrame expects, length first, in one buffer: a request of 10 bytes
  // becomes a frame of 14.
  std::string frame(sizeof(FrameLength), '\0');
  const auto length = static_cast<FrameLength>(request.Bytes().size());
  std::memcpy(frame.data(), &length, sizeof length);
  frame += request.Bytes();
  FrameLength answerLength = 0;
  std::string answer;
  bool done = TransferAll(send, POLLOUT, frame.data(), frame.size(), started, deadline, keyEnded);
  if (done && answered) {
    done = TransferAll(receive, POLLIN, reinterpret_cast<char*>(&answerLength), sizeof answerLength,
                       started, deadline, keyEnded);
    answer.resize(answerLength);
    done = done &&
           TransferAll(receive, POLLIN, answer.data(), answer.size(), started, deadline, keyEnded);
  }
  if (!done) {
    // The connection cannot be used again: it may have stopped in the middle of a frame, and a
    // late answer would be taken for the next request's. One service holds the files of all served
    // mounts, so handles on other file systems are lost with it.
    GiveUpService();
    silentFileSystems.push_back(FileSystemKey(mount));
    NoAnswer(call, path, mount, started, keyEnded);
  }
  Message reply(std::move(answer));
  // Takes the leading number off, so callers read from the first result onward. For a request
  // without an answer the reply is empty.
  if (answered && reply.Number() == Failed) throw HostFailure(TakeCause(reply));
  return reply;
}

Message RequestOf(Request kind) {
  Message message;
  message.Put(static_cast<std::int64_t>(kind));
  return message;
}

// A request on a file the service holds: a file of a service given up is one that no longer
// answers.
Message AskOnFile(const Message& request, const ServedHandle& file, HostCall call,
                  const std::string& path, bool answered = true) {
  // Tested before Ask, which would start a new service: handle 1 of generation 1 could then name a
  // different file that generation 2 also opened as 1.
  if (file.generation != service.generation || service.socket < 0) {
    throw HostFailure({call, path, 0, HostFinding::NotAnswering,
                       FileSystemName(file.mount) + " (given up before)"});
  }
  return Ask(request, call, path, file.mount, answered);
}

}  // namespace

bool InFileService() {
  return inService;
}

bool ClientMayCache(FileSystemKind kind) {
  return kind != FileSystemKind::Local;
}

// None means that the caller may use the host's calls directly; facts mean that the path has to go
// through the service.
std::optional<MountFacts> ServedFileSystem(const std::string& path) {
  if (inService) return std::nullopt;
  // A relative path is completed before the lookup: bbs/log in /home/me becomes /home/me/bbs/log.
  const std::string absolute = path.starts_with('/') ? path : HostWorkingDirectory() + "/" + path;
  std::optional<MountFacts> facts = MountFactsKnown(absolute);
  if (!facts) {
    // Without the mount table the file system itself is asked, by the service.
    try {
      Message answer = Ask(RequestOf(Request::Mount).Put(absolute), HostCall::Stat, absolute, {});
      facts = MountFacts{static_cast<FileSystemKind>(answer.Number()), answer.Text(), {}, {}};
    } catch (const HostFailure&) {
      // A file system that could not even be asked is taken for a network one, so later work on it
      // stays in the service and cannot block the program.
      facts = MountFacts{FileSystemKind::Network, {}, {}, {}};
    }
  }
  if (!ClientMayCache(facts->kind)) return std::nullopt;
  return facts;
}

ServedHandle ServedOpen(const std::string& path, const MountFacts& mount, HostOpenMode mode,
                        ShareRequest share, DosAccess access, FileIdentity& identity) {
  Message request = RequestOf(Request::Open);
  request.Put(path)
      .Put(static_cast<std::int64_t>(mode))
      .Put(static_cast<std::int64_t>(share))
      .Put(static_cast<std::int64_t>(access));
  Message answer = Ask(request, HostCall::Open, path, mount);
  // The generation is read after Ask, which may just have started a new service and raised it. The
  // braces evaluate left to right, so the handle is taken before the identity numbers below.
  ServedHandle file{service.generation, answer.Number(), mount};
  identity.device = static_cast<std::uint64_t>(answer.Number());
  identity.file = static_cast<std::uint64_t>(answer.Number());
  return file;
}

void ServedRead(const ServedHandle& file, const std::string& path, std::int64_t offset,
                std::size_t length, std::string& data) {
  Message request = RequestOf(Request::Read);
  request.Put(file.handle).Put(offset).Put(static_cast<std::int64_t>(length));
  // A failed read throws before the assignment, so data keeps its old content.
  data = AskOnFile(request, file, HostCall::Read, path).Text();
}

// Waits for the answer although it holds no result, so that a failed write is raised at this call
// and not later.
void ServedWrite(const ServedHandle& file, const std::string& path, std::string_view data) {
  Message request = RequestOf(Request::Write);
  request.Put(file.handle).Put(data);
  AskOnFile(request, file, HostCall::Write, path);
}

// Without an offset the file does not move and the current position comes back; with one, the
// answer is the offset asked for.
std::int64_t ServedSeek(const ServedHandle& file, const std::string& path,
                        std::optional<std::int64_t> offset) {
  Message request = RequestOf(Request::Seek);
  request.Put(file.handle).Put(offset.value_or(-1));
  return AskOnFile(request, file, HostCall::Seek, path).Number();
}

std::int64_t ServedSize(const ServedHandle& file, const std::string& path) {
  Message request = RequestOf(Request::Size);
  request.Put(file.handle);
  return AskOnFile(request, file, HostCall::Stat, path).Number();
}

// Failures are raised here, while ServedNamedFile turns them into an empty result.
std::optional<NamedFile> ServedRenew(const ServedHandle& file, const std::string& path) {
  Message request = RequestOf(Request::Renew);
  request.Put(file.handle);
  Message answer = AskOnFile(request, file, HostCall::Open, path);
  return TakeNamed(answer);
}

void ServedClose(const ServedHandle& file, const std::string& path, bool written) {
  // A read-only file of a service given up went with it; a written one may have lost data.
  if (!written && (file.generation != service.generation || service.socket < 0)) return;
  Message request = RequestOf(Request::Close);
  // The second number tells the service whether an answer is wanted. A written file's close waits
  // for its outcome, as a file system may refuse data as late as the close; a read-only one
  // returns once the request is sent. For a written file of a service given up, AskOnFile raises
  // NotAnswering.
  request.Put(file.handle).Put(written ? 1 : 0);
  AskOnFile(request, file, HostCall::Close, path, written);
}

// Any failure, silence included, gives an empty result, so the caller cannot tell a missing file
// from a file system that did not answer.
std::optional<NamedFile> ServedNamedFile(const std::string& path, const MountFacts& mount) {
  try {
    Message answer = Ask(RequestOf(Request::Named).Put(path), HostCall::Stat, path, mount);
    return TakeNamed(answer);
  } catch (const HostFailure&) {
    return std::nullopt;
  }
}

bool ServedCanOpenForReading(const std::string& path, const MountFacts& mount) {
  try {
    return Ask(RequestOf(Request::CanRead).Put(path), HostCall::Open, path, mount).Number() != 0;
  } catch (const HostFailure&) {
    return false;
  }
}

// Unlike the other yes-or-no questions here, this one lets a failure through, so false means that
// the service did answer.
bool ServedShareInstalled(const std::string& path, const MountFacts& mount) {
  return Ask(RequestOf(Request::ShareTest).Put(path), HostCall::ShareTest, path, mount).Number() !=
         0;
}

// A failed probe gives an empty list, the same as a file without holders.
FileHolders ServedFileHolders(const std::string& path, const MountFacts& mount) {
  try {
    Message answer = Ask(RequestOf(Request::Holders).Put(path), HostCall::LockProbe, path, mount);
    return TakeCause(answer).holders;
  } catch (const HostFailure&) {
    return {};
  }
}

std::optional<HostCause> ServedList(const std::string& directory, const MountFacts& mount,
                                    const std::function<void(std::string_view)>& visit) {
  try {
    Message answer = Ask(RequestOf(Request::List).Put(directory), HostCall::List, directory, mount);
    // The visits run in the program once the whole listing has arrived. Names come before the
    // failure flag, so the caller sees those read before a listing failed and then gets the cause.
    for (std::int64_t count = answer.Number(); count > 0; --count) visit(answer.Text());
    if (answer.Number() != 0) return TakeCause(answer);
    return std::nullopt;
  } catch (const HostFailure& failure) {
    return failure.Cause();
  }
}

// False also covers a failed request or a file system that gave no answer, so it is no proof that
// the entry is missing.
bool ServedEntryExists(const std::string& path, const MountFacts& mount) {
  try {
    return Ask(RequestOf(Request::EntryExists).Put(path), HostCall::Stat, path, mount).Number() !=
           0;
  } catch (const HostFailure&) {
    return false;
  }
}

bool ServedHoldingDirectoryExists(const std::string& path, const MountFacts& mount) {
  try {
    return Ask(RequestOf(Request::DirectoryExists).Put(path), HostCall::Stat, path, mount)
               .Number() != 0;
  } catch (const HostFailure&) {
    return false;
  }
}

std::optional<std::string> ServedResolvedPath(const std::string& path, const MountFacts& mount) {
  try {
    Message answer = Ask(RequestOf(Request::Resolve).Put(path), HostCall::Stat, path, mount);
    const bool resolved = answer.Number() != 0;
    // Read before the flag is acted on, in the order the service wrote the two values.
    std::string text = answer.Text();
    if (!resolved) return std::nullopt;
    return text;
  } catch (const HostFailure&) {
    return std::nullopt;
  }
}

}  // namespace vigilor::posix

#include "host/host_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vigilor {
namespace {

// The causes as the host's own tools say them: the call, the path, errno's text and name.
TEST(HostErrorTest, ACauseReadsAsAHostToolSaysIt) {
  EXPECT_EQ(
      CauseText({HostCall::Open, "/srv/dos/c/PCB/USERNET.XXX", EACCES, HostFinding::None, {}}),
      "open /srv/dos/c/PCB/USERNET.XXX: Permission denied (EACCES)");
  EXPECT_EQ(CauseText({HostCall::List, "/srv/dos/c/PCB", ELOOP, HostFinding::None, {}}),
            "list /srv/dos/c/PCB: Too many levels of symbolic links (ELOOP)");
  EXPECT_EQ(CauseText({HostCall::Open, "/n/TOLVANE.ERR", 0, HostFinding::Fifo, {}}),
            "/n/TOLVANE.ERR is a FIFO");
  EXPECT_EQ(CauseText({HostCall::MarkLookup, "/n/PCBOARD.DAT", 0, HostFinding::HeldByAnother, {}}),
            "/n/PCBOARD.DAT is held by another program (mark lookup)");
  const FileHolders node{{HoldKind::ClassicLock, 4242, "dosemu2.bin", true, {}}};
  EXPECT_EQ(
      CauseText({HostCall::LockProbe, "/n/Tolvane.cfg", 0, HostFinding::HeldByAnother, {}, node}),
      "/n/Tolvane.cfg is held by process 4242 (dosemu2.bin) with a classic write lock on the "
      "share byte");
  // A system that refuses the open itself and names who has the file.
  EXPECT_EQ(CauseText({HostCall::Open,
                       "/n/x",
                       EBUSY,
                       HostFinding::None,
                       {},
                       {{HoldKind::OpenBySystem, 9, "NODE.EXE", true, {}}}}),
            "open /n/x: Device or resource busy (EBUSY): held by process 9 (NODE.EXE), which has "
            "it open");
  // A server's answer names who has the file open itself, or that it would not say.
  FileHolder onServer{HoldKind::OpenOnServer, 0, "BBS", true, {}};
  onServer.count = 1;
  onServer.machine = "\\\\NODE2";
  EXPECT_EQ(CauseText({HostCall::Open, "/n/x", EBUSY, HostFinding::None, {}, {onServer}}),
            "open /n/x: Device or resource busy (EBUSY): open by BBS from \\\\NODE2 with 1 lock");
  FileHolder refused{HoldKind::ServerRefused, 0, "", true, {}};
  refused.machine = "\\\\SERVER";
  EXPECT_EQ(CauseText({HostCall::Open, "/n/x", EBUSY, HostFinding::None, {}, {refused}}),
            "open /n/x: Device or resource busy (EBUSY): the server \\\\SERVER would not say who "
            "has it open (only its administrators may ask)");
  EXPECT_EQ(HostFailure({HostCall::Read, "/n/x", EIO, HostFinding::None, {}}).what(),
            std::string("read /n/x: Input/output error (EIO)"));
}

// A path names what its maker chose: it stays one piece of one line, whatever its bytes.
TEST(HostErrorTest, APathWithBytesToEscapeIsQuoted) {
  EXPECT_EQ(CauseText({HostCall::Open, "/x/\x1b[5m\a/f", ENOENT, HostFinding::None, {}}),
            "open $'/x/\\e[5m\\a/f': No such file or directory (ENOENT)");
  EXPECT_EQ(CauseText({HostCall::Open, "/n\nvigilor: x/TOLVANE.ERR", 0, HostFinding::Fifo, {}}),
            "$'/n\\nvigilor: x/TOLVANE.ERR' is a FIFO");
}

TEST(HostErrorTest, ACodeWithoutANameIsNumbered) {
  // The words come from the C library; the number stands where a name such as EACCES would be.
  EXPECT_EQ(HostErrorText(4095), "Unknown error 4095 (errno 4095)");
}

}  // namespace
}  // namespace vigilor

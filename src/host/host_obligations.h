// Everything a host must define, in one list: the checklist for a new host. Each entry names
// the declaration, what it must do, and where the hosts define it. The declarations themselves
// stay beside the code that calls them; the asserts at the end fail to build when one of them
// changes without this list.
//
// There are two hosts: Windows (host/windows/) and the POSIX family, whose shared code is in
// host/posix/ (it builds as strict POSIX) and whose member for one system, host/linux/,
// defines what POSIX leaves to each system, as host/posix/posix_member.h lists it:
//   MemberFatalSignals      the system's own signals that end a process (Linux: SIGSTKFLT,
//                           SIGIO, SIGPWR);
//   WaitForDescriptor       the finest wait for input with a timeout (Linux: ppoll);
//   OpenSpeaker             the system's speaker, or none (Linux: the evdev PC speaker);
//   ProbeSharing, AnnounceSharing, SharingSeenAcross, HoldersNow
//                           the DOS sharing convention (Linux: open file description locks on
//                           the share byte, and dosemu2's marks through /proc), and who shows
//                           a deny mode (the process of a classic lock, a mark's LCK.. files);
//   HostMemoryNow           below (Linux: mallinfo2 and the available pages);
//   HostFileSystemOf, HostShareByteHolder, HostMarksSurvey, HostHeldMarksOf
//                           below, for the set-up check (Linux: statfs and mountinfo,
//                           F_OFD_GETLK on the share byte, dosemu2's marks).
// A new POSIX system is a new member folder, host/<system>/, that defines these (classic locks
// on the share byte and no marks, say); the build takes host/posix/ and the system's member
// (src/CMakeLists.txt: vigilor_host_folders) and compiles their *.cpp into the vigilor_host
// library, the ground floor under dos/. Nothing outside host/ names a host type, no other
// folder can include a half's headers, and nothing in host/ includes dos/.
//
// In the list below "POSIX" names the family's file in host/posix/, "Windows" the one in
// host/windows/.
//
// The console (host/console_host.h: ConsoleHost; POSIX console_host.cpp, Windows windows_host.cpp)
//   ConsoleHost()           takes the terminal or console for the run (keys as they come,
//                           unechoed) and sets up its restore for every way the program can
//                           end: a normal end, exit, std::terminate, a signal or console event.
//   AttachScreen(screen)    the screen to mirror; called once, before the first draw.
//   Finish()                shows the final screen and gives the modes back; when standard
//                           output is no terminal or console, writes the final screen to it
//                           as plain text (UTF-8; on Windows in the console's code page).
//   MonotonicSeconds()      a monotonic clock, arbitrary origin.
//   LocalNow()              local date and time, to the hundredth.
//   SleepUntil(t)           shows the screen (only what changed), then sleeps to t on the
//                           monotonic clock; never reads input, never spins.
//   WaitForInput(t)         shows the screen, then sleeps to t or until input is ready; true
//                           when it is; reads nothing, never spins.
//   InputBytesWaiting()     the input bytes ready now, without reading them; 0 without keys.
//   ReadAvailableInput()    the input ready now, as the terminal bytes KeyDecoder reads
//                           (a console's key records turned into those bytes); never waits.
//   HasKeyboard()           whether keys (and the mouse) can arrive at all.
//   SetMouseReports(on)     switches the mouse's reports off and on where they arrive as
//                           input bytes (a terminal's), so a click is no key while nothing
//                           reads the mouse; elsewhere nothing to do (the default).
//   StartTone(f, seconds)   starts a tone on the best device present and returns at once;
//                           the tone stops by itself. No device for tones: the terminal's
//                           bell, or silence; never an error.
//   ShowScreen()            shows the screen as it is now. Where the terminal can be taken
//                           away (a Linux job out of the shell's foreground), nothing is
//                           drawn and no key taken until it comes back.
//
// Failures (host/host_error.h; host_error_text.cpp of POSIX and of Windows)
//   Every host call that fails raises HostFailure with its cause: the call, the host path, and
//   the host's own error code (errno, GetLastError()), or the finding of the host's own check
//   (a link, a directory, a FIFO, a device where a regular file must be; another opener's deny
//   mode). The host knows no run-time error number: dos/host_errors.cpp maps every cause.
//   HostErrorText(code)     the system's text of its code and its name or number:
//                           "Permission denied (EACCES)", "Access is denied (error 5)".
//
// Files (host/host_file.h; host_file.cpp of POSIX and of Windows; the sharing convention in the
// POSIX member).
//   HostFile(path, mode, share, access)
//                           opens after the sharing check: a conflict with another opener,
//                           a DOS program under an emulator included, is the finding
//                           HeldByAnother; only regular files open, and a file to be written
//                           is never reached through a link. The deny mode asked for is shown
//                           to other openers while it is open.
//   ReadSome, Write, SeekTo, Offset, Size, Identity, Close
//                           one host call each (Write writes all of its data); Identity
//                           names the file so that a replaced path shows (device and inode,
//                           volume serial and file index); Close raises only for a written
//                           file. HostFile::Native holds the host's handle.
//   HostCanOpenForReading   a regular file that opens for reading now without a conflict;
//                           never raises.
//   HostShareInstalled      false only where the file system has no locks at all; any other
//                           failure of the test is raised.
//   HostNamedFile           the identity and length of what a path names, from one look;
//                           none when it names no file; never raises.
//   HostFileHolders         (host/file_holders.h; POSIX host_file.cpp, Windows
//                           file_holders.cpp) who holds a file now, as far as the system can
//                           tell; never raises. A refused open carries the same in its
//                           cause (HostCause::holders).
//
// Paths (host/host_paths.h; host_paths.cpp of POSIX and of Windows)
//   IsHostPath, HostPathSeparator
//                           which names are the host's own, and what joins their parts.
//   HostNamesAreDosNames    whether DOS names are the host's own (Windows), or are mapped
//                           (POSIX: dos/dos_path.cpp, over TOLVANE_DRIVES).
//   HostNativeName          the name as the host's calls take it (Windows: the "\\?\" form
//                           past the system's limit).
//   HostEntryExists, HostHoldingDirectoryExists
//                           whether an entry is there, and the directory that would hold a
//                           file.
//   ListHostDirectory, HostResolvedPath
//                           the looks of the mapping of DOS names: POSIX only, where names
//                           are mapped (HostNamesAreDosNames is false).
//   HostWorkingDirectory    the working directory: for the mapping (POSIX), and for the
//                           set-up check's report (both; Windows in host_facts.cpp).
//
// The process (host/host_process.h; process_environment.cpp of POSIX and of Windows)
//   ProcessEnvironment()    the process's environment block, in its order.
//   ProgramArguments(argc, argv)
//                           the command tail's words as the host gives them (Windows: the
//                           whole tail as one word).
//   HostNameMatching()      how variable names match (exactly, or in any case).
//   PathListSeparator()     what separates the directories of PATH.
//   HostHelpSwitch()        the host's own word for a tool's help besides "--help" ("/?"
//                           on Windows), or none.
//
// What the set-up check reads of the host (host/host_facts.h; host_facts.cpp in the member and
// in Windows, the sharing byte's holder beside the member's share locks). Each only looks, and
// never raises.
//   HostPathKind(path)      what a host path names (a file, a directory, nothing).
//   HostFileSystemOf(path)  the file system's type, kind (local, NFS, CIFS, FUSE, network),
//                           mount and options, and why the nodes' holds there go unseen.
//   HostShareByteHolder(path)
//                           the lock another opener holds on the sharing byte, and whose it
//                           is; nothing to look at on a host without the byte.
//   HostMarksSurvey(), HostHeldMarksOf(path)
//                           where an emulator's marks were looked for, which are held, and
//                           which name the file; none on a host without them.
//
// Memory (host/host_memory.h; free_memory.cpp of the POSIX member and of Windows)
//   HostMemoryNow()         free space the allocator holds, what the system can still give,
//                           and the stack left.
//
// What both hosts share is not on this list: the read loop and the closed-file check
// (host/host_file.cpp), the cause's text (host/host_error.cpp). The composition of one run,
// which builds the real host under the run-time services, is above every layer
// (main/run_on_host.h). Tests: the POSIX host's own in tests/host/, the Windows host's in
// tests/windows/; the end-to-end tests run the built program on its host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/console_host.h"
#include "host/file_holders.h"
#include "host/host_error.h"
#include "host/host_facts.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "host/host_paths.h"
#include "host/host_process.h"

namespace vigilor::host_obligations {

static_assert(std::is_base_of_v<Host, ConsoleHost>);
static_assert(std::is_same_v<decltype(&ConsoleHost::AttachScreen),
                             void (ConsoleHost::*)(const ScreenBuffer&)>);
static_assert(std::is_same_v<decltype(&ConsoleHost::Finish), void (ConsoleHost::*)()>);
static_assert(std::is_same_v<decltype(&ConsoleHost::SetMouseReports), void (ConsoleHost::*)(bool)>);
static_assert(
    std::is_constructible_v<HostFile, const std::string&, HostOpenMode, ShareRequest, DosAccess>);
static_assert(std::is_same_v<decltype(&HostCanOpenForReading), bool (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&HostShareInstalled), bool (*)(const std::string&)>);
static_assert(
    std::is_same_v<decltype(&HostNamedFile), std::optional<NamedFile> (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&HostFileHolders), FileHolders (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&HostErrorText), std::string (*)(long)>);
static_assert(std::is_same_v<decltype(&IsHostPath), bool (*)(std::string_view)>);
static_assert(std::is_same_v<decltype(&HostPathSeparator), char (*)(std::string_view)>);
static_assert(std::is_same_v<decltype(HostNamesAreDosNames), const bool>);
static_assert(std::is_same_v<decltype(&HostEntryExists), bool (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&HostNativeName), std::string (*)(std::string)>);
static_assert(std::is_same_v<decltype(&HostHoldingDirectoryExists), bool (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&ProcessEnvironment), std::vector<std::string> (*)()>);
static_assert(
    std::is_same_v<decltype(&ProgramArguments), std::vector<std::string> (*)(int, char**)>);
static_assert(std::is_same_v<decltype(&HostNameMatching), NameMatching (*)()>);
static_assert(std::is_same_v<decltype(&PathListSeparator), char (*)()>);
static_assert(std::is_same_v<decltype(&HostHelpSwitch), std::string_view (*)()>);
static_assert(std::is_same_v<decltype(&HostMemoryNow), HostMemory (*)()>);
static_assert(std::is_same_v<decltype(&HostFileSystemOf),
                             std::optional<FileSystemFacts> (*)(const std::string&)>);
static_assert(
    std::is_same_v<decltype(&HostShareByteHolder), ShareByteAnswer (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&HostMarksSurvey), MarksSurvey (*)()>);
static_assert(std::is_same_v<decltype(&HostPathKind), PathKind (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&HostWorkingDirectory), std::string (*)()>);
static_assert(
    std::is_same_v<decltype(&HostHeldMarksOf), std::vector<std::string> (*)(const std::string&)>);

}  // namespace vigilor::host_obligations

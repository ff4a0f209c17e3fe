// What every host defines, checked at build time on each host: a declaration that changes
// without these asserts fails the build. What each must do is said beside its declaration:
//   host/console_host.h  ConsoleHost: the terminal or console, the clocks, sleeps and tones
//   host/host_error.h    HostFailure and its cause; HostErrorText, the system's text of a code
//   host/host_file.h     HostFile and the looks at a file before an open (the sharing test)
//   host/file_holders.h  HostFileHolders: who holds a file now
//   host/host_paths.h    the host's names, the listing, the working directory
//   host/host_process.h  the environment block, the command tail, the PATH separator, a
//                        failed write that found no reader
//   host/host_facts.h    the set-up check's looks: a path's kind, its file system, the holds
//   host/host_memory.h   HostMemoryNow
// The hosts: host/windows/, and the POSIX family, host/posix/ with its member for the system
// (host/linux/), which defines what host/posix/posix_member.h asks of it.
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
static_assert(
    std::is_same_v<decltype(&HostFile::NamedNow), std::optional<NamedFile> (HostFile::*)()>);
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
static_assert(std::is_same_v<decltype(&WriteFoundNoReader), bool (*)(int)>);
static_assert(std::is_same_v<decltype(&HostMemoryNow), HostMemory (*)()>);
static_assert(std::is_same_v<decltype(&HostFileSystemOf),
                             std::optional<FileSystemFacts> (*)(const std::string&)>);
static_assert(
    std::is_same_v<decltype(&HostShareByteHolder), ShareByteAnswer (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&HostMarksSurvey), MarksSurvey (*)()>);
static_assert(std::is_same_v<decltype(&HostPathKind), PathKind (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&HostPathLookFailure),
                             std::optional<HostCause> (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&HostSecondsSinceWritten),
                             std::optional<double> (*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&HostWorkingDirectory), std::string (*)()>);
static_assert(
    std::is_same_v<decltype(&HostHeldMarksOf), std::vector<std::string> (*)(const std::string&)>);

}  // namespace vigilor::host_obligations

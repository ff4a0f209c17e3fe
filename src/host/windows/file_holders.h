// Who has a file open on Windows, as the Restart Manager says: the processes and their names.
// The system keeps the share modes itself and names no mode, so this is who has the file
// open at all; a system that cannot tell (Wine, a file on another machine's share) names none.
#pragma once

#include <string>

#include "host/file_holders.h"

namespace vigilor {

FileHolders RestartManagerHolders(const std::string& path);
// The Restart Manager's holders, or where it names nobody and the path is remote, the users
// that the file's server names (host/windows/server_holders.h).
FileHolders WindowsFileHolders(const std::string& path);

}  // namespace vigilor

// Who has a file on another machine's share open, as its server says: the Restart Manager
// names only processes of this machine, so for a remote path (a UNC name, or a drive mapped to
// one) the server is asked, NetShareGetInfo for the share's own path there, then NetFileEnum
// for the opens of the file and NetSessionEnum for the machines its users come from. Behind a
// seam of its own, since no test machine has an SMB server (Wine has none).
#pragma once

#include <string>
#include <vector>

#include "host/file_holders.h"

namespace vigilor {

// What the server's calls answer, in the server's own terms (UTF-8 here).
struct ServerOpenFile {
  std::string path;  // as the server names it: "D:\BBS\PCB\USERNET.XXX"
  std::string user;
  unsigned long locks = 0;
};

class ServerQueries {
 public:
  virtual ~ServerQueries() = default;
  // The UNC name of a path on a drive mapped to a share; empty for any other path.
  virtual std::string UniversalName(const std::string& path) = 0;
  // NetShareGetInfo: the share's path on the server; the system error code (0 for success).
  virtual unsigned long SharePath(const std::string& server, const std::string& share,
                                  std::string& path) = 0;
  // NetFileEnum on the path: the files the server has open there, and the code.
  virtual unsigned long OpenFiles(const std::string& server, const std::string& path,
                                  std::vector<ServerOpenFile>& files) = 0;
  // NetSessionEnum for a user: the machines its sessions come from ("\\NODE2").
  virtual std::vector<std::string> MachinesOf(const std::string& server,
                                              const std::string& user) = 0;
};

// The holders that the server of a remote path names: a user and the machines the user comes
// from, with the locks held, for each open of the file; ServerRefused where the server refuses
// to say (only its administrators may ask); none for a local path or any other failure.
FileHolders ServerHolders(const std::string& path, ServerQueries& server);
// The same through the system's own calls.
FileHolders ServerHolders(const std::string& path);

}  // namespace vigilor

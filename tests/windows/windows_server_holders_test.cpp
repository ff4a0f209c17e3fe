// Who has a file on another machine's share open, as its server says, behind the seam of the
// server's calls (Wine has no SMB server): the share's path there, the server's opens of the
// file, the machines its users come from, and a server that refuses to say.
#include "host/windows/server_holders.h"

#include <winerror.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vigilor {
namespace {

// A server with one share, BBS, at D:\BBS, and what it has open.
class FakeServer : public ServerQueries {
 public:
  std::string UniversalName(const std::string& path) override {
    asked.push_back("universal " + path);
    if (path.starts_with("X:\\")) return "\\\\SERVER\\BBS\\" + path.substr(3);
    return {};
  }
  unsigned long SharePath(const std::string& server, const std::string& share,
                          std::string& path) override {
    asked.push_back("share " + server + " " + share);
    if (shareRefused) return ERROR_ACCESS_DENIED;
    if (share != "BBS" && share != "bbs") return ERROR_BAD_NET_NAME;
    path = "D:\\BBS";
    return 0;
  }
  unsigned long OpenFiles(const std::string& server, const std::string& path,
                          std::vector<ServerOpenFile>& files) override {
    asked.push_back("files " + server + " " + path);
    if (filesRefused) return ERROR_ACCESS_DENIED;
    files = open;
    return 0;
  }
  std::vector<std::string> MachinesOf(const std::string& server, const std::string& user) override {
    asked.push_back("sessions " + server + " " + user);
    const auto found = sessions.find(user);
    return found == sessions.end() ? std::vector<std::string>() : found->second;
  }

  std::vector<ServerOpenFile> open;
  std::map<std::string, std::vector<std::string>> sessions;
  bool shareRefused = false;
  bool filesRefused = false;
  std::vector<std::string> asked;
};

TEST(ServerHoldersTest, TheServerNamesTheUserAndMachineThatHoldTheFile) {
  FakeServer server;
  server.open = {{"D:\\BBS\\PCB\\USERNET.XXX", "BBS", 1},
                 {"D:\\BBS\\PCB\\USERNET.XXX", "SYSOP", 0},
                 {"D:\\BBS\\PCB\\NODE2\\PCBOARD.DAT", "BBS", 3}};
  server.sessions = {{"BBS", {"NODE2"}}, {"SYSOP", {"\\\\DESK", "\\\\LAPTOP"}}};
  const FileHolders holders = ServerHolders("\\\\SERVER\\BBS\\PCB\\usernet.xxx", server);
  ASSERT_EQ(holders.size(), 2U);
  EXPECT_EQ(HoldersText(holders),
            "open by BBS from \\\\NODE2 with 1 lock; open by SYSOP from \\\\DESK or \\\\LAPTOP "
            "with no lock");
  EXPECT_EQ(server.asked, (std::vector<std::string>{
                              "share \\\\SERVER BBS", "files \\\\SERVER D:\\BBS\\PCB\\usernet.xxx",
                              "sessions \\\\SERVER BBS", "sessions \\\\SERVER SYSOP"}));
}

// A drive mapped to the share is asked for its UNC name first; the long form of a UNC name is
// the same name.
TEST(ServerHoldersTest, AMappedDriveAndTheLongFormReachTheSameServer) {
  FakeServer server;
  server.open = {{"D:\\BBS\\PCB\\USERNET.XXX", "BBS", 2}};
  for (const std::string& path : {std::string("X:\\PCB\\USERNET.XXX"),
                                  std::string("\\\\?\\UNC\\SERVER\\BBS\\PCB\\USERNET.XXX")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(HoldersText(ServerHolders(path, server)), "open by BBS with 2 locks");
  }
}

// Only its administrators may ask a server: a refusal at either call is said so.
TEST(ServerHoldersTest, AServerThatRefusesIsSaidSo) {
  for (const bool atShare : {true, false}) {
    FakeServer server;
    server.shareRefused = atShare;
    server.filesRefused = !atShare;
    EXPECT_EQ(HoldersText(ServerHolders("\\\\SERVER\\BBS\\PCB\\USERNET.XXX", server)),
              "the server \\\\SERVER would not say who has it open (only its "
              "administrators may ask)");
  }
}

// A local path, a share the server does not have, or nobody with the file open: no holder.
TEST(ServerHoldersTest, NoHolderWhereTheServerNamesNobody) {
  FakeServer server;
  server.open = {{"D:\\BBS\\PCB\\USERNET.XXX.OLD", "BBS", 1}};
  EXPECT_TRUE(ServerHolders("C:\\BBS\\PCB\\USERNET.XXX", server).empty());
  EXPECT_TRUE(ServerHolders("\\\\SERVER\\OTHER\\USERNET.XXX", server).empty());
  EXPECT_TRUE(ServerHolders("\\\\SERVER\\BBS\\PCB\\USERNET.XXX", server).empty());
  EXPECT_TRUE(ServerHolders("\\\\SERVER", server).empty());
}

}  // namespace
}  // namespace vigilor

#include "nodewait/node_status_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/startup_report.h"
#include "nodewait/wait_harness.h"
#include "support/bbs_fixture.h"

namespace vigilor::testing {
namespace {

TEST(NodeStatusLetterTest, DecodesEveryStatusLetter) {
  struct Case {
    char letter;
    const char* text;
  };
  const Case cases[] = {
      {'\0', "Node is not up"},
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
      {'n', "Unknown????"},
      {'H', "Unknown????"},
      {'\xFF', "Unknown????"},
  };
  const NodePlacement placement = PlaceNode(10, 128, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const NodeStatus status =
        DecodeNodeStatus(placement, 0x02, static_cast<std::uint8_t>(c.letter));
    std::string expected = c.text;
    expected.resize(40, ' ');
    EXPECT_EQ(status.text, expected);
    EXPECT_EQ(status.eventFlag, c.letter == 'N');
    EXPECT_EQ(status.active, 1);
  }
  EXPECT_EQ(DecodeNodeStatus(placement, 0xFD, ' ').active, 0);
}

TEST(NodeStatusFileNameTest, CutsLine41AtItsFirstPeriod) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\PCB\\USERNET.XXX", "C:\\PCB\\USERNET.XXX"},
      {"C:\\PCB\\USERNET", "C:\\PCB\\USERNET.XXX"},
      {"C:\\PCB.150\\USERNET.XXX", "C:\\PCB.XXX"},
      {".\\USERNET.XXX", "\\USERNET.XXX"},
      {" \t C:\\PCB\\USERNET.XXX  ", "C:\\PCB\\USERNET.XXX"},
      {"", ".XXX"},
      {"...", ".XXX"},
      {"/srv/bbs/usernet.xxx", "/srv/bbs/usernet.XXX"},
  };
  for (const auto& [line41, name] : cases) EXPECT_EQ(NodeStatusFileName(line41), name) << line41;
}

class NodeStatusFileTest : public ::testing::Test {
 protected:
  BbsFixture bbs;
  WaitHarness run{bbs.Environment()};

  NodeWatch Open(std::int16_t node) {
    return OpenNodeStatusFile(run.state, bbs.Status().Path(), node);
  }
};

TEST_F(NodeStatusFileTest, FindsTheStatusFileThroughPcboardDat) {
  EXPECT_EQ(FindNodeStatusFile(run.state, "  " + bbs.NodeDir(2) + " "),
            bbs.Package().Dir() + "/pcb/usernet.XXX");
  EXPECT_FALSE(run.services.files.IsOpen(BbsConfigChannel));
}

TEST_F(NodeStatusFileTest, ReadsTheFileAfreshAtEveryRead) {
  NodeWatch watch = Open(3);
  EXPECT_EQ(TrimText(ReadNodeStatus(run.state, watch).text), "Node is not up");
  bbs.Status().SetNode(3, true, 'D');
  const NodeStatus status = ReadNodeStatus(run.state, watch);
  EXPECT_EQ(status.active, 1);
  EXPECT_EQ(TrimText(status.text), "Out to DOS - in a door");
  bbs.Status().SetNode(3, true, 'N');
  EXPECT_TRUE(ReadNodeStatus(run.state, watch).eventFlag);
}

// For fewer than 9 or more than 16 nodes the active bits are not at positions 9 and 10.
TEST(NodeStatusBitmapTest, ReadsTheActiveBitmapWhereTheHeaderPutsIt) {
  struct Case {
    std::int16_t nodeCount;
    std::int16_t node;
  };
  for (const Case c : {Case{4, 1}, Case{4, 4}, Case{20, 9}, Case{20, 10}}) {
    SCOPED_TRACE(::testing::Message() << c.nodeCount << " nodes, node " << c.node);
    BbsFixture bbs({.configuredNodes = 1, .nodeCount = c.nodeCount, .recordSize = 128});
    WaitHarness run(bbs.Environment());
    NodeWatch watch = OpenNodeStatusFile(run.state, bbs.Status().Path(), c.node);
    // A blank status letter has bit 0 clear: read as a bitmap it would say "down".
    bbs.Status().SetNode(c.node, true, ' ');
    EXPECT_EQ(ReadNodeStatus(run.state, watch).active, 1);
    bbs.Status().SetActive(c.node, false);
    EXPECT_EQ(ReadNodeStatus(run.state, watch).active, 0);
  }
}

// Node 5 of a 4-node header: byte 8 bit 4 would be its bit if it were listed, and its
// record lies at 521, past the 4 records the file holds.
TEST(NodeStatusBitmapTest, NodeAboveTheNodeCountIsNeverActive) {
  BbsFixture bbs({.configuredNodes = 1, .nodeCount = 4, .recordSize = 128});
  WaitHarness run(bbs.Environment());
  NodeWatch watch = OpenNodeStatusFile(run.state, bbs.Status().Path(), 5);
  bbs.Status().WriteAt(8, "\xFF");
  bbs.Status().WriteAt(521, "D");
  const NodeStatus status = ReadNodeStatus(run.state, watch);
  EXPECT_TRUE(status.known);
  EXPECT_EQ(status.active, 0);
  EXPECT_EQ(TrimText(status.text), "Out to DOS - in a door");
}

// Past the end of the file the letter is not known, for a node above the count as for any.
TEST(NodeStatusBitmapTest, NodeAboveTheNodeCountWithItsRecordPastTheEndReadsUnknown) {
  BbsFixture bbs({.configuredNodes = 1, .nodeCount = 2, .recordSize = 128});
  WaitHarness run(bbs.Environment());
  NodeWatch watch = OpenNodeStatusFile(run.state, bbs.Status().Path(), 3);
  const NodeStatus status = ReadNodeStatus(run.state, watch);
  EXPECT_FALSE(status.known);
  EXPECT_EQ(status.active, 0);
  EXPECT_EQ(TrimText(status.text), "Unknown????");
}

// The BBS writes a new file and renames it over the open one: the next read opens the name
// afresh and places the node by the new header (20 nodes of 64 bytes: node 1 at 10 and 13).
TEST_F(NodeStatusFileTest, AFileRenamedOverTheOpenOneIsOpenedAndPlacedAfresh) {
  if (!testing::TreesAreHostPaths())
    GTEST_SKIP() << "the system renames no file that is open, as DOS";
  NodeWatch watch = Open(1);
  EXPECT_EQ(ReadNodeStatus(run.state, watch).active, 0);
  NodeStatusFile fresh(bbs.Package().Path("pcb/usernet.new"), 20, 64);
  fresh.SetNode(1, true, 'D');
  std::filesystem::rename(fresh.Path(), bbs.Status().Path());
  const NodeStatus status = ReadNodeStatus(run.state, watch);
  EXPECT_EQ(status.active, 1);
  EXPECT_EQ(TrimText(status.text), "Out to DOS - in a door");
  EXPECT_TRUE(run.services.files.StillNamesOpenFile(NodeStatusChannel));
  EXPECT_EQ(watch.placement.recordPosition, 13);
}

TEST_F(NodeStatusFileTest, ARemovedFileIsFileNotFound) {
  if (!testing::TreesAreHostPaths())
    GTEST_SKIP() << "the system removes no file that is open, as DOS";
  // The node's directory holds the log, not the root of the current drive outside the tree.
  run.state.nodeConfig.Assign(NodeConfigBytes({bbs.NodeDir(1)}));
  NodeWatch watch = Open(1);
  std::filesystem::remove(bbs.Status().Path());
  EXPECT_EQ(run.Run([&] { ReadNodeStatus(run.state, watch); }), 53);
  EXPECT_TRUE(std::filesystem::exists(bbs.NodeDir(1) + "/TOLVANE.ERR"));
}

// Cut short, the file no longer holds what the node's state is read from: the missing bytes
// are not zeros that would say "down", the state is unknown. Node 1: bit at 9, letter at 11.
TEST_F(NodeStatusFileTest, AFileTooShortForTheNodesByteOrLetterReadsUnknown) {
  bbs.Status().SetNode(1, true, ' ');
  const std::string whole = bbs.Package().ReadFile("pcb/usernet.xxx");
  NodeWatch watch = Open(1);
  for (const std::size_t length : {0, 3, 8, 10, 11}) {
    SCOPED_TRACE(length);
    bbs.Status().WriteAt(1, whole);
    std::filesystem::resize_file(bbs.Status().Path(), length);
    const NodeStatus status = ReadNodeStatus(run.state, watch);
    EXPECT_EQ(status.known, length == 11);
    EXPECT_EQ(status.active, length == 11 ? 1 : 0);
    EXPECT_EQ(TrimText(status.text), length == 11 ? "Node is up, No Caller" : "Unknown????");
    EXPECT_EQ(status.text.size(), 40u);
  }
  // A file opened before its header was written is placed once the header is there.
  run.services.files.CloseFile(NodeStatusChannel);
  std::filesystem::resize_file(bbs.Status().Path(), 3);
  NodeWatch early = Open(1);
  EXPECT_FALSE(ReadNodeStatus(run.state, early).known);
  bbs.Status().WriteAt(1, whole);
  EXPECT_EQ(ReadNodeStatus(run.state, early).active, 1);
}

TEST_F(NodeStatusFileTest, NodeOutsideOneToTenEndsSilently) {
  for (const std::int16_t node : {std::int16_t{0}, std::int16_t{11}}) {
    EXPECT_EQ(run.Run([&] { Open(node); }), 5) << node;
    EXPECT_EQ(TrimText(RowText(run.Screen(), 1)), "");
  }
  EXPECT_FALSE(run.services.files.IsOpen(NodeStatusChannel));
}

TEST_F(NodeStatusFileTest, ReportsAMissingFileAndEnds) {
  const int code =
      run.Run([&] { ReportMissingFile(run.state, "C:\\PCB\\PCBOARD.DAT", NameSource::DosFile); });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(TrimText(RowText(run.Screen(), 1)), "*** Tolvane v1.0 ***");
  EXPECT_EQ(RowText(run.Screen(), 2).substr(0, 32), "  C:\\PCB\\PCBOARD.DAT not found! ");
  EXPECT_EQ(TrimText(RowText(run.Screen(), 3)), "Exiting...");
  EXPECT_EQ(RowAttributes(run.Screen(), 2).substr(0, 2), "0F");
  ASSERT_EQ(run.host.Tones().size(), 1u);
  EXPECT_EQ(run.host.Tones()[0].frequency, 1000);
  EXPECT_NEAR(run.host.Tones()[0].seconds, 0.549254, 1e-6);  // ten ticks
}

// Which name the report shows: DOS names in upper case, host paths as built.
TEST(FindNodeStatusFileTest, ReportsMissingFilesByTheirNames) {
  if (!testing::TreesAreHostPaths()) GTEST_SKIP() << "drive C: is the system's own here";
  struct Case {
    const char* what;
    bool dosNames;
    bool removeConfig;
    const char* line41;
    const char* shown;
  };
  const Case cases[] = {
      {"PCBOARD.DAT, DOS path", true, true, "C:\\PCB\\USERNET.XXX", "C:\\PCB\\NODE1\\PCBOARD.DAT"},
      {"status file, DOS path", true, false, "C:\\PCB\\Missing.Xyz", "C:\\PCB\\MISSING.XXX"},
      {"status file, cut at a period", true, false, "C:\\PCB.150\\USERNET.XXX", "C:\\PCB.XXX"},
      {"status file, empty line 41", true, false, "", ".XXX"},
      {"status file, host path", false, false, "/no/Such/usernet.dat", "/no/Such/usernet.XXX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsFixture bbs({.configuredNodes = 1});
    bbs.Package().WriteFile("pcb/node1/pcboard.dat", BbsConfigText(c.line41));
    if (c.removeConfig) std::filesystem::remove(bbs.NodeDir(1) + "/pcboard.dat");
    std::vector<std::string> environment = bbs.Environment();
    environment.push_back("TOLVANE_DRIVES=C=" + bbs.Package().Dir());
    WaitHarness run(environment);
    const std::string nodeDir = c.dosNames ? "C:\\pcb\\node1" : bbs.NodeDir(1);
    EXPECT_EQ(run.Run([&] { FindNodeStatusFile(run.state, nodeDir); }), 5);
    EXPECT_EQ(TrimText(RowText(run.Screen(), 2)), std::string(c.shown) + " not found!");
  }
}

TEST(FindNodeStatusFileTest, PcboardDatOfFewerThan100LinesIsAnInputPastEndError) {
  BbsFixture bbs({.configuredNodes = 1});
  bbs.Package().WriteFile("pcb/node1/pcboard.dat", BbsConfigText(bbs.Status().Path(), 99));
  WaitHarness run(bbs.Environment());
  // The error log goes to the node's directory, inside the fixture.
  run.state.nodeConfig.Assign(NodeConfigBytes({bbs.NodeDir(1)}));
  EXPECT_EQ(run.Run([&] { FindNodeStatusFile(run.state, bbs.NodeDir(1)); }),
            ErrorNumbers::InputPastEndOfFile);
}

}  // namespace
}  // namespace vigilor::testing

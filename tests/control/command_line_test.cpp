/*
 * Checks the two readings of the command line. ParseCommandText takes the tail as one string and
 * yields a mode, a node number and a time limit; ParseHostCommand takes the separate argument
 * words and picks out the double-dash forms. Each is run over a table whose rows do not depend on
 * one another, and a null mode or HostForm::None marks a tail that the parser does not claim.
 */
#include "control/command_line.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "dos/environment.h"

namespace vigilor {
namespace {

struct TailCase {
  const char* tail;     // as typed after the program name
  const char* command;  // the mode's command word, or none
  int node;
  float limit;
};

constexpr const char* Down = "DOWN";
constexpr const char* Up = "UP";
constexpr const char* None = nullptr;

// The command word is found inside a longer one, so "/SetUp" counts as UP, and DOWN wins where
// both occur, even from the fourth field of "/WaitUp:2:10:DOWN". Empty fields are skipped:
// "/WaitUp::3:::60" gives node 3 and limit 60.
constexpr TailCase kTails[] = {
    {"/WaitDown:3:60", Down, 3, 60},
    {"WAITDOWN:3:60", Down, 3, 60},
    {"\\waitdown:3:60", Down, 3, 60},
    {"DOWN:3:60", Down, 3, 60},
    {"  /waitdown:3:60 ", Down, 3, 60},
    {"/WaitUp::3:::60", Up, 3, 60},
    {"/WaitUp:3", Up, 3, 0},
    {"/WaitUp", Up, 0, 0},
    {"/SetUp:2:10", Up, 2, 10},
    {"/WaitUp:2:10:DOWN", Down, 2, 10},
    {"/WaitDown:2.5:10", Down, 2, 10},
    {"/WaitDown:3.5:10", Down, 4, 10},
    {"/WaitDown:-2.5:10", Down, -2, 10},
    {"/WaitDown:32767:10", Down, 32767, 10},
    {"/WaitDown:32768:10", Down, -32768, 10},
    {"/WaitDown:-32769:10", Down, -32768, 10},
    {"/WaitDown:1e9:10", Down, -32768, 10},
    {"/WaitDown:1:-1", Down, 1, -1},
    {"/WaitDown:1:1000000", Down, 1, 1000000},
    {"/WaitDown:1:999999", Down, 1, 999999},
    {"/WaitDown:1:1e39", Down, 1, FLT_MAX},
    {"/WaitDown:1:2.75", Down, 1, 2.75f},
    {"/WaitDown:7abc:12x", Down, 7, 12},
    {"/WaitDown:abc:x", Down, 0, 0},
    {"/WaitDown: 5: 6", Down, 5, 6},
    {"//WaitDown:1:5", Down, 1, 5},
    {"/WaitDown:1:5:9", Down, 1, 5},
    {"/HELP", None, 0, 0},
    {"", None, 0, 0},
    {"/D OWN:1:2", None, 0, 0},
};

TEST(ParseCommandText, TableOfCommandTails) {
  for (const TailCase& row : kTails) {
    SCOPED_TRACE(row.tail);
    const ParsedCommand parsed = ParseCommandText(CommandTail({row.tail}));
    if (row.command == nullptr) {
      EXPECT_EQ(parsed.mode, nullptr);
    } else {
      // A null mode has to end the test here, because the next line reads through the pointer.
      ASSERT_NE(parsed.mode, nullptr);
      EXPECT_EQ(parsed.mode->commandWord, row.command);
    }
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values that do not fit
    // 16 bits, too high or too low, all give -32768, and reading stops at the first character that
    // is not part of a number: "7abc" is 7.
    EXPECT_EQ(parsed.nodeNumber, row.node);
    // Exact comparison works since each limit in the table is exact as a float; 1e39 is beyond the
    // float range and is held at FLT_MAX.
    EXPECT_EQ(parsed.maxTimeToWait, row.limit);
  }
}

}  // namespace
}  // namespace vigilor

namespace vigilor {
namespace {

struct HostFormCase {
  std::vector<std::string> arguments;
  HostForm form;
  int node;
};

TEST(ParseHostCommand, OnlyTheExactWordsAreTheHostsForms) {
  // Outer blanks are ignored but case is not. A node must be plain digits from 1 to 32767: 32768
  // is refused here, not turned into -32768 as in a command tail. "--shutdown:3:60" is not
  // claimed, although it contains DOWN.
  const std::vector<HostFormCase> cases = {
      {{"--help"}, HostForm::Help, 0},
      {{" --help "}, HostForm::Help, 0},
      {{"--version"}, HostForm::Version, 0},
      {{"--check", "3"}, HostForm::Check, 3},
      {{"--check 10"}, HostForm::Check, 10},  // a host that gives the tail as one word
      {{"--check", "32767"}, HostForm::Check, 32767},
      {{"--check"}, HostForm::BadCheck, 0},
      {{"--check", "0"}, HostForm::BadCheck, 0},
      {{"--check", "32768"}, HostForm::BadCheck, 0},
      {{"--check", "+3"}, HostForm::BadCheck, 0},
      {{"--check", "3", "4"}, HostForm::BadCheck, 0},
      {{"--help", "me"}, HostForm::None, 0},
      {{"--helpme"}, HostForm::None, 0},
      {{"--HELP"}, HostForm::None, 0},
      {{"--checkup:3:60"}, HostForm::None, 0},
      {{"--shutdown:3:60"}, HostForm::None, 0},
      {{"/WaitDown:3:60"}, HostForm::None, 0},
      {{}, HostForm::None, 0},
  };
  for (const HostFormCase& row : cases) {
    SCOPED_TRACE(CommandTail(row.arguments));
    const HostCommand command = ParseHostCommand(row.arguments);
    EXPECT_EQ(command.form, row.form);
    // The node stays 0 for every form but a valid check.
    EXPECT_EQ(command.node, row.node);
  }
  // "/?" is Windows's own word; elsewhere it is a tail without a command word.
  EXPECT_EQ(ParseHostCommand({"/?"}).form,
            HostHelpSwitch() == "/?" ? HostForm::Help : HostForm::None);
}

}  // namespace
}  // namespace vigilor

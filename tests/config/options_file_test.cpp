/*
 * Checks how the options record is read and judged at start-up. LoadOptions finds the directory
 * through the TOLVANE variable and fills the program state, while CheckConfiguration goes on to
 * test the version tag and mend one setting in memory. A test writes files into the fixture's
 * package, then calls one of the two and reads the outcome from the state, the exit code and the
 * tones the fake host recorded. The files must be in place before the call, which reads them from
 * disk.
 */
#include "config/options_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dos/clock.h"
#include "support/fake_program.h"
#include "support/package_fixture.h"

namespace vigilor {
namespace {

using testing::FakeProgram;
using testing::OptionsBytes;
using testing::OptionsFields;
using testing::PackageFixture;

class OptionsFileTest : public ::testing::Test {
 protected:
  FakeProgram Program() const { return FakeProgram({"TOLVANE=" + package.Dir()}); }
  PackageFixture package;
};

TEST_F(OptionsFileTest, LoadTakesTheSoundFlagAndReloadsTheWholeRecord) {
  package.WriteOptions({.toneFrequency = 880, .soundEnabled = false});
  FakeProgram program = Program();
  LoadOptions(program.state);
  EXPECT_EQ(program.state.PackageDir, testing::AsDirectory(package.Dir()));
  EXPECT_FALSE(program.state.SoundEnabled);
  EXPECT_EQ(program.state.options.ToneFrequency(), 880);
  EXPECT_EQ(program.state.errors.FileCode, 5);  // Tolvane.opt's, for an error while loading

  package.WriteOptions({.toneFrequency = 440, .soundEnabled = true});
  // The same state is loaded twice, so a value kept from the first record would show here as 880
  // or a clear flag.
  LoadOptions(program.state);
  EXPECT_TRUE(program.state.SoundEnabled);
  EXPECT_EQ(program.state.options.ToneFrequency(), 440);
  // Channel 2 carries the options file and must be free again after a load.
  EXPECT_FALSE(program.services.files.IsOpen(2));
}

TEST_F(OptionsFileTest, MissingOrShortFileEndsWithExitCode5AndATenTickTone) {
  // The package is shared by all passes, so the missing file (-1, nothing written) has to come
  // first. A file one byte too long, 286, is refused just as 284 is.
  for (const int length : {-1, 284, 286, 0}) {
    SCOPED_TRACE(length);
    if (length >= 0) package.WriteOptionsOfLength(length);
    FakeProgram program = Program();
    EXPECT_EQ(program.EndOf([&] { LoadOptions(program.state); }), 5);
    ASSERT_EQ(program.host.Tones().size(), 1u);
    EXPECT_EQ(program.host.Tones()[0].frequency, 1000);
    // A tick is 1/18.2065 of a second, so 10 / 18.2065 = 0.549254.
    EXPECT_NEAR(program.host.Tones()[0].seconds, 0.549254, 1e-6);  // 10 ticks
  }
}

TEST_F(OptionsFileTest, CheckAcceptsTheVersionTagAndMendsThePositiveSetting) {
  package.WriteNodeConfig({"C:\\PCB"});
  struct Case {
    std::int16_t positiveSetting;
    std::int16_t after;
  };
  // Zero counts as not positive: 0 and -3 both become 5, and 7 is kept.
  for (const Case row : {Case{0, 5}, Case{-3, 5}, Case{7, 7}}) {
    package.WriteOptions({.soundEnabled = false, .positiveSetting = row.positiveSetting});
    FakeProgram program = Program();
    EXPECT_EQ(program.EndOf([&] { CheckConfiguration(program.state); }), std::nullopt);
    EXPECT_EQ(program.state.options.PositiveSetting(), row.after);
    // From the check on the attention tone sounds, whatever the sound flag says.
    EXPECT_TRUE(program.state.SoundEnabled);
    EXPECT_TRUE(program.host.Tones().empty());
    EXPECT_EQ(program.state.errors.FileCode, 5);
    EXPECT_EQ(program.state.errors.LocationCode, 1);
  }
  // The file itself is never written.
  EXPECT_EQ(package.ReadFile("Tolvane.opt"),
            OptionsBytes({.soundEnabled = false, .positiveSetting = 7}));
}

TEST_F(OptionsFileTest, WrongVersionTagIsNotConfiguredWithAToneEvenWhenSoundIsOff) {
  package.WriteNodeConfig({"C:\\PCB"});
  // Between them the tags vary the last character, the digit and the letter's case.
  for (const char* tag : {"v1.0x", "v1.1 ", "V1.0 "}) {
    SCOPED_TRACE(tag);
    package.WriteOptions({.versionTag = tag, .toneFrequency = 500, .soundEnabled = false});
    FakeProgram program = Program();
    EXPECT_EQ(program.EndOf([&] { CheckConfiguration(program.state); }), 10);
    ASSERT_EQ(program.host.Tones().size(), 1u);
    // The 500 comes from the record itself, which is therefore loaded before its tag is refused.
    EXPECT_EQ(program.host.Tones()[0].frequency, 500);
  }
}

}  // namespace
}  // namespace vigilor

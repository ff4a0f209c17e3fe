#include "config/options_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/clock.h"
#include "support/fake_program.h"
#include "support/package_fixture.h"

namespace vigilor {
namespace {

using testing::FakeProgram;
using testing::OptionsBytes;
using testing::OptionsSpec;
using testing::PackageFixture;

// How a step ended: the exit code, or the run-time error number that left it.
template <class Step>
std::optional<int> EndOf(FakeProgram& program, Step&& step) {
  try {
    return program.ExitCodeOf(step);
  } catch (const RunTimeError& error) {
    return error.ErrorNumber();
  }
}

TEST(AttentionTone, FrequencyAndSoundFlagDecideTheTone) {
  struct Case {
    bool soundEnabled;
    std::int16_t frequency;
    int played;  // 0: silent
  };
  const Case cases[] = {{true, 440, 440}, {true, 37, 37},   {true, 6999, 6999}, {true, 7000, 0},
                        {true, 0, 1000},  {true, -5, 1000}, {false, 440, 0},    {false, 0, 0}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.frequency);
    FakeProgram program{{}};
    program.state.SoundEnabled = row.soundEnabled;
    program.state.options.Assign(OptionsBytes({.toneFrequency = row.frequency}));
    AttentionTone(program.state);
    EXPECT_EQ(program.state.errors.LocationCode, 5);
    const auto& tones = program.host.Tones();
    if (row.played == 0) {
      EXPECT_TRUE(tones.empty());
    } else {
      ASSERT_EQ(tones.size(), 1u);
      EXPECT_EQ(tones[0].frequency, row.played);
      EXPECT_NEAR(tones[0].seconds, 0.5 * TickSeconds, 1e-9);
    }
  }
}

TEST(AttentionTone, FrequencyBelowTheSpeakerRangeIsRunTimeError5) {
  FakeProgram program{{}};
  program.state.SoundEnabled = true;
  program.state.options.Assign(OptionsBytes({.toneFrequency = 36}));
  EXPECT_EQ(EndOf(program, [&] { AttentionTone(program.state); }), 5);
}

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

  package.WriteOptions({.toneFrequency = 440, .soundEnabled = true});
  LoadOptions(program.state);
  EXPECT_TRUE(program.state.SoundEnabled);
  EXPECT_EQ(program.state.options.ToneFrequency(), 440);
  EXPECT_FALSE(program.services.files.IsOpen(2));
}

TEST_F(OptionsFileTest, MissingOrShortFileEndsWithExitCode5AndATenTickTone) {
  for (const int length : {-1, 284, 286, 0}) {
    SCOPED_TRACE(length);
    if (length >= 0) package.WriteOptionsOfLength(length);
    FakeProgram program = Program();
    EXPECT_EQ(EndOf(program, [&] { LoadOptions(program.state); }), 5);
    ASSERT_EQ(program.host.Tones().size(), 1u);
    EXPECT_EQ(program.host.Tones()[0].frequency, 1000);
    EXPECT_NEAR(program.host.Tones()[0].seconds, 10 * TickSeconds, 1e-9);
  }
}

TEST_F(OptionsFileTest, CheckAcceptsTheVersionTagAndMendsSetting23) {
  package.WriteNodeConfig({"C:\\PCB"});
  struct Case {
    std::int16_t setting23;
    std::int16_t after;
  };
  for (const Case row : {Case{0, 5}, Case{-3, 5}, Case{7, 7}}) {
    package.WriteOptions({.soundEnabled = false, .setting23 = row.setting23});
    FakeProgram program = Program();
    EXPECT_EQ(EndOf(program, [&] { CheckConfiguration(program.state); }), std::nullopt);
    EXPECT_EQ(program.state.options.Setting23(), row.after);
    // From the check on the attention tone sounds, whatever the sound flag says.
    EXPECT_TRUE(program.state.SoundEnabled);
    EXPECT_TRUE(program.host.Tones().empty());
    EXPECT_EQ(program.state.errors.FileCode, 5);
    EXPECT_EQ(program.state.errors.LocationCode, 1);
  }
  // The file itself is never written.
  EXPECT_EQ(package.ReadFile("Tolvane.opt"), OptionsBytes({.soundEnabled = false, .setting23 = 7}));
}

TEST_F(OptionsFileTest, WrongVersionTagIsNotConfiguredWithAToneEvenWhenSoundIsOff) {
  package.WriteNodeConfig({"C:\\PCB"});
  for (const char* tag : {"v1.0x", "v1.1 ", "V1.0 "}) {
    SCOPED_TRACE(tag);
    package.WriteOptions({.versionTag = tag, .toneFrequency = 500, .soundEnabled = false});
    FakeProgram program = Program();
    EXPECT_EQ(EndOf(program, [&] { CheckConfiguration(program.state); }), 10);
    ASSERT_EQ(program.host.Tones().size(), 1u);
    EXPECT_EQ(program.host.Tones()[0].frequency, 500);
  }
}

}  // namespace
}  // namespace vigilor

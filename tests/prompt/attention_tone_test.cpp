/*
 * Runs AttentionTone against a fake program and reads back the tones its host recorded. The state
 * carries the inputs, a sound flag and an options record, so both are set before the call.
 * Frequencies the speaker cannot go down to surface as a run-time error rather than a tone.
 */
#include "prompt/attention_tone.h"

#include <gtest/gtest.h>

#include <optional>

#include "dos/clock.h"
#include "support/fake_program.h"
#include "support/record_bytes.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

using testing::FakeProgram;
using testing::NodeConfigBytes;
using testing::OptionsBytes;

TEST(AttentionTone, FrequencyAndSoundFlagDecideTheTone) {
  struct Case {
    bool soundEnabled;
    std::int16_t frequency;
    int played;  // 0: silent
  };
  // Both ends of the playable range are here: 37 and 6999 sound as given, 7000 is silent. Zero and
  // negative values fall back to 1000, but only with sound on.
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
  // The error's log goes to the node's directory in the test's tree, not to the host's root.
  const testing::TempTree tree;
  FakeProgram program{{}};
  program.state.nodeConfig.Assign(NodeConfigBytes({tree.Root().string()}));
  program.state.SoundEnabled = true;
  program.state.options.Assign(OptionsBytes({.toneFrequency = 36}));
  // 36 is one below the lowest frequency that plays; EndOf turns the error into its number.
  EXPECT_EQ(program.EndOf([&] { AttentionTone(program.state); }), 5);
  EXPECT_TRUE(tree.Exists("TOLVANE.ERR"));
}

}  // namespace
}  // namespace vigilor

// SPDX-License-Identifier: GPL-2.0-or-later
// Our test drivers on the reference PC refuse the settings they cannot take. (Their plays there,
// held against the song and against the emulated PC, are plays_test's.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/capture_run.h"
#include "support/reference_pc.h"
#include "test_driver_cases.h"

namespace pc_test {
namespace {

using vorn_test::kBiosTickSeconds;
using vorn_test::ReferencePcAvailable;
using vorn_test::RunReferencePc;

// Settings a driver cannot take: entry 2 fails with the driver's code, nothing plays, and
// nothing is left changed.
struct RefusalCase {
  const char* name;
  const char* data_dir;
  std::uint16_t card;
  std::uint16_t irq;
  std::uint16_t port;  // as told to the driver; the card itself answers at 220h
  std::uint16_t error;
};

class ReferenceRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ReferenceRefuses, SettingsItCannotTake) {
  std::string why;
  if (!ReferencePcAvailable(&why)) GTEST_SKIP() << why;
  const RefusalCase& c = GetParam();
  vorn_test::ReferenceSetup setup;
  setup.data_dir = c.data_dir;
  setup.card = c.card;
  setup.irq = c.irq;
  setup.port = c.port;
  setup.card_port = 0x220;
  setup.ticks = 4;
  const vorn_test::ReferenceRun run = RunReferencePc(c.name, setup);
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.outcome, 1);
  EXPECT_EQ(run.load_error, c.error);
  EXPECT_EQ(run.pic_mask_after, run.pic_mask_before);
  EXPECT_EQ(run.vectors_changed, 0);
  EXPECT_TRUE(run.levels.empty());
}

const RefusalCase kRefusals[] = {
    {"square_on_a_sound_blaster", VORN_SPEAKER_SQUARE_DATA, 3, 5, 0x220, 0x81},
    {"pwm_on_a_sound_blaster_pro", VORN_SPEAKER_PWM_DATA, 6, 5, 0x220, 0x81},
    {"direct_on_the_speaker", VORN_SB_DIRECT_DATA, 4, 0, 0x220, 0x81},
    {"direct_at_a_base_with_no_card", VORN_SB_DIRECT_DATA, 3, 5, 0x240, 0x82},
    {"dma_on_irq_2", VORN_SBPRO_DMA_DATA, 6, 2, 0x220, 0x83},
    {"dma_at_a_base_with_no_card", VORN_SBPRO_DMA_DATA, 6, 5, 0x210, 0x82},
};

INSTANTIATE_TEST_SUITE_P(Drivers, ReferenceRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace pc_test

// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC on its own, driven by the routines of probe.asm: far calls and what they
// return, time as the processor spends it, the BIOS and DOS services, the timer, the DSP with
// its DMA, the speaker, the level words, and every way a driver is ended.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/sb_dsp.h"
#include "pc/speaker.h"
#include "platform/files.h"
#include "support/capture_run.h"

namespace pc_test {
namespace {

constexpr std::uint16_t kBlock = 0x0F00;
constexpr std::uint16_t kResult = 0x0E00;
constexpr pc::Ns kStart = 1'000'000'000;
constexpr pc::Ns kMs = 1'000'000;
// A BIOS tick: 65536 timer clocks.
constexpr double kTickNs = 65536.0 * 3e9 / 3579545.0;

enum Slot {
  kCarryAndAx,
  kCopyName,
  kWaitTwoTicks,
  kHaltThreeTimes,
  kTimer1kHz,
  kTimerBack,
  kEndless,
  kCliHlt,
  kBadOpcode,
  kDivideByZero,
  kAamZero,
  kCoprocessor,
  kExitToDos,
  kCreateFile,
  kRunawayTimer,
  kHeavyTimer,
  kOpenName,
  kOpenForWriting,
  kReadFile,
  kMemoryBlocks,
  kVectors,
  kDosFacts,
  kDspProbe,
  kDspDirect,
  kDspAutoDma,
  kDspNoAck,
  kSpeakerTone,
  kHookAndLeave,
  kLevelWords,
  kSayHello,
  kPitLatch,
  kStereoDma,
  kLongPrefixes,
  kManyPrefixes,
  kPitControlRead,
  kOverlongTimer,
  kRepeat1000,
  kRepeatCompare,
  kRepeatEndless,
  kRepeatTimed,
  kWriteTsc,
  kWriteTscPrefixed,
};

std::vector<std::pair<int, std::uint16_t>> levels_written;

void RecordLevel(int word, std::uint16_t value) {
  levels_written.emplace_back(word, value);
}

class MachineTest : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(40000);

  void Start(std::uint16_t card = 3, std::uint16_t irq = 5, pc::LevelSink sink = nullptr) {
    std::ifstream in(PROBE_FILE, std::ios::binary);
    const std::vector<char> code((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(code.empty());
    std::fill(image.begin(), image.end(), 0);
    std::copy(code.begin(), code.end(), image.begin());
    const std::array<std::uint16_t, 5> settings = {card, 60, 1, irq, 0x220};
    for (std::size_t i = 0; i < settings.size(); ++i) {
      image[kBlock + 2 * i] = static_cast<std::uint8_t>(settings[i]);
      image[kBlock + 2 * i + 1] = static_cast<std::uint8_t>(settings[i] >> 8);
    }
    levels_written.clear();
    pc::MachineSetup setup;
    setup.image = image.data();
    setup.image_size = image.size();
    setup.block = kBlock;
    setup.level_sink = sink;
    pc::StartMachine(setup, kStart);
  }

  void TearDown() override { pc::StopMachine(); }

  pc::CallResult Call(Slot slot, const char* name = nullptr) {
    return pc::CallMachine(static_cast<std::uint16_t>(3 * slot), name, pc::MachineTime());
  }

  void RunFor(pc::Ns t) { pc::RunMachineUntil(pc::MachineTime() + t); }

  std::uint16_t Result(int word) const {
    const std::size_t at = kResult + 2U * static_cast<std::size_t>(word);
    return static_cast<std::uint16_t>(image[at] | image[at + 1] << 8);
  }
};

TEST_F(MachineTest, AFarCallReturnsItsCarryAndAxAndTheMachineIdlesAgain) {
  Start();
  const pc::CallResult r = Call(kCarryAndAx);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 0x1234);
  // The slot's jump, five instructions and the return trap's HLT.
  EXPECT_EQ(r.took, 7 * pc::kNsPerInstruction);
  EXPECT_FALSE(pc::DriverEnded());
  EXPECT_EQ(Call(kCarryAndAx).ax, 0x1234);
}

TEST_F(MachineTest, EntryTwoFindsTheNameAtDsDx) {
  Start();
  for (const std::string& name : {std::string("VORN2_1.dat"), std::string(254, 'x')}) {
    const pc::CallResult r = Call(kCopyName, name.c_str());
    EXPECT_EQ(r.ax, name.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[kResult])), name);
  }
}

// The default timer counts the BIOS ticks at 18.2 Hz from power-on; a driver that waits for
// them inside a call, polling or halted, finds the time it asked for.
TEST_F(MachineTest, TimeMovesWithTheProcessorAndTheBiosCountsItsTicks) {
  Start();
  const pc::CallResult two = Call(kWaitTwoTicks);
  EXPECT_NEAR(static_cast<double>(two.took), 2 * kTickNs, 200e3);
  EXPECT_EQ(pc::Read32(pc::Linear(pc::kBiosDataSegment, pc::kTickCountOffset)), 2U);
  const pc::CallResult three = Call(kHaltThreeTimes);
  EXPECT_NEAR(static_cast<double>(three.took), 3 * kTickNs, 200e3);
  EXPECT_EQ(pc::Read32(pc::Linear(pc::kBiosDataSegment, pc::kTickCountOffset)), 5U);
  RunFor(10 * 1000 * kMs);
  EXPECT_EQ(pc::Read32(pc::Linear(pc::kBiosDataSegment, pc::kTickCountOffset)), 187U);
}

TEST_F(MachineTest, TheTimerInterruptsAtTheRateProgrammed) {
  Start();
  Call(kTimer1kHz);
  RunFor(1000 * kMs);
  EXPECT_NEAR(Result(0), 1000, 1);
  Call(kTimerBack);
  const std::uint32_t ticks = pc::Read32(pc::Linear(pc::kBiosDataSegment, pc::kTickCountOffset));
  RunFor(1000 * kMs);
  EXPECT_NEAR(Result(0), 1000, 1);
  EXPECT_NEAR(pc::Read32(pc::Linear(pc::kBiosDataSegment, pc::kTickCountOffset)) - ticks, 18, 1);
}

TEST_F(MachineTest, TheTimersControlPortReadsAsNothing) {
  Start();
  Call(kPitControlRead);
  EXPECT_EQ(Result(0), 0xFFFF);
  EXPECT_NEAR(Result(1), 1000, 2);
}

TEST_F(MachineTest, ChannelTwoIsLatchedAndReadBack) {
  Start();
  Call(kPitLatch);
  EXPECT_EQ(Result(0), 1000);
  // 100 LOOPs, 5 us, are 6 clocks of the timer.
  EXPECT_NEAR(Result(1), 1000 - 6, 1);
  // Output high, a count in place, both bytes, mode 2.
  EXPECT_EQ(Result(2) & 0xFF, 0xB4);
}

TEST_F(MachineTest, EachMisbehaviourEndsTheDriver) {
  struct Case {
    Slot slot;
    bool in_interrupt;  // the call returns; the interrupts that follow misbehave
    pc::EndReason reason;
  };
  const Case cases[] = {
      {kEndless, false, pc::EndReason::kCallBudget},
      {kCliHlt, false, pc::EndReason::kHaltWithInterruptsOff},
      {kBadOpcode, false, pc::EndReason::kInvalidOpcode},
      {kDivideByZero, false, pc::EndReason::kDivideError},
      {kAamZero, false, pc::EndReason::kDivideError},
      {kCoprocessor, false, pc::EndReason::kX87},
      {kLongPrefixes, false, pc::EndReason::kInvalidOpcode},
      {kWriteTsc, false, pc::EndReason::kInvalidOpcode},
      {kWriteTscPrefixed, false, pc::EndReason::kInvalidOpcode},
      {kRepeatEndless, false, pc::EndReason::kCallBudget},
      {kExitToDos, false, pc::EndReason::kTerminated},
      {kCreateFile, false, pc::EndReason::kDosNotOffered},
      {kRunawayTimer, true, pc::EndReason::kHandlerBudget},
      {kHeavyTimer, true, pc::EndReason::kInterruptLoad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(pc::EndReasonName(c.reason)) + " from slot " + std::to_string(c.slot));
    Start();
    const pc::CallResult r = Call(c.slot);
    if (c.in_interrupt) {
      EXPECT_FALSE(pc::DriverEnded());
      RunFor(2000 * kMs);
    } else if (c.reason == pc::EndReason::kCallBudget) {
      EXPECT_EQ(r.took, pc::kCallTimeLimit);
    } else {
      EXPECT_LT(r.took, kMs);
    }
    ASSERT_TRUE(pc::DriverEnded());
    EXPECT_EQ(*pc::DriverEnded(), c.reason);
    // Nothing runs any more: no call, and no interrupt.
    const pc::Ns stopped = pc::MachineTime();
    EXPECT_EQ(Call(kCarryAndAx).ax, 0);
    RunFor(1000 * kMs);
    EXPECT_EQ(pc::MachineTime(), stopped);
    pc::StopMachine();
  }
}

TEST_F(MachineTest, AnInstructionOfFifteenBytesStillRuns) {
  Start();
  const pc::CallResult r = Call(kManyPrefixes);
  EXPECT_FALSE(pc::DriverEnded());
  EXPECT_EQ(r.ax, 0x1234);
}

// A repeated string instruction takes an instruction's time a repetition, and the interrupts
// that fall due meanwhile come in the middle of it; it goes on where it was, and a comparison
// still ends it where the bytes differ.
TEST_F(MachineTest, ARepeatedInstructionTakesItsRepetitionsTime) {
  Start();
  const pc::CallResult r = Call(kRepeat1000);
  EXPECT_EQ(r.ax, 0);
  // The slot's jump, 5 instructions, 1000 repetitions, 3 instructions, the return trap's HLT.
  EXPECT_EQ(r.took, (1 + 5 + 1000 + 3 + 1) * pc::kNsPerInstruction);
  const pc::CallResult timed = Call(kRepeatTimed);
  ASSERT_FALSE(pc::DriverEnded()) << pc::EndReasonText(*pc::DriverEnded());
  EXPECT_NEAR(static_cast<double>(timed.took), 3e6, 0.1e6);
  EXPECT_NEAR(Result(0), 3, 1);
  EXPECT_EQ(Result(1), 0);
  Call(kRepeatCompare);
  EXPECT_EQ(Result(1), 30000);
  EXPECT_EQ(Result(2), 10000);
  EXPECT_FALSE(pc::DriverEnded());
}

// Interrupts that fall due by the moment asked all begin by it, and a handler that is still
// running then ends past it; what falls due meanwhile waits for the next run.
TEST_F(MachineTest, TheInterruptsRunUpToTheMomentAsked) {
  Start();
  Call(kOverlongTimer);
  for (int run = 0; run < 20; ++run) {
    const pc::Ns until = pc::MachineTime() + 10 * kMs;
    pc::RunMachineUntil(until);
    ASSERT_FALSE(pc::DriverEnded());
    EXPECT_GE(pc::MachineTime(), until);
    EXPECT_LT(pc::MachineTime(), until + 2 * kMs);
  }
}

TEST_F(MachineTest, TheEndSaysWhereAndWhy) {
  Start();
  Call(kBadOpcode);
  EXPECT_EQ(pc::EndReasonText(pc::EndReason::kInvalidOpcode).substr(0, 31),
            "an invalid instruction at 2000:");
  Start();
  Call(kCreateFile);
  EXPECT_EQ(pc::EndReasonText(pc::EndReason::kDosNotOffered).substr(0, 49),
            "a DOS function this PC does not offer (function 3");
}

TEST_F(MachineTest, FilesAreReadOnlyAndOnlyInTheDataFolder) {
  const std::string dir = vorn_test::FreshDirectory("pc-files");
  const std::string outside = vorn_test::FreshDirectory("pc-files-outside");
  vorn_test::WriteFile(dir + "/SONG.DAT", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'});
  vorn_test::WriteFile(outside + "/SECRET.DAT", {'S'});
  std::filesystem::create_directory(dir + "/sub");
  vorn_test::WriteFile(dir + "/sub/SONG.DAT", {'X'});
  platform::SetDataDirectories({dir});
  const std::string up = "../" + std::filesystem::path(outside).filename().string() + "/SECRET.DAT";
  struct Case {
    std::string name;
    std::uint16_t error;  // 0: opened
  };
  const Case cases[] = {
      {"SONG.DAT", 0},     {"NONE.DAT", 2},     {"", 2},
      {"SO*.DAT", 2},      {"..\\SONG.DAT", 3}, {up, 3},
      {"C:SONG.DAT", 3},   {"C:\\SONG.DAT", 3}, {outside + "/SECRET.DAT", 3},
      {"sub/SONG.DAT", 3}, {"..", 5},           {"sub", 5},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pc::CallResult r = Call(kOpenName, c.name.c_str());
    EXPECT_EQ(r.carry, c.error != 0);
    if (c.error) {
      EXPECT_EQ(r.ax, c.error);
    } else {
      EXPECT_GE(r.ax, 5);
    }
  }
  const pc::CallResult write = Call(kOpenForWriting, "SONG.DAT");
  EXPECT_TRUE(write.carry);
  EXPECT_EQ(write.ax, 5);
  const pc::CallResult read = Call(kReadFile, "SONG.DAT");
  ASSERT_FALSE(read.carry) << read.ax;
  EXPECT_EQ(Result(0), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[kResult + 8]), 10), "ABCDEFGHIJ");
  EXPECT_EQ(Result(1), 8);
  EXPECT_EQ(Result(2), 0);
  EXPECT_EQ(image[kResult + 6], 'I');
  platform::SetDataDirectories({"."});
}

TEST_F(MachineTest, MemoryBlocksComeFromAnArenaOfConventionalMemory) {
  Start();
  Call(kMemoryBlocks);
  // The arena starts right behind DriverImage's 2500 paragraphs, and ends at A000h.
  const std::uint16_t first = pc::kImageSegment + 2500 + 1;
  EXPECT_EQ(Result(0), first);
  EXPECT_EQ(Result(1), 0xA000 - (first - 1) - 1 - 0x101);
  EXPECT_EQ(Result(2), 8);
  EXPECT_EQ(Result(3), first + 0x101);
  EXPECT_EQ(Result(4), 8);  // the block after it is taken
  EXPECT_EQ(Result(5), 0);  // freed
  EXPECT_EQ(Result(6), 9);  // not a block any more
  EXPECT_EQ(Result(7), first);
}

TEST_F(MachineTest, VectorsVersionDateAndTime) {
  Start();
  Call(kVectors);
  EXPECT_EQ(Result(0), 0xE000);
  EXPECT_EQ(Result(1), pc::kRomSegment);
  EXPECT_EQ(pc::VectorAt(0x60), std::uint32_t{pc::kImageSegment} << 16 | 0x1234);
  Call(kDosFacts);
  EXPECT_EQ(Result(0), 0x0005);
  EXPECT_EQ(Result(1), 1995);
  EXPECT_EQ(Result(2), 0x0311);
  EXPECT_EQ(Result(3) & 0xFF, 5);
  EXPECT_EQ(Result(4), 0);
  EXPECT_EQ(Result(5), 0);
}

TEST_F(MachineTest, TheScreenOutputIsKept) {
  Start();
  Call(kSayHello);
  EXPECT_EQ(pc::TakeDosOutput(), "Hello!\r\n");
  EXPECT_EQ(pc::TakeDosOutput(), "");
}

TEST_F(MachineTest, TheDspAnswersAsTheCardChosen) {
  struct Case {
    std::uint16_t card;
    std::array<std::uint8_t, 3> answers;
  };
  for (const Case& c : {Case{3, {0xAA, 2, 1}}, Case{6, {0xAA, 3, 2}}}) {
    SCOPED_TRACE(c.card);
    Start(c.card);
    Call(kDspProbe);
    EXPECT_EQ(image[kResult], c.answers[0]);
    EXPECT_EQ(image[kResult + 2], c.answers[1]);
    EXPECT_EQ(image[kResult + 3], c.answers[2]);
  }
}

TEST_F(MachineTest, ThereIsNoDspWithTheSpeaker) {
  Start(4, 0);
  EXPECT_EQ(pc::DspPresent(), pc::DspModel::kNone);
}

TEST_F(MachineTest, DirectOutputSetsTheDac) {
  Start();
  Call(kDspDirect);
  const pc::DacOutput out = pc::DspOutputAt(pc::MachineTime());
  EXPECT_TRUE(out.speaker);
  EXPECT_EQ(out.left, 0xC0);
  EXPECT_EQ(out.right, 0xC0);
}

// 10000 bytes a second in blocks of 128: 78 blocks, each raising IRQ 5; a handler that does not
// acknowledge the DSP gets one.
TEST_F(MachineTest, AutoInitialisedDmaRaisesTheIrqAtEachBlock) {
  Start();
  Call(kDspAutoDma);
  RunFor(1000 * kMs);
  EXPECT_NEAR(Result(0), 78, 1);
  Start();
  Call(kDspNoAck);
  RunFor(1000 * kMs);
  EXPECT_EQ(Result(0), 1);
}

TEST_F(MachineTest, TheProsMixerPlaysStereoWithoutItsFilter) {
  Start(6);
  Call(kStereoDma);
  RunFor(10 * kMs);
  pc::DacOutput out = pc::DspOutputAt(pc::MachineTime());
  EXPECT_EQ(out.left, 0x20);
  EXPECT_EQ(out.right, 0xE0);
  EXPECT_FALSE(out.filter);
  Start(6);
  Call(kDspAutoDma);
  RunFor(10 * kMs);
  out = pc::DspOutputAt(pc::MachineTime());
  EXPECT_EQ(out.left, out.right);
  EXPECT_TRUE(out.filter);
}

TEST_F(MachineTest, TheSpeakerFollowsChannelTwo) {
  Start(4, 0);
  const pc::Ns from = pc::MachineTime();
  EXPECT_EQ(pc::SpeakerDriven(from - kMs, from), 0);
  Call(kSpeakerTone);
  const pc::Ns on = pc::MachineTime();
  EXPECT_TRUE(pc::SpeakerUsed());
  // Mode 3 with an odd count: high for 597 of the 1193 clocks of each period (give or take
  // the part of one period).
  EXPECT_NEAR(pc::SpeakerDriven(on, on + 10'000 * kMs), 10e9 * 597 / 1193, 0.6e6);
}

TEST_F(MachineTest, LevelWordsGoToTheSinkAndReadBackAsWritten) {
  Start(3, 5, RecordLevel);
  Call(kLevelWords);
  EXPECT_EQ(levels_written, (std::vector<std::pair<int, std::uint16_t>>{{0, 37}, {1, 5}}));
  EXPECT_EQ(Result(0), 37);
  EXPECT_EQ(image[kBlock + 12], 0);  // the sink stores them, when they are heard
  Start();
  Call(kLevelWords);
  EXPECT_EQ(image[kBlock + 12], 37);
  EXPECT_EQ(image[kBlock + 14], 5);
}

// A DriverBlock at an odd offset: its level words are written through, a byte at a time, and
// an aligned word across the last of them writes both its bytes and nothing else.
TEST(Memory, LevelWordsAtAnOddOffsetAreWrittenThrough) {
  std::vector<std::uint8_t> image(40000);
  constexpr std::uint32_t kBase = pc::Linear(pc::kImageSegment, 0);
  constexpr std::uint32_t kLevels = 0x0F01 + 12;
  levels_written.clear();
  pc::ResetMemory();
  pc::MapImage(image.data(), kBase, static_cast<std::uint32_t>(image.size()));
  pc::DivertLevelWords(kLevels, RecordLevel);
  pc::Write16(kBase + kLevels + 7, 0xABCD);
  pc::Write16(kBase + kLevels + 1, 0x1234);
  EXPECT_TRUE(levels_written.empty());
  EXPECT_EQ(image[kLevels + 7], 0xCD);
  EXPECT_EQ(image[kLevels + 8], 0xAB);
  EXPECT_EQ(pc::Read16(kBase + kLevels + 1), 0x1234);
  EXPECT_EQ(pc::Read8(kBase + kLevels + 7), 0xCD);
  pc::UnmapImage();
}

// Words and double words are read and written as their bytes wherever they fall: in RAM, across
// pages, across the edges of the image and of the level words, across the start of the ROM
// (which keeps its bytes) and across the end of the megabyte.
TEST(Memory, WideAccessesAreTheirBytes) {
  std::vector<std::uint8_t> image(40000);
  constexpr std::uint32_t kBase = pc::Linear(pc::kImageSegment, 0);
  levels_written.clear();
  pc::ResetMemory();
  pc::MapImage(image.data(), kBase, static_cast<std::uint32_t>(image.size()));
  pc::DivertLevelWords(kBlock + 12, RecordLevel);
  const std::uint32_t places[] = {0x500,
                                  0x5FE,
                                  0x5FF,
                                  kBase - 3,
                                  kBase + 0xFD,
                                  kBase + 39997,
                                  kBase + kBlock + 10,
                                  kBase + kBlock + 17,
                                  pc::kRomBase - 2,
                                  pc::kMemoryBytes - 1};
  std::uint32_t value = 0x44332211;
  for (const std::uint32_t at : places) {
    for (const int width : {2, 4}) {
      SCOPED_TRACE(std::to_string(at) + " width " + std::to_string(width));
      std::array<std::uint8_t, 4> before{};
      for (std::uint32_t i = 0; i < 4; ++i) before[i] = pc::Read8(at + i);
      value += 0x01010101;
      if (width == 2) {
        pc::Write16(at, static_cast<std::uint16_t>(value));
      } else {
        pc::Write32(at, value);
      }
      for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t byte = (at + i) & pc::kAddressMask;
        const bool written = static_cast<int>(i) < width && byte < pc::kRomBase;
        EXPECT_EQ(pc::Read8(byte),
                  written ? static_cast<std::uint8_t>(value >> (8 * i)) : before[i])
            << "byte " << i;
      }
      EXPECT_EQ(pc::Read16(at), pc::Read8(at) | pc::Read8(at + 1) << 8);
      EXPECT_EQ(pc::Read32(at), pc::Read16(at) | std::uint32_t{pc::Read16(at + 2)} << 16);
    }
  }
  EXPECT_FALSE(levels_written.empty());
  pc::UnmapImage();
}

TEST_F(MachineTest, AVectorLeftInTheImageIsSeen) {
  Start();
  EXPECT_FALSE(pc::DriverStillHooked());
  Call(kTimer1kHz);
  EXPECT_TRUE(pc::DriverStillHooked());
  Call(kTimerBack);
  EXPECT_FALSE(pc::DriverStillHooked());
  Call(kHookAndLeave);
  EXPECT_TRUE(pc::DriverStillHooked());
}

TEST_F(MachineTest, TheMegabyteWrapsAndTheRomStays) {
  Start();
  pc::Write8(pc::kMemoryBytes + 0x500, 0x5A);
  EXPECT_EQ(pc::Read8(0x500), 0x5A);
  const std::uint8_t rom = pc::Read8(pc::Linear(pc::kRomSegment, 0xE000));
  pc::Write8(pc::Linear(pc::kRomSegment, 0xE000), static_cast<std::uint8_t>(~rom));
  EXPECT_EQ(pc::Read8(pc::Linear(pc::kRomSegment, 0xE000)), rom);
  pc::Write8(pc::Linear(pc::kImageSegment, 39999), 0x77);
  EXPECT_EQ(image[39999], 0x77);
}

}  // namespace
}  // namespace pc_test

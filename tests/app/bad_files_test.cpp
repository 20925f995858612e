// SPDX-License-Identifier: GPL-2.0-or-later
// The two data files in every bad shape, and too little memory: each case runs the whole program
// headless from a folder holding the files it makes, and is judged by what a person would see
// and hear: a run-time error report before any graphics, a show without music, or the show with
// its music.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/data_cases.h"

namespace {

using vorn_test::Bytes;
using vorn_test::FileShape;

enum class Outcome {
  kStop,    // "Runtime error NNN at PLACE." and exit code NNN, before any graphics
  kSilent,  // the whole show and the end screen, without music; exit code 0
  kMusic,   // the whole show with its music; exit code 0
  kEither,  // the whole show, with music or without; exit code 0
};

void ExpectOutcome(const vorn_test::ShowRun& run, Outcome outcome, int code,
                   const std::string& place, const std::string& says) {
  const std::string& err = run.process.err;
  if (outcome == Outcome::kStop) {
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at %s.\r\n", code, place.c_str());
    EXPECT_EQ(run.process.exit_code, code) << err;
    EXPECT_EQ(run.process.out, report);
    EXPECT_EQ(run.modes, (std::vector<long>{3})) << "graphics appeared";
    // The plain explanation names the file and what is wrong with it.
    EXPECT_NE(err.find(place), std::string::npos) << err;
    EXPECT_NE(err.find(says), std::string::npos) << err;
    EXPECT_FALSE(run.sound_heard);
    return;
  }
  EXPECT_EQ(run.process.exit_code, 0) << err;
  EXPECT_EQ(run.process.out, "");
  EXPECT_EQ(err, "") << "a driver or song that cannot be used is never reported";
  EXPECT_EQ(run.modes, (std::vector<long>{3, 19, 3}));
  EXPECT_EQ(run.summary.at("ended").text, "exit");
  EXPECT_GT(run.levels_read, 0);
  ASSERT_TRUE(run.song_error.has_value()) << "the song load was not answered";
  switch (outcome) {
    case Outcome::kSilent:
      EXPECT_NE(*run.song_error, 0);
      EXPECT_FALSE(run.sound_heard);
      // The meter shows whatever the driver block holds, unchanging.
      EXPECT_TRUE(run.levels_steady) << "the levels moved without music";
      break;
    case Outcome::kMusic:
      EXPECT_EQ(*run.song_error, 0);
      EXPECT_TRUE(run.sound_heard);
      EXPECT_GT(run.distinct_levels, 4) << "the meter did not follow the music";
      break;
    default:
      if (*run.song_error != 0) {
        EXPECT_FALSE(run.sound_heard);
      }
      break;
  }
}

// --- The driver file ---------------------------------------------------------------------------

Bytes Prefix(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
}

// The shipped driver's image padded with zeros to n image bytes (its record unchanged),
// scrambled for that length, then `tail` more bytes of junk that the loader never reads.
Bytes DriverOfLength(std::size_t n, std::size_t tail = 0) {
  vorn_test::DriverParts parts = vorn_test::ShippedDriverParts();
  parts.image.resize(n, 0);
  Bytes file = vorn_test::DriverFile(parts);
  const Bytes junk = vorn_test::RandomBytes(tail, 7);
  file.insert(file.end(), junk.begin(), junk.end());
  return file;
}

// The shipped driver with some entry offsets changed.
Bytes DriverWithEntries(std::initializer_list<std::pair<int, std::uint16_t>> changes) {
  vorn_test::DriverParts parts = vorn_test::ShippedDriverParts();
  for (const auto& [entry, offset] : changes)
    parts.entries[static_cast<std::size_t>(entry)] = offset;
  return vorn_test::DriverFile(parts);
}

// The shipped driver with DriverBlock moved to `offset`, both in its record and in entry 6;
// the image is padded to the whole block.
Bytes DriverWithBlockAt(std::uint16_t offset) {
  vorn_test::DriverParts parts = vorn_test::ShippedDriverParts();
  parts.image.resize(40000, 0);
  parts.image[10] = static_cast<std::uint8_t>(offset & 0xFF);
  parts.image[11] = static_cast<std::uint8_t>(offset >> 8);
  parts.entries[6] = offset;
  return vorn_test::DriverFile(parts);
}

// 16-bit real-mode code of our own at every entry: "mov ax, 1234h; stc; retf", a song load
// that fails with 1234h when it runs, in a pad of NOPs, behind a DriverBlock of zeros.
Bytes ForeignRealModeDriver() {
  vorn_test::DriverParts parts;
  parts.image.assign(4096, 0x90);  // nop
  parts.entries = {0, 16, 32, 48, 64, 80, 2048};
  const Bytes code = {0xB8, 0x34, 0x12, 0xF9, 0xCB};
  for (std::size_t e = 1; e <= 5; ++e) {
    std::copy(code.begin(), code.end(), parts.image.begin() + parts.entries[e]);
  }
  std::fill(parts.image.begin() + 2048, parts.image.begin() + 2068, 0);
  return vorn_test::DriverFile(parts);
}

// Another program's machine code: 40000 bytes of a system binary, with the entries pointing
// into them, scrambled so that the loaded image is that code.
Bytes SystemBinaryDriver() {
  for (const char* path : {"/bin/true", "/usr/bin/true", "/bin/ls"}) {
    const std::string binary = vorn_test::ReadFile(path);
    if (binary.size() < 8192) continue;
    vorn_test::DriverParts parts;
    const std::size_t from = binary.size() > 44096 ? 4096 : 0;
    parts.image.assign(
        binary.begin() + static_cast<std::ptrdiff_t>(from),
        binary.begin() + static_cast<std::ptrdiff_t>(std::min(binary.size(), from + 40000)));
    parts.entries = {0, 0x10, 0x100, 0x200, 0x300, 0x400, 0x800};
    return vorn_test::DriverFile(parts);
  }
  return vorn_test::RandomBytes(40014, 3);
}

struct DriverCase {
  const char* name;
  std::function<FileShape()> file;
  Outcome outcome;
  int code = 0;
  const char* says = "";
  bool unprivileged = false;  // run as another user (permissions do not hold for root)
  long song_error = -1;       // the song load's error, when the file's code gives it
};

void PrintTo(const DriverCase& c, std::ostream* os) {
  *os << c.name;
}

class DriverFileCase : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DriverFileCase, EndsAsItShould) {
  const DriverCase& c = GetParam();
  if (c.unprivileged && ::geteuid() == 0 && !vorn_test::CanDropPrivileges()) {
    GTEST_SKIP() << "running as root without setpriv: file permissions cannot be tested";
  }
  ASSERT_GE(vorn_test::ShippedDriverFile().size(), 14u) << "the build has no driver file";
  const std::string name = std::string("hardening/driver-") + c.name;
  const std::string dir =
      vorn_test::DataFolder(name + "-data", c.file(), FileShape::Of(vorn_test::ShippedSong()));
  const std::vector<std::string> prefix = c.unprivileged && ::geteuid() == 0
                                              ? vorn_test::AsUnprivilegedUser()
                                              : std::vector<std::string>{};
  const auto run =
      vorn_test::RunShow(name, {"--dir", dir, "--keys", vorn_test::KeysEndingShowAt(4)}, prefix);
  ExpectOutcome(run, c.outcome, c.code, vorn_test::kDriverName, c.says);
  if (c.song_error >= 0) {
    EXPECT_EQ(run.song_error, c.song_error) << "the file's code did not run as written";
  }
}

const Bytes& Shipped() {
  static const Bytes file = vorn_test::ShippedDriverFile();
  return file;
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, DriverFileCase,
    ::testing::Values(
        DriverCase{"missing", [] { return FileShape::Missing(); }, Outcome::kStop, 2,
                   "file not found"},
        DriverCase{"directory", [] { return FileShape::Directory(); }, Outcome::kStop, 5,
                   "access denied"},
        DriverCase{"unreadable", [] { return FileShape::Unreadable(Shipped()); }, Outcome::kStop, 5,
                   "access denied", true},
        DriverCase{"fifo", [] { return FileShape::Fifo(); }, Outcome::kStop, 5, "access denied"},
        DriverCase{"device", [] { return FileShape::Link("/dev/zero"); }, Outcome::kStop, 5,
                   "access denied"},
        DriverCase{"danglingLink", [] { return FileShape::Link("nowhere.dat"); }, Outcome::kStop, 2,
                   "file not found"},
        DriverCase{"linkLoop", [] { return FileShape::Link("VORN2_2.dat"); }, Outcome::kStop, 3,
                   "path not found"},
        DriverCase{"bytes0", [] { return FileShape::Of({}); }, Outcome::kStop, 100, "too short"},
        DriverCase{"bytes1", [] { return FileShape::Of(Prefix(Shipped(), 1)); }, Outcome::kStop,
                   100, "too short"},
        DriverCase{"bytes13", [] { return FileShape::Of(Prefix(Shipped(), 13)); }, Outcome::kStop,
                   100, "too short"},
        // A head with no image, or an image too short to be a driver, loads and is never run.
        DriverCase{"bytes14", [] { return FileShape::Of(Prefix(Shipped(), 14)); },
                   Outcome::kSilent},
        DriverCase{"bytes15", [] { return FileShape::Of(Prefix(Shipped(), 15)); },
                   Outcome::kSilent},
        DriverCase{"bytes16", [] { return FileShape::Of(Prefix(Shipped(), 16)); },
                   Outcome::kSilent},
        DriverCase{"shipped", [] { return FileShape::Of(Shipped()); }, Outcome::kMusic},
        DriverCase{"truncated",
                   [] { return FileShape::Of(Prefix(Shipped(), Shipped().size() - 1)); },
                   Outcome::kSilent},
        // The driver at the longest lengths: the image's length changes its scrambling, and
        // nothing past file offset 40014 is read.
        DriverCase{"driver40013", [] { return FileShape::Of(DriverOfLength(39999)); },
                   Outcome::kMusic},
        DriverCase{"driver40014", [] { return FileShape::Of(DriverOfLength(40000)); },
                   Outcome::kMusic},
        DriverCase{"driver40015", [] { return FileShape::Of(DriverOfLength(40000, 1)); },
                   Outcome::kMusic},
        DriverCase{"driver10MB",
                   [] { return FileShape::Of(DriverOfLength(40000, 10485760 - 40014)); },
                   Outcome::kMusic},
        DriverCase{"random40013", [] { return FileShape::Of(vorn_test::RandomBytes(40013, 11)); },
                   Outcome::kSilent},
        DriverCase{"random40014", [] { return FileShape::Of(vorn_test::RandomBytes(40014, 12)); },
                   Outcome::kSilent},
        DriverCase{"random40015", [] { return FileShape::Of(vorn_test::RandomBytes(40015, 13)); },
                   Outcome::kSilent},
        DriverCase{"random10MB", [] { return FileShape::Of(vorn_test::RandomBytes(10485760, 14)); },
                   Outcome::kSilent},
        DriverCase{"zeros40014", [] { return FileShape::Zeros(40014); }, Outcome::kSilent},
        DriverCase{"random2000", [] { return FileShape::Of(vorn_test::RandomBytes(2000, 15)); },
                   Outcome::kSilent},
        DriverCase{"shippedUnscrambled",
                   [] {
                     vorn_test::DriverParts parts = vorn_test::ShippedDriverParts();
                     Bytes file = Prefix(Shipped(), 14);
                     file.insert(file.end(), parts.image.begin(), parts.image.end());
                     return FileShape::Of(file);
                   },
                   Outcome::kSilent},
        // Machine code of the period runs on the emulated PC: every entry fails with 1234h.
        DriverCase{"realModeCode", [] { return FileShape::Of(ForeignRealModeDriver()); },
                   Outcome::kSilent, 0, "", false, 0x1234},
        DriverCase{"systemBinary", [] { return FileShape::Of(SystemBinaryDriver()); },
                   Outcome::kSilent},
        // Entries that point past the loaded image, or past the block, run nothing.
        DriverCase{"entriesPastImage",
                   [] {
                     return FileShape::Of(DriverWithEntries(
                         {{1, 39000}, {2, 39008}, {3, 39016}, {4, 39024}, {5, 39032}}));
                   },
                   Outcome::kSilent},
        DriverCase{"entriesPastBlock",
                   [] {
                     return FileShape::Of(DriverWithEntries(
                         {{1, 65535}, {2, 65528}, {3, 40000}, {4, 39996}, {5, 65535}}));
                   },
                   Outcome::kSilent},
        DriverCase{
            "songEntryAtRecordEnd",
            [] {
              // The song load's entry on the image's last bytes: its record runs out.
              const std::size_t n = vorn_test::ShippedDriverParts().image.size();
              return FileShape::Of(DriverWithEntries({{2, static_cast<std::uint16_t>(n - 4)}}));
            },
            Outcome::kSilent},
        DriverCase{"blockAtOddOffset",
                   [] {
                     const auto parts = vorn_test::ShippedDriverParts();
                     return FileShape::Of(DriverWithEntries(
                         {{6, static_cast<std::uint16_t>(parts.entries[6] + 1)}}));
                   },
                   Outcome::kSilent},
        DriverCase{"blockPast39980", [] { return FileShape::Of(DriverWithBlockAt(39982)); },
                   Outcome::kSilent},
        DriverCase{"blockOddPast39980", [] { return FileShape::Of(DriverWithBlockAt(39995)); },
                   Outcome::kSilent},
        DriverCase{"blockEntryPastBlock",
                   [] {
                     return FileShape::Of(DriverWithEntries({{6, 65534}}));
                   },
                   Outcome::kSilent},
        DriverCase{"blockAt39980", [] { return FileShape::Of(DriverWithBlockAt(39980)); },
                   Outcome::kMusic}),
    [](const ::testing::TestParamInfo<DriverCase>& p) { return std::string(p.param.name); });

// --- The song file -----------------------------------------------------------------------------

// The shipped song with every sample claiming the longest length and loop.
Bytes SongWithAbsurdSamples() {
  Bytes song = vorn_test::ShippedSong();
  for (std::size_t i = 0; i < 31; ++i) {
    const std::size_t at = 20 + 30 * i + 22;
    for (std::size_t k = 0; k < 2; ++k) song[at + k] = 0xFF;  // length
    song[at + 4] = 0xFF;                                      // repeat start
    song[at + 5] = 0xFE;
    for (std::size_t k = 6; k < 8; ++k) song[at + k] = 0xFF;  // repeat length
  }
  return song;
}

// The shipped song with the longest order list, naming the highest pattern number everywhere.
Bytes SongWithAbsurdPatterns() {
  Bytes song = vorn_test::ShippedSong();
  song[950] = 128;
  for (std::size_t i = 0; i < 128; ++i) song[952 + i] = 127;
  return song;
}

struct SongCase {
  const char* name;
  std::function<FileShape()> file;
  Outcome outcome;
  bool unprivileged = false;
};

void PrintTo(const SongCase& c, std::ostream* os) {
  *os << c.name;
}

class SongFileCase : public ::testing::TestWithParam<SongCase> {};

// A song that cannot be loaded is never reported: the show goes on without music.
TEST_P(SongFileCase, TheShowGoesOn) {
  const SongCase& c = GetParam();
  if (c.unprivileged && ::geteuid() == 0 && !vorn_test::CanDropPrivileges()) {
    GTEST_SKIP() << "running as root without setpriv: file permissions cannot be tested";
  }
  ASSERT_GT(vorn_test::ShippedSong().size(), 1084u) << "the build has no song";
  const std::string name = std::string("hardening/song-") + c.name;
  const std::string dir = vorn_test::DataFolder(name + "-data", FileShape::Of(Shipped()), c.file());
  const std::vector<std::string> prefix = c.unprivileged && ::geteuid() == 0
                                              ? vorn_test::AsUnprivilegedUser()
                                              : std::vector<std::string>{};
  const auto run =
      vorn_test::RunShow(name, {"--dir", dir, "--keys", vorn_test::KeysEndingShowAt(4)}, prefix);
  ExpectOutcome(run, c.outcome, 0, "", "");
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, SongFileCase,
    ::testing::Values(
        SongCase{"missing", [] { return FileShape::Missing(); }, Outcome::kSilent},
        SongCase{"empty", [] { return FileShape::Of({}); }, Outcome::kSilent},
        SongCase{"directory", [] { return FileShape::Directory(); }, Outcome::kSilent},
        SongCase{"fifo", [] { return FileShape::Fifo(); }, Outcome::kSilent},
        SongCase{"device", [] { return FileShape::Link("/dev/zero"); }, Outcome::kSilent},
        SongCase{"linkLoop", [] { return FileShape::Link("VORN2_1.dat"); }, Outcome::kSilent},
        SongCase{"unreadable", [] { return FileShape::Unreadable(vorn_test::ShippedSong()); },
                 Outcome::kSilent, true},
        SongCase{"random", [] { return FileShape::Of(vorn_test::RandomBytes(75000, 21)); },
                 Outcome::kSilent},
        SongCase{"headerOnly", [] { return FileShape::Of(Prefix(vorn_test::ShippedSong(), 1084)); },
                 Outcome::kEither},
        SongCase{"truncatedInPatterns",
                 [] { return FileShape::Of(Prefix(vorn_test::ShippedSong(), 3000)); },
                 Outcome::kEither},
        SongCase{"truncatedInSamples",
                 [] {
                   const Bytes song = vorn_test::ShippedSong();
                   return FileShape::Of(Prefix(song, song.size() * 3 / 4));
                 },
                 Outcome::kEither},
        SongCase{"absurdSampleLengths", [] { return FileShape::Of(SongWithAbsurdSamples()); },
                 Outcome::kEither},
        SongCase{"absurdPatternCount", [] { return FileShape::Of(SongWithAbsurdPatterns()); },
                 Outcome::kEither},
        SongCase{"zeros50MB", [] { return FileShape::Zeros(50u << 20); }, Outcome::kSilent},
        // Larger than any song the driver takes: refused without being read.
        SongCase{"zeros1GB", [] { return FileShape::Zeros(1u << 30); }, Outcome::kSilent}),
    [](const ::testing::TestParamInfo<SongCase>& p) { return std::string(p.param.name); });

// --- Memory --------------------------------------------------------------------------------------

struct MemoryCase {
  const char* name;
  const char* bytes;
  Outcome outcome;
  const char* place;
};

void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.name;
}

class ConventionalMemoryCase : public ::testing::TestWithParam<MemoryCase> {};

// Too little conventional memory for VirtualScreen (64000 bytes) or then for the driver image
// (40000 more) stops the program with 203.
TEST_P(ConventionalMemoryCase, TooLittleStopsWith203) {
  const MemoryCase& c = GetParam();
  const std::string name = std::string("hardening/memory-") + c.name;
  const auto run =
      vorn_test::RunShow(name, {"--memory", c.bytes, "--keys", vorn_test::KeysEndingShowAt(4)});
  ExpectOutcome(run, c.outcome, 203, c.place, "not enough memory");
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, ConventionalMemoryCase,
    ::testing::Values(MemoryCase{"none", "0", Outcome::kStop, "VirtualScreen"},
                      MemoryCase{"screenShort", "63999", Outcome::kStop, "VirtualScreen"},
                      MemoryCase{"driverShort", "103999", Outcome::kStop, "VORN2_2.dat"},
                      MemoryCase{"justEnough", "104000", Outcome::kMusic, ""}),
    [](const ::testing::TestParamInfo<MemoryCase>& p) { return std::string(p.param.name); });

}  // namespace

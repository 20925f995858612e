// SPDX-License-Identifier: GPL-2.0-or-later
// The build tool's rules on small sources: how a cell and a sample header are stored, which
// faults of a source it refuses and where it says they are, and what the synthesiser makes.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "mod_file.h"
#include "notes.h"
#include "sample_shaping.h"
#include "song_source.h"
#include "synth.h"
#include "wav_file.h"

namespace {

namespace fs = std::filesystem;

const char* const kInstrument = R"(instrument 01
  name "tone"
  volume 40
  pitch C4
  osc saw
  decay 50
  sustain 0.5
  loop 100
end
)";

std::string Row(int row, const std::string& channel_1,
                const std::string& channel_4 = "--- .. ...") {
  char number[8];
  std::snprintf(number, sizeof number, "%02d", row);
  return std::string(number) + " | " + channel_1 + " | --- .. ... | --- .. ... | " + channel_4 +
         "\n";
}

// A song of one pattern: `rows` replaces the first rows, the rest are empty.
std::string Source(const std::vector<std::string>& rows, const std::string& extra = "",
                   const std::string& order = "order 00") {
  std::string text = "title \"small\"\nspeed 6\ntempo 140\n" + std::string(kInstrument) + extra +
                     "pattern 00 test\n";
  for (int r = 0; r < song::kRows; ++r) {
    text += r < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r)]
                                              : Row(r, "--- .. ...");
  }
  return text + "end\n" + order + "\n";
}

class Sources : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("vorn-song-src-" + std::to_string(getpid()) + "-" + name);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& text) {
    const fs::path path = dir_ / "song.txt";
    std::ofstream(path) << text;
    return path;
  }

  // Reads, synthesises, plays through and lays out the song, as the tool does.
  std::vector<std::uint8_t> Build(const std::string& text) {
    const song::Song s = song::ReadSong(Write(text));
    std::vector<song::SampleData> samples;
    for (const song::Instrument& ins : s.instruments) samples.push_back(song::MakeSample(ins));
    song::PlaySong(s);
    return song::ModuleBytes(s, samples);
  }

  fs::path dir_;
};

TEST_F(Sources, CellsHeadersAndTheStartTempoAreStoredAsTheFormatSays) {
  const std::vector<std::uint8_t> b =
      Build(Source({Row(0, "C-2 01 C20"), Row(1, "B-3 01 ...", "--- .. A04")}));
  const std::size_t cell = 1084;
  // C-2 is period 428 (1ACh): sample high nibble and period, then sample low nibble and effect.
  EXPECT_EQ(b[cell + 0], 0x01);
  EXPECT_EQ(b[cell + 1], 0xAC);
  EXPECT_EQ(b[cell + 2], 0x1C);
  EXPECT_EQ(b[cell + 3], 0x20);
  // Row 00's free channels carry the start speed and tempo, the last channel first.
  EXPECT_EQ(b[cell + 12 + 2], 0x0F);
  EXPECT_EQ(b[cell + 12 + 3], 6);
  EXPECT_EQ(b[cell + 8 + 2], 0x0F);
  EXPECT_EQ(b[cell + 8 + 3], 140);
  EXPECT_EQ(b[cell + 4 + 2], 0x00);
  // Row 01: B-3 is period 113; channel 4 keeps its volume slide.
  EXPECT_EQ(b[cell + 16 + 1], 113);
  EXPECT_EQ(b[cell + 16 + 12 + 2], 0x0A);
  EXPECT_EQ(b[cell + 16 + 12 + 3], 0x04);

  // Sample 1: name, length in words, volume, loop in words; the empty slots loop one word.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[20])), "tone");
  EXPECT_EQ(b[20 + 25], 40);
  const int length = b[20 + 22] << 8 | b[20 + 23];
  const int loop_start = b[20 + 26] << 8 | b[20 + 27];
  const int loop_length = b[20 + 28] << 8 | b[20 + 29];
  EXPECT_EQ(loop_start + loop_length, length);
  EXPECT_EQ(b.size(), 1084U + 1024U + 2U * static_cast<std::size_t>(length));
  for (int slot = 2; slot <= 31; ++slot) {
    const std::size_t at = 20 + 30 * static_cast<std::size_t>(slot - 1);
    EXPECT_EQ(b[at + 22] << 8 | b[at + 23], 0);
    EXPECT_EQ(b[at + 28] << 8 | b[at + 29], 1);
  }
}

// The credits: the message's lines name the slots without a sample, from the lowest up, and
// the slots stay empty otherwise.
TEST_F(Sources, TheMessageNamesTheEmptySlotsFromTheLowestUp) {
  const std::vector<std::uint8_t> b =
      Build(Source({Row(0, "C-2 01 ...")},
                   "message \"made by us, 2026\"\nmessage \"\"\nmessage \"hi ~ all!\"\n"));
  const auto name = [&](int slot) {
    const auto* at =
        reinterpret_cast<const char*>(&b[20 + 30 * static_cast<std::size_t>(slot - 1)]);
    return std::string(at, strnlen(at, 22));
  };
  EXPECT_EQ(name(1), "tone");
  EXPECT_EQ(name(2), "made by us, 2026");
  EXPECT_EQ(name(3), "");
  EXPECT_EQ(name(4), "hi ~ all!");
  EXPECT_EQ(name(5), "");
  for (int slot = 2; slot <= 31; ++slot) {
    const std::size_t at = 20 + 30 * static_cast<std::size_t>(slot - 1);
    EXPECT_EQ(b[at + 22] << 8 | b[at + 23], 0) << "slot " << slot << " holds no sample";
    EXPECT_EQ(b[at + 25], 0);
    EXPECT_EQ(b[at + 28] << 8 | b[at + 29], 1);
  }
}

// When each order position begins, as the tool reports it: a pattern break shortens the
// pattern it is in.
TEST_F(Sources, OrderTimesFollowAPatternBreak) {
  const std::vector<std::string> rows = {Row(0, "C-2 01 ..."), Row(1, "--- .. ..."),
                                         Row(2, "--- .. ..."), Row(3, "--- .. D00")};
  const song::PlayReport play =
      song::PlaySong(song::ReadSong(Write(Source(rows, "", "order 00 00"))));
  const double row_seconds = 6 * 2.5 / 140;
  ASSERT_EQ(play.order_seconds.size(), 2U);
  EXPECT_DOUBLE_EQ(play.order_seconds[0], 0.0);
  EXPECT_NEAR(play.order_seconds[1], 4 * row_seconds, 1e-9);
  EXPECT_NEAR(play.seconds, 8 * row_seconds, 1e-9);
  EXPECT_EQ(play.rows, 8);
}

struct Fault {
  const char* name;
  std::vector<std::string> rows;
  std::string extra;
  std::string order;
  const char* message;  // part of the expected message
  int line;             // expected line of song.txt, 0 to leave it unchecked
};

void PrintTo(const Fault& f, std::ostream* out) {
  *out << f.name;
}

std::string EmptyPattern(int number) {
  std::string text = "pattern " + std::to_string(number) + "\n";
  for (int r = 0; r < song::kRows; ++r) text += Row(r, "--- .. ...");
  return text + "end\n";
}

class SourceFaults : public Sources, public ::testing::WithParamInterface<Fault> {};

// The instrument takes lines 4..12, the pattern header is line 13 and row r is line 14 + r.
TEST_P(SourceFaults, AreRefusedWithTheirPlace) {
  const Fault& f = GetParam();
  const std::string order = f.order.empty() ? "order 00" : f.order;
  try {
    Build(Source(f.rows, f.extra, order));
    FAIL() << "accepted";
  } catch (const std::exception& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(f.message), std::string::npos) << what;
    if (f.line > 0) {
      EXPECT_NE(what.find("song.txt:" + std::to_string(f.line) + ":"), std::string::npos) << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tool, SourceFaults,
    ::testing::Values(
        Fault{"NoteAboveTheTable", {Row(0, "C-4 01 ...")}, "", "", "not a note C-1..B-3", 14},
        Fault{"RowOutOfOrder",
              {Row(0, "--- .. ..."), Row(2, "--- .. ...")},
              "",
              "",
              "row 02 where row 1 was expected",
              15},
        Fault{"UndefinedSample", {Row(0, "C-2 02 ...")}, "", "", "plays sample 2", 13},
        Fault{"SlideAboveTheHighestNote",
              {Row(0, "A#3 01 ..."), Row(1, "--- .. 102")},
              "",
              "",
              "outside 113..856",
              13},
        Fault{"SlideBelowTheLowestNote",
              {Row(0, "C#1 01 ..."), Row(1, "--- .. 20A")},
              "",
              "",
              "outside 113..856",
              13},
        Fault{"ArpeggioAboveTheTable", {Row(0, "A-3 01 037")}, "", "", "above B-3", 13},
        Fault{"VolumeAbove40", {Row(0, "C-2 01 C41")}, "", "", "volume above 40", 13},
        Fault{"PatternLoop", {Row(0, "C-2 01 E62")}, "", "", "E6x pattern loops", 13},
        Fault{"JumpPastTheOrders", {Row(0, "C-2 01 B01")}, "", "", "past the order list", 13},
        Fault{"PatternWithoutRows", {}, "pattern 01\nend\n", "", "ends after 0 of 64 rows", 0},
        Fault{"PatternNotPlayed", {}, EmptyPattern(1), "", "not in the order list", 0},
        Fault{"UnknownPatternInTheOrder", {}, "", "order 00 03", "pattern 3, which is not", 0},
        Fault{"NoFreeEffectForTheTempo",
              {"00 | --- .. A01 | --- .. A01 | --- .. A01 | --- .. A01\n"},
              "",
              "",
              "two free effects",
              13},
        Fault{"LoopedNoise",
              {},
              "instrument 02\n noise\n pitch A4\n loop 100\nend\n",
              "",
              "noise cannot be looped",
              0},
        Fault{"NeitherLoopNorOneShot",
              {},
              "instrument 02\n osc sine\n pitch A4\nend\n",
              "",
              "needs 'loop MS' or 'oneshot MS'",
              0},
        Fault{"SoundFileAndOscillator",
              {},
              "instrument 02\n file \"tone.wav\"\n osc sine\nend\n",
              "",
              "made from a sound file has no 'osc'",
              0},
        Fault{
            "MissingSoundFile", {}, "instrument 02\n file \"none.wav\"\nend\n", "", "none.wav", 0},
        Fault{"MessageLineTooLong",
              {},
              "message \"twenty-three characters\"\n",
              "",
              "at most 22 characters",
              13},
        Fault{"MessageLineNotAscii",
              {},
              "message \"gr\xC3\xBC\xC3\x9F\"\n",
              "",
              "printable ASCII",
              13},
        Fault{"MessageLongerThanTheFreeSlots",
              {},
              [] {
                std::string lines;
                for (int i = 0; i < 31; ++i) lines += "message \"line\"\n";
                return lines;
              }(),
              "",
              "only 30 sample slots are free",
              13}),
    [](const auto& test) { return std::string(test.param.name); });

// An instrument made from a rendered sound: the sound scaled to its peak, led by two zero bytes,
// its loop in words from the file's loop, cut at the loop's end.
TEST_F(Sources, AnInstrumentFromASoundFileKeepsItsLoop) {
  song::WavSound sound;
  sound.rate = 8287;
  for (int i = 0; i < 300; ++i) sound.samples.push_back(0.5 * std::sin(0.3 * i));
  sound.loop_start = 100;
  sound.loop_length = 150;
  song::WriteWav(dir_ / "tone.wav", sound);
  const std::string extra =
      "instrument 02\n name \"rendered\"\n volume 50\n file \"tone.wav\"\n"
      " peak 0.5\nend\n";
  const std::vector<std::uint8_t> b = Build(Source({Row(0, "C-2 02 ...")}, extra));
  const std::size_t header = 20 + 30;  // sample 2
  const int length = b[header + 22] << 8 | b[header + 23];
  EXPECT_EQ(b[header + 25], 50);
  EXPECT_EQ(2 * length, 2 + 250);
  EXPECT_EQ(2 * (b[header + 26] << 8 | b[header + 27]), 2 + 100);
  EXPECT_EQ(2 * (b[header + 28] << 8 | b[header + 29]), 150);
  const song::Song s = song::ReadSong(dir_ / "song.txt");
  const song::SampleData d = song::MakeSample(s.instruments[1]);
  ASSERT_EQ(d.data.size(), 252U);
  EXPECT_EQ(d.data[0], 0);
  EXPECT_EQ(d.data[1], 0);
  const auto loudest = std::max_element(d.data.begin(), d.data.end(),
                                        [](int x, int y) { return std::abs(x) < std::abs(y); });
  EXPECT_EQ(std::abs(*loudest), 64);  // half of 127, rounded
  // The WAV file holds 16-bit steps; the 8-bit sample follows them, scaled to the peak.
  const song::WavSound read = song::ReadWav(dir_ / "tone.wav");
  const double largest =
      std::abs(*std::max_element(read.samples.begin(), read.samples.begin() + 250,
                                 [](double x, double y) { return std::abs(x) < std::abs(y); }));
  for (std::size_t i = 0; i < 250; i += 7) {
    EXPECT_EQ(d.data[2 + i], std::lround(read.samples[i] * 0.5 * 127.0 / largest)) << i;
  }

  sound.loop_start = 101;  // a loop must start and end on a word
  song::WriteWav(dir_ / "tone.wav", sound);
  EXPECT_THROW(Build(Source({Row(0, "C-2 02 ...")}, extra)), std::invalid_argument);
}

TEST_F(Sources, TheToolReportsAFaultWithExitCodeOne) {
  const fs::path source = Write(Source({Row(0, "H-2 01 ...")}));
  const std::string command = std::string("'") + BUILD_SONG + "' '" + source.string() + "' -o '" +
                              (dir_ / "out.dat").string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 1 << 8);
  EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
  EXPECT_FALSE(fs::exists(dir_ / "out.dat.part"));
}

// ---------------------------------------------------------------------------------------------
// The synthesiser.

song::Instrument Looped(song::Wave wave, const char* pitch) {
  song::Instrument ins;
  ins.number = 1;
  ins.pitch_hz = *song::ParsePitch(pitch);
  song::Oscillator osc;
  osc.wave = wave;
  osc.width = 0.3;
  ins.oscillators.push_back(osc);
  osc.detune_cents = 9.0;
  osc.level = 0.5;
  ins.oscillators.push_back(osc);
  ins.filter = {true, 2000.0, 1.5, 2000.0, 60.0};
  ins.decay_ms = 80.0;
  ins.sustain = 0.6;
  ins.loop = true;
  ins.loop_ms = 300.0;
  return ins;
}

// Share of the loop's energy above `fraction` of the sampling rate, by a discrete Fourier
// transform over the loop (which holds whole cycles, so its spectrum has no leakage).
double EnergyAbove(const song::SampleData& s, double fraction) {
  const auto n = static_cast<std::size_t>(s.loop_length);
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = s.data[static_cast<std::size_t>(s.loop_start) + i];
  }
  double total = 0.0;
  for (const double v : x) total += v * v;
  double high = 0.0;
  const auto first = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(n)));
  for (std::size_t k = first; k <= n / 2; ++k) {
    std::complex<double> bin = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      bin += x[i] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * i % n) /
                                        static_cast<double>(n));
    }
    high += std::norm(bin) * (k == n / 2 ? 1.0 : 2.0) / static_cast<double>(n);
  }
  return high / total;
}

struct WaveCase {
  const char* name;
  song::Wave wave;
  const char* pitch;
};

void PrintTo(const WaveCase& c, std::ostream* out) {
  *out << c.name;
}

class Waves : public ::testing::TestWithParam<WaveCase> {};

TEST_P(Waves, LoopIsSeamlessInTuneAndBandLimited) {
  const song::SampleData s = song::Synthesize(Looped(GetParam().wave, GetParam().pitch));
  ASSERT_EQ(s.loop_start % 2, 0);
  ASSERT_EQ(s.loop_length % 2, 0);
  ASSERT_EQ(static_cast<std::size_t>(s.loop_start + s.loop_length), s.data.size());
  EXPECT_EQ(s.data[0], 0);
  EXPECT_EQ(s.data[1], 0);
  EXPECT_LT(std::abs(s.pitch_error_cents), 1.0);
  // Across the seam the wave goes on as it does one cycle later inside the loop.
  const auto start = static_cast<std::size_t>(s.loop_start);
  const std::size_t end = s.data.size();
  int largest_step = 0;
  for (std::size_t i = start + 1; i < end; ++i) {
    largest_step = std::max(largest_step, std::abs(s.data[i] - s.data[i - 1]));
  }
  EXPECT_LE(std::abs(s.data[start] - s.data[end - 1]), largest_step);
  // The step into the loop from the attack equals the step across the seam, give or take
  // rounding: the envelope has settled before the loop begins.
  EXPECT_LE(std::abs((s.data[start] - s.data[start - 1]) - (s.data[start] - s.data[end - 1])), 2);
  EXPECT_LT(EnergyAbove(s, 0.46), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Synth, Waves,
                         ::testing::Values(WaveCase{"Sine", song::Wave::kSine, "A3"},
                                           WaveCase{"Triangle", song::Wave::kTriangle, "E4"},
                                           WaveCase{"SawLow", song::Wave::kSaw, "C3"},
                                           WaveCase{"SawHigh", song::Wave::kSaw, "C5"},
                                           WaveCase{"Square", song::Wave::kSquare, "G4"},
                                           WaveCase{"Pulse", song::Wave::kPulse, "D4"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Synth, OneShotStartsWithTwoZerosAndFadesToSilence) {
  song::Instrument ins;
  ins.number = 3;
  song::Oscillator osc;
  osc.freq_hz = 60.0;
  osc.sweep_from_hz = 200.0;
  osc.sweep_ms = 20.0;
  ins.oscillators.push_back(osc);
  ins.noises.push_back({0.5, 30.0, 5000.0, 200.0});
  ins.attack_ms = 0.0;
  ins.sustain = 1.0;
  ins.length_ms = 120.0;
  ins.base_note = 24;
  const song::SampleData s = song::Synthesize(ins);
  ASSERT_GE(s.data.size(), 4U);
  EXPECT_EQ(s.data.size() % 2, 0U);
  EXPECT_EQ(s.data[0], 0);
  EXPECT_EQ(s.data[1], 0);
  EXPECT_EQ(s.loop_start, 0);
  EXPECT_EQ(s.loop_length, 2);
  EXPECT_LE(std::abs(s.data.back()), 1);
  const auto loudest = std::max_element(s.data.begin(), s.data.end(),
                                        [](int a, int b) { return std::abs(a) < std::abs(b); });
  EXPECT_EQ(std::abs(*loudest), 127);
  EXPECT_EQ(song::Synthesize(ins).data, s.data) << "deterministic";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shaping rendered sounds (render-samples).

TEST(Shaping, ResamplingKeepsWhatIsBelowTheCutoffAndRemovesWhatIsAbove) {
  const auto tone = [](double hz) {
    std::vector<double> s(44100);
    for (std::size_t i = 0; i < s.size(); ++i) {
      s[i] = 0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 44100.0);
    }
    return s;
  };
  const auto rms = [](const std::vector<double>& s) {
    double sum = 0.0;
    for (std::size_t i = 2000; i + 2000 < s.size(); ++i) sum += s[i] * s[i];
    return std::sqrt(sum / static_cast<double>(s.size() - 4000));
  };
  // 1 kHz passes at its level; 5 kHz, above the cutoff and the new rate's half, is gone rather
  // than folded back to 3.3 kHz.
  const std::vector<double> low = song::Resample(tone(1000.0), 44100.0, 8287.0, 3700.0);
  const std::vector<double> high = song::Resample(tone(5000.0), 44100.0, 8287.0, 3700.0);
  EXPECT_NEAR(static_cast<double>(low.size()), 8287.0, 1.0);
  EXPECT_NEAR(rms(low), 0.5 / std::sqrt(2.0), 0.005);
  EXPECT_LT(rms(high), 1e-3);
}

TEST(Shaping, ACrossfadedLoopRunsOnFromItsEndIntoItsStart) {
  std::vector<double> s(4000);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i);
    s[i] = 0.6 * std::sin(0.071 * t) + 0.3 * std::sin(0.193 * t + 1.0) * (1.0 + t / 4000.0);
  }
  const std::vector<double> before = s;
  const song::LoopPoints loop = song::FindLoop(s, 1000, 2000, 200, 64);
  EXPECT_EQ(loop.start % 2, 0U);
  EXPECT_EQ(loop.length % 2, 0U);
  EXPECT_GT(loop.match, 0.9);
  song::CrossfadeLoop(s, loop, 300);
  ASSERT_EQ(s.size(), loop.start + loop.length);
  // The loop's last sample is the one before its start, so the seam is like any other step;
  // the loop's first part is untouched.
  EXPECT_DOUBLE_EQ(s.back(), s[loop.start - 1]);
  for (std::size_t i = 0; i + 300 < loop.length; ++i) {
    EXPECT_DOUBLE_EQ(s[loop.start + i], before[loop.start + i]);
  }
}

// SPDX-License-Identifier: GPL-2.0-or-later
// The song module: its layout read back byte by byte and through libxmp, how two independent
// players take it, how its channels move and how loud it is, and that the build is repeatable.
#include <xmp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mod_file.h"
#include "notes.h"
#include "song_source.h"
#include "song_variants.h"
#include "synth.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSongFile = SONG_FILE;
const fs::path kSongSource = SONG_SOURCE;
const fs::path kBuildSong = BUILD_SONG;

// The 20-byte title, 31 sample headers of 30 bytes each, the two bytes at 950 and 951, 128 orders
// and the 4-byte tag: 20 + 930 + 2 + 128 + 4 = 1084.
constexpr std::size_t kHeaderBytes = 1084;

// A file that cannot be opened gives an empty vector and no error, so a caller has to check the
// size before it indexes.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a big-endian 16-bit value: the bytes 0x01 0x02 give 258. The caller makes sure that at + 1
// lies inside the vector.
int Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] << 8 | b[at + 1];
}

struct Output {
  // Stays -1 when the pipe could not be opened, and is -1 too when the command did not exit by
  // itself, so a test for 0 catches both.
  int status = -1;
  std::string text;  // standard output and standard error together
};

// Runs the command through the shell, so its redirections work and a program that is not found
// shows up as a nonzero status, not as a failed popen.
Output RunCommand(const std::string& command) {
  Output out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  // The pipe is drained before pclose waits for the command; a command with more output than the
  // pipe holds would otherwise never finish.
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    out.text.append(buffer.data(), got);
  }
  const int status = pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Asks the shell where the program is without running it. The standard error that RunCommand adds
// follows standard output into /dev/null, so only the status carries the answer.
bool Installed(const std::string& program) {
  return RunCommand("command -v " + program + " >/dev/null").status == 0;
}

// Single quotes keep the shell from splitting the path at spaces or expanding anything in it. The
// path itself must not contain a single quote, which would end the quoting early.
std::string Quoted(const fs::path& path) {
  std::string quoted(1, '\'');
  quoted.append(path.string());
  quoted.push_back('\'');
  return quoted;
}

// A scratch directory of its own for each test, removed afterwards.
class ScratchDir {
 public:
  // Has to be constructed inside a running test, because there is no current test info outside
  // one. The process id keeps parallel runs apart, and the slash in the names of parameterized
  // tests is replaced because it would otherwise start a subdirectory.
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    path_ = fs::temp_directory_path() / ("vorn-song-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() { fs::remove_all(path_); }
  // Two copies would both remove the same directory, the first of them while the other still uses
  // it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The source, the samples it makes and the module, read once for all tests.
struct Fixture {
  song::Song source;
  // Entry i belongs to source.instruments[i]; the slot in the module comes from that instrument's
  // number, not from i.
  std::vector<song::SampleData> samples;
  song::PlayReport play;
  std::vector<std::uint8_t> bytes;
};

// The fixture is built on the first call and shared from then on, so the tests get it as const and
// none can change what another one sees.
const Fixture& Song() {
  static const Fixture fixture = [] {
    Fixture f;
    f.source = song::ReadSong(kSongSource);
    for (const song::Instrument& ins : f.source.instruments) {
      f.samples.push_back(song::MakeSample(ins));
    }
    f.play = song::PlaySong(f.source);
    f.bytes = ReadBytes(kSongFile);
    return f;
  }();
  return fixture;
}

// Owns a libxmp context with the song loaded in it. A caller checks loaded() before it uses
// module() or info(), which have nothing to show after a failed load.
class Xmp {
 public:
  Xmp() : context_(xmp_create_context()) {
    loaded_ = xmp_load_module(context_, kSongFile.c_str()) == 0;
    if (loaded_) xmp_get_module_info(context_, &info_);
  }
  ~Xmp() {
    // The module is released before the context that holds it, and only if there was one to
    // release; the context is freed in either case.
    if (loaded_) xmp_release_module(context_);
    xmp_free_context(context_);
  }
  Xmp(const Xmp&) = delete;
  Xmp& operator=(const Xmp&) = delete;
  bool loaded() const { return loaded_; }
  // Dereferences a pointer that is null until the constructor has loaded the module.
  const xmp_module& module() const { return *info_.mod; }
  const xmp_module_info& info() const { return info_; }
  xmp_context context() const { return context_; }

 private:
  xmp_context context_;
  xmp_module_info info_{};
  bool loaded_ = false;
};

// ---------------------------------------------------------------------------------------------
// The layout, byte by byte.

TEST(SongLayout, HeaderOrdersAndSizeFollowTheSource) {
  const Fixture& s = Song();
  const std::vector<std::uint8_t>& b = s.bytes;
  // Stops the test here if the file is too short, as the checks below index fixed offsets up to
  // the end of the tag.
  ASSERT_GE(b.size(), kHeaderBytes);
  EXPECT_LE(b.size(), song::kMaxFileBytes);
  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
  EXPECT_EQ(b[950], s.source.order.size());
  EXPECT_EQ(b[951], 0x7F);
  for (std::size_t i = 0; i < 128; ++i) {
    // Entries past the end of the song must be zero; a stray number there would raise the pattern
    // count that is taken from the whole table below.
    const int expected = i < s.source.order.size() ? s.source.order[i] : 0;
    EXPECT_EQ(b[952 + i], expected) << "order " << i;
  }
  // The file does not store how many patterns it has. It is the highest number among all 128
  // orders plus one: a highest order of 11 means 12 patterns.
  const int patterns = *std::max_element(b.begin() + 952, b.begin() + 1080) + 1;
  std::size_t sample_bytes = 0;
  for (int slot = 0; slot < 31; ++slot) {
    // The length sits 22 bytes into each header, after the name, and counts words of two bytes.
    sample_bytes += 2 * static_cast<std::size_t>(Word(b, 20 + 30 * slot + 22));
  }
  // A pattern takes 64 rows of 4 channels at 4 bytes, which is 1024. The sizes must match exactly,
  // so neither missing sample data nor trailing bytes get by.
  EXPECT_EQ(b.size(), kHeaderBytes + 1024 * static_cast<std::size_t>(patterns) + sample_bytes);
  const std::string title(b.begin(), b.begin() + 20);
  // The title is padded with zeros. One that fills all 20 bytes has none, and then find gives npos
  // and substr keeps the whole field.
  EXPECT_EQ(title.substr(0, title.find('\0')), s.source.title);
}

TEST(SongLayout, SampleHeadersHaveNoZeroLoopAndOneShotsStartSilent) {
  const Fixture& s = Song();
  const std::vector<std::uint8_t>& b = s.bytes;
  // Follows the sample data through the file: it starts behind the last pattern, and the samples
  // lie one after another in slot order.
  std::size_t data_at =
      kHeaderBytes +
      1024 * static_cast<std::size_t>(*std::max_element(b.begin() + 952, b.begin() + 1080) + 1);
  for (int slot = 1; slot <= 31; ++slot) {
    // Slots count from 1 here, so slot 1 has its header at byte 20 and slot 31 at byte 920.
    const std::size_t at = 20 + 30 * static_cast<std::size_t>(slot - 1);
    const int length = Word(b, at + 22);
    const int volume = b[at + 25];
    const int loop_start = Word(b, at + 26);
    const int loop_length = Word(b, at + 28);
    SCOPED_TRACE("sample " + std::to_string(slot));
    // A length of one word is how the format says that a sample has no loop, so even an empty slot
    // has to carry 1 and not 0.
    EXPECT_GE(loop_length, 1);
    EXPECT_EQ(b[at + 24], 0) << "finetune";
    EXPECT_LE(volume, 64);
    if (loop_length > 1) {
      // Start and length are both in words, like the sample length, so they compare without
      // conversion.
      EXPECT_LE(loop_start + loop_length, length);
    } else {
      EXPECT_EQ(loop_start, 0);
    }
    if (length > 0) {
      // The one-word loop of a one-shot covers these two bytes. A player that goes on repeating
      // them after the sample's end stays silent only if they are zero. The check covers looped
      // samples as well.
      EXPECT_EQ(b[data_at], 0);
      EXPECT_EQ(b[data_at + 1], 0);
    }
    // Must run for each slot, or the checks for the samples after it would look at the wrong
    // bytes; an empty slot adds nothing.
    data_at += 2 * static_cast<std::size_t>(length);
  }
}

TEST(SongLayout, EveryNoteIsAPeriodOfTheTable) {
  const std::vector<std::uint8_t>& b = Song().bytes;
  std::set<int> table;
  for (int n = 0; n < song::kNoteCount; ++n) table.insert(song::NotePeriod(n));
  const int patterns = *std::max_element(b.begin() + 952, b.begin() + 1080) + 1;
  int notes = 0;
  // Steps through the patterns one 4-byte cell at a time, including patterns that the order list
  // never plays.
  for (std::size_t at = kHeaderBytes; at < kHeaderBytes + 1024 * static_cast<std::size_t>(patterns);
       at += 4) {
    // The period has 12 bits, the upper four in the low half of the first byte: 0x01 0xAC gives
    // 0x1AC, or 428.
    const int period = (b[at] & 0x0F) << 8 | b[at + 1];
    // The sample number is split over two high halves: 0x10 in the first byte and 0x20 in the
    // third give 0x10 | 0x02, sample 18.
    const int sample = (b[at] & 0xF0) | b[at + 2] >> 4;
    EXPECT_LE(sample, 31);
    // A period of zero is a cell without a note, which is no entry of the table.
    if (period == 0) continue;
    ++notes;
    EXPECT_TRUE(table.contains(period)) << "period " << period << " at byte " << at;
    EXPECT_GE(period, song::kLowestPeriod);
    EXPECT_LE(period, song::kHighestPeriod);
  }
  // Without this, a module of empty patterns would pass, as the loop would have checked no period.
  EXPECT_GT(notes, 0);
}

// The credits, where trackers show them: every slot without a sample is named, in printable
// ASCII, and the names carry the group, the song's title, a year and greetings.
TEST(SongLayout, TheEmptySlotsCarryTheCredits) {
  const Fixture& s = Song();
  const std::vector<std::uint8_t>& b = s.bytes;
  std::string credits;
  int empty = 0;
  for (int slot = 1; slot <= 31; ++slot) {
    const std::size_t at = 20 + 30 * static_cast<std::size_t>(slot - 1);
    // A slot with a length holds a sample, and its name is not part of the credits.
    if (Word(b, at + 22) != 0) continue;
    ++empty;
    const std::string name(b.begin() + static_cast<std::ptrdiff_t>(at),
                           b.begin() + static_cast<std::ptrdiff_t>(at + 22));
    const std::string text = name.substr(0, name.find('\0'));
    SCOPED_TRACE("slot " + std::to_string(slot) + " '" + text + "'");
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; }));
    // The bytes after the first zero must be zero too, so nothing is left over behind the text.
    // For a name that fills all 22 bytes the range is empty and the check holds.
    EXPECT_TRUE(std::all_of(name.begin() + static_cast<std::ptrdiff_t>(text.size()), name.end(),
                            [](char c) { return c == '\0'; }))
        << "padded with zeros";
    credits += text + "\n";
  }
  EXPECT_EQ(empty, 31 - static_cast<int>(s.source.instruments.size()));
  EXPECT_NE(credits.find("VORN"), std::string::npos) << credits;
  EXPECT_NE(credits.find(s.source.title), std::string::npos) << credits;
  // Accepts a year from 1900 to 2099 that stands as a word of its own, not as part of a longer
  // number.
  EXPECT_TRUE(std::regex_search(credits, std::regex(R"(\b(19|20)\d\d\b)"))) << credits;
  EXPECT_NE(credits.find("greetings"), std::string::npos) << credits;
}

// The idioms of the period that the song is written with: arpeggios on held notes, tone slides
// into the next note, and a pattern break, each in a pattern that the song plays.
TEST(SongSource, UsesArpeggiosToneSlidesAndAPatternBreak) {
  const Fixture& s = Song();
  // Patterns missing from the order list are skipped below, and one that is played several times
  // still counts once.
  const std::set<int> played(s.source.order.begin(), s.source.order.end());
  int arpeggios = 0;
  int slides = 0;
  int breaks = 0;
  for (const song::Pattern& pattern : s.source.patterns) {
    if (!played.contains(pattern.number)) continue;
    for (const song::Row& row : pattern.rows) {
      for (const song::Cell& cell : row) {
        // Effect 0 with parameter 0 is a cell without an effect, so only a nonzero parameter makes
        // an arpeggio. The comparisons add 0 or 1.
        arpeggios += cell.effect == 0x0 && cell.param != 0;
        // Counts only the cells that name the note to slide to, not rows that merely carry a slide
        // on.
        slides += cell.effect == 0x3 && cell.note >= 0;
        breaks += cell.effect == 0xD;
      }
    }
  }
  EXPECT_GE(arpeggios, 4);
  EXPECT_GE(slides, 4);
  EXPECT_GE(breaks, 1);
}

// ---------------------------------------------------------------------------------------------
// The module as libxmp reads it.

TEST(SongInLibxmp, FourChannelsTheOrdersAndTheSamples) {
  const Fixture& s = Song();
  const Xmp xmp;
  ASSERT_TRUE(xmp.loaded());
  const xmp_module& m = xmp.module();
  EXPECT_EQ(m.chn, 4);
  ASSERT_EQ(m.len, static_cast<int>(s.source.order.size()));
  for (int i = 0; i < m.len; ++i) EXPECT_EQ(m.xxo[i], s.source.order[static_cast<std::size_t>(i)]);
  EXPECT_EQ(m.smp, 31);
  EXPECT_EQ(m.spd, 6);

  for (std::size_t i = 0; i < s.source.instruments.size(); ++i) {
    const song::Instrument& ins = s.source.instruments[i];
    const song::SampleData& made = s.samples[i];
    // libxmp's arrays start at 0 while instrument numbers start at 1.
    const xmp_sample& x = m.xxs[ins.number - 1];
    SCOPED_TRACE("sample " + std::to_string(ins.number) + " " + ins.name);
    // Has to be an ASSERT: the comparison below reads as many bytes from libxmp's buffer as the
    // made sample has.
    ASSERT_EQ(x.len, static_cast<int>(made.data.size()));
    EXPECT_EQ(m.xxi[ins.number - 1].sub[0].vol, ins.volume);
    const auto* data = reinterpret_cast<const std::int8_t*>(x.data);
    EXPECT_TRUE(std::equal(made.data.begin(), made.data.end(), data));
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 0);
    // Lengths are in bytes here, so 2 is the one-word loop that means none. There is no seam to
    // check in that case.
    if (made.loop_length <= 2) {
      EXPECT_FALSE(x.flg & XMP_SAMPLE_LOOP);
      continue;
    }
    ASSERT_TRUE(x.flg & XMP_SAMPLE_LOOP);
    EXPECT_EQ(x.lps, made.loop_start);
    // The loop's end is exclusive: the last byte played before the jump back is at lpe - 1.
    EXPECT_EQ(x.lpe, made.loop_start + made.loop_length);
    // The loop's end runs on into its start: the step across the seam is no larger than the
    // steps inside the loop, and the slope carries on.
    int largest_step = 0;
    for (int n = x.lps + 1; n < x.lpe; ++n) {
      largest_step = std::max(largest_step, std::abs(data[n] - data[n - 1]));
    }
    // The step that is heard when the loop jumps back. With a last value of 3 and a first value of
    // 8 it is 5, which passes if some step inside the loop is at least that large.
    const int seam = data[x.lps] - data[x.lpe - 1];
    EXPECT_LE(std::abs(seam), largest_step);
    const int before = data[x.lpe - 1] - data[x.lpe - 2];
    const int after = data[x.lps + 1] - data[x.lps];
    // Compares the slope into the seam with the seam itself, and the next line does so for the
    // slope out of it. A largest step of 10 allows a change of 7; the added 2 leaves room in quiet
    // loops, where half the step rounds down to 0.
    EXPECT_LE(std::abs(seam - before), largest_step / 2 + 2);
    EXPECT_LE(std::abs(after - seam), largest_step / 2 + 2);
  }
}

TEST(SongInLibxmp, DurationIsTheSongsOwn) {
  const Fixture& s = Song();
  const Xmp xmp;
  ASSERT_TRUE(xmp.loaded());
  EXPECT_GE(s.play.seconds, 90.0);
  EXPECT_LE(s.play.seconds, 180.0);
  EXPECT_GE(s.play.loop_order, 0) << "the song loops";
  ASSERT_GE(xmp.info().num_sequences, 1);
  // libxmp reports milliseconds. One second of tolerance allows for differences in how the two
  // count time.
  EXPECT_NEAR(xmp.info().seq_data[0].duration / 1000.0, s.play.seconds, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Two independent players.

struct PlayerCase {
  // Serves as the name to look up, the name of the test case and the text in failure messages.
  const char* program;
  const char* command;   // the program's options before the file
  // Must have exactly these two groups in this order, as the test multiplies the first by 60 and
  // adds the second.
  const char* duration;  // pattern of the reported duration: minutes, seconds
  const char* channels;  // pattern of the reported channel count
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of its type;
// without it, failures would show the struct as raw bytes.
void PrintTo(const PlayerCase& c, std::ostream* out) {
  *out << c.program;
}

class SongInPlayer : public ::testing::TestWithParam<PlayerCase> {};

TEST_P(SongInPlayer, LoadsFourChannelsWithTheDurationAndNoWarning) {
  const PlayerCase& c = GetParam();
  if (!Installed(c.program)) GTEST_SKIP() << c.program << " is not installed";
  const Output out = RunCommand(std::string(c.command) + " " + Quoted(kSongFile));
  ASSERT_EQ(out.status, 0) << out.text;

  std::smatch match;
  ASSERT_TRUE(std::regex_search(out.text, match, std::regex(c.duration))) << out.text;
  // "2:05.5" gives 125.5 and "2min5s" gives 125. Whole seconds are good enough for the tolerance
  // of one second below. The value is taken before the next search overwrites match.
  const double seconds = std::stod(match[1]) * 60.0 + std::stod(match[2]);
  EXPECT_NEAR(seconds, Song().play.seconds, 1.0) << out.text;
  ASSERT_TRUE(std::regex_search(out.text, match, std::regex(c.channels))) << out.text;
  EXPECT_EQ(match[1], "4");
  // A player may exit with 0 and still complain. The search covers the whole output, so one of
  // these words in a text that the player prints from the module would fail the test too.
  EXPECT_FALSE(
      std::regex_search(out.text, std::regex("warn|error|invalid|unsupported", std::regex::icase)))
      << out.text;
}

// The last argument names the cases after their programs; GoogleTest allows only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Players, SongInPlayer,
    ::testing::Values(PlayerCase{"openmpt123", "openmpt123 --info",
                                 R"(Duration\.*: (\d+):(\d+\.\d+))", R"(Channels\.*: (\d+))"},
                      PlayerCase{"xmp", "xmp --norc --load-only", R"(Duration\s*: (\d+)min(\d+)s)",
                                 R"(Channels\s*: (\d+))"}),
    [](const auto& test) { return std::string(test.param.program); });

// ---------------------------------------------------------------------------------------------
// What the level meter sees: each channel's volume, one tick at a time, through one pass.

TEST(SongChannels, EachChannelIsBusyAndRisesAndFalls) {
  const Xmp xmp;
  ASSERT_TRUE(xmp.loaded());
  ASSERT_EQ(xmp_start_player(xmp.context(), 16000, XMP_FORMAT_MONO), 0);
  // Comes after the start, because libxmp takes this setting only while the player runs.
  xmp_set_player(xmp.context(), XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
  struct Track {
    long busy = 0, rises = 0, falls = 0;
    // Starting at 0 makes the first sounding tick of a channel count as a rise.
    int last = 0;
    std::set<int> values;
  };
  std::array<Track, 4> tracks{};
  long ticks = 0;
  xmp_frame_info fi{};
  while (xmp_play_frame(xmp.context()) == 0) {
    xmp_get_frame_info(xmp.context(), &fi);
    // The song loops, so libxmp would go on playing forever. Leaving before the tick is counted
    // keeps the second pass out of the numbers.
    if (fi.loop_count > 0) break;
    ++ticks;
    for (std::size_t c = 0; c < tracks.size(); ++c) {
      const int v = fi.channel_info[c].volume;
      Track& t = tracks[c];
      t.busy += v > 0;
      t.rises += v > t.last;
      t.falls += v < t.last;
      t.values.insert(v);
      t.last = v;
    }
  }
  xmp_end_player(xmp.context());
  const double seconds = Song().play.seconds;
  ASSERT_GT(ticks, 1000);
  for (std::size_t c = 0; c < tracks.size(); ++c) {
    const Track& t = tracks[c];
    SCOPED_TRACE("channel " + std::to_string(c + 1));
    // Sounding for at least a third of the time: of 9000 ticks, 3000 must have a volume above
    // zero. Multiplying avoids the rounding of an integer division.
    EXPECT_GE(t.busy * 3, ticks);
    // It rises on notes and falls between them, more than once a second each way.
    EXPECT_GT(static_cast<double>(t.rises), seconds);
    EXPECT_GT(static_cast<double>(t.falls), seconds);
    EXPECT_GE(t.values.size(), 8U);
  }
}

// ---------------------------------------------------------------------------------------------
// Loudness: RMS between -20 and -12 dBFS, and no clipping.

struct Loudness {
  // The value of a render that failed. It lies far below the lower limit of the test, so a failure
  // to load or start cannot pass as a quiet song.
  double rms_db = -200.0;
  double peak = 0.0;  // of full scale
  long clipped = 0;
};

Loudness RenderWithLibxmp(int rate, int format) {
  Loudness out;
  const Xmp xmp;
  if (!xmp.loaded() || xmp_start_player(xmp.context(), rate, format) != 0) return out;
  xmp_set_player(xmp.context(), XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
  double sum = 0.0;
  long count = 0;
  xmp_frame_info fi{};
  while (xmp_play_frame(xmp.context()) == 0) {
    xmp_get_frame_info(xmp.context(), &fi);
    if (fi.loop_count > 0) break;
    const auto* pcm = static_cast<const std::int16_t*>(fi.buffer);
    // The buffer size is in bytes and a sample takes two. In stereo the left and right samples
    // alternate, so both channels go into one sum.
    for (int i = 0; i < fi.buffer_size / 2; ++i) {
      const double v = pcm[i] / 32768.0;
      sum += v * v;
      out.peak = std::max(out.peak, std::abs(v));
      // Counts samples that sit on either limit of the 16-bit range, where a mixer that clips
      // leaves them.
      out.clipped += pcm[i] >= 32767 || pcm[i] <= -32768;
    }
    count += fi.buffer_size / 2;
  }
  xmp_end_player(xmp.context());
  // The sum holds squares, so 10 times the logarithm already gives the level of the root: a mean
  // square of 0.01 is -20 dB. With no samples the default stays and nothing is divided by zero.
  if (count > 0) out.rms_db = 10.0 * std::log10(sum / static_cast<double>(count));
  return out;
}

struct RenderCase {
  const char* name;
  int rate;
  // Flags for xmp_start_player; 0 is libxmp's default of signed 16-bit stereo, which the reading
  // of the buffer relies on.
  int format;
};

void PrintTo(const RenderCase& c, std::ostream* out) {
  *out << c.name;
}

class SongLoudness : public ::testing::TestWithParam<RenderCase> {};

TEST_P(SongLoudness, LibxmpWithoutInterpolation) {
  const Loudness l = RenderWithLibxmp(GetParam().rate, GetParam().format);
  EXPECT_GE(l.rms_db, -20.0);
  EXPECT_LE(l.rms_db, -12.0);
  EXPECT_EQ(l.clipped, 0);
  EXPECT_LT(l.peak, 0.99);
}

INSTANTIATE_TEST_SUITE_P(Renders, SongLoudness,
                         ::testing::Values(RenderCase{"Mono16k", 16000, XMP_FORMAT_MONO},
                                           RenderCase{"Stereo16k", 16000, 0},
                                           RenderCase{"Mono7k", 7143, XMP_FORMAT_MONO}),
                         [](const auto& test) { return std::string(test.param.name); });

// Loudness and brightness of openmpt123's render, measured by sox.
TEST(SongLoudnessInOpenmpt, RenderedWavMeasuredBySox) {
  if (!Installed("openmpt123") || !Installed("sox")) {
    GTEST_SKIP() << "openmpt123 or sox is not installed";
  }
  const ScratchDir dir;
  const fs::path copy = dir.path() / "song.mod";
  // openmpt123 writes the WAV file next to its input, so it gets a copy and its output disappears
  // with the scratch directory.
  fs::copy_file(kSongFile, copy);
  const Output render = RunCommand("openmpt123 --quiet --render --force " + Quoted(copy));
  ASSERT_EQ(render.status, 0) << render.text;
  const fs::path wav = dir.path() / "song.mod.wav";
  ASSERT_TRUE(fs::exists(wav)) << render.text;
  // sox prints these statistics to standard error, which RunCommand collects together with
  // standard output.
  const Output stats = RunCommand("sox " + Quoted(wav) + " -n stats");
  ASSERT_EQ(stats.status, 0) << stats.text;
  std::smatch match;
  // Takes the first number after the label, which for a stereo file is the overall column. A
  // silent file reports -inf, which does not match, and the test stops here.
  ASSERT_TRUE(std::regex_search(stats.text, match, std::regex(R"(RMS lev dB\s+(-?[\d.]+))")))
      << stats.text;
  const double rms = std::stod(match[1]);
  ASSERT_TRUE(std::regex_search(stats.text, match, std::regex(R"(Pk lev dB\s+(-?[\d.]+))")))
      << stats.text;
  const double peak = std::stod(match[1]);
  EXPECT_GE(rms, -20.0);
  EXPECT_LE(rms, -12.0);
  EXPECT_LT(peak, -0.1);

  // Bright enough: the band of 1 to 2 kHz, where the chords and the lead's upper harmonics bite,
  // lies within 4 dB of the band of 500 Hz to 1 kHz.
  const auto band = [&](const char* range) {
    const Output out =
        RunCommand("sox " + Quoted(wav) + " -n remix - sinc " + std::string(range) + " stats");
    std::smatch found;
    if (out.status != 0 ||
        !std::regex_search(out.text, found, std::regex(R"(RMS lev dB\s+(-?[\d.]+))"))) {
      ADD_FAILURE() << out.text;
      return -200.0;
    }
    return std::stod(found[1]);
  };
  const double middle = band("500-1000");
  const double upper = band("1000-2000");
  std::printf("500-1000 Hz at %.1f dB, 1-2 kHz at %.1f dB\n", middle, upper);
  // With the lower band at -25 dB, the upper one must reach at least -29 dB.
  EXPECT_GE(upper, middle - 4.0);
}

// ---------------------------------------------------------------------------------------------
// The hats, alone, as a player without a card's filter renders them: most of their energy lies
// below 6 kHz, so that no card's filter and no mixing rate of the driver (down to 7.1 kHz) turns
// them into something else.

// A module in memory played once through by libxmp, mono: its samples in [-1, 1].
std::vector<double> RenderModule(const std::vector<std::uint8_t>& bytes, int rate) {
  // Stays empty if the module does not load or the player does not start, so the caller has to
  // check the size.
  std::vector<double> out;
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())) != 0) {
    xmp_free_context(context);
    return out;
  }
  if (xmp_start_player(context, rate, XMP_FORMAT_MONO) == 0) {
    // Nearest-neighbour playback, as in the loudness tests, would add steps with energy of their
    // own at high frequencies, and that is what this render is used to measure.
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
    xmp_frame_info fi{};
    while (xmp_play_frame(context) == 0) {
      xmp_get_frame_info(context, &fi);
      if (fi.loop_count > 0) break;
      const auto* pcm = static_cast<const std::int16_t*>(fi.buffer);
      for (int i = 0; i < fi.buffer_size / 2; ++i) out.push_back(pcm[i] / 32768.0);
    }
    xmp_end_player(context);
  }
  xmp_release_module(context);
  xmp_free_context(context);
  return out;
}

// In-place radix-2 transform of a power-of-two length.
void Fft(std::vector<std::complex<double>>& x) {
  // Must be a power of two, since the reordering and the doubling of the block length below both
  // depend on it.
  const std::size_t n = x.size();
  // Puts the values into bit-reversed order. j counts up with its carry running from the top bit
  // down: for n = 8 it takes the values 4, 2, 6, 1 and so on while i goes 1, 2, 3, 4. Swapping
  // only when i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // Joins neighbouring transforms of half the length until one covers everything. The result is
  // not scaled, which does not matter for a ratio of energies.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step =
        std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k) {
        // Both values are read before either place is overwritten, which is what lets the
        // transform work in place.
        const std::complex<double> a = x[i + k];
        const std::complex<double> b = x[i + k + len / 2] * w;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
        w *= step;
      }
    }
  }
}

// The share of a sound's energy at `from_hz` and above, from Hann-windowed blocks.
double EnergyShareAbove(const std::vector<double>& sound, int rate, double from_hz) {
  constexpr std::size_t kBlock = 4096;
  double above = 0.0;
  double total = 0.0;
  // Blocks overlap by half, so sound that the window fades out in one block counts in the next. A
  // rest shorter than a block is left out, and a sound shorter than one gives a share of 0.
  for (std::size_t at = 0; at + kBlock <= sound.size(); at += kBlock / 2) {
    std::vector<std::complex<double>> block(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) {
      // Fades each block to zero at its edges; a hard cut would spread energy from low frequencies
      // into the bins above the limit.
      const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                               static_cast<double>(kBlock));
      block[i] = sound[at + i] * hann;
    }
    Fft(block);
    // Leaves out bin 0, the constant offset, and stops at half the rate, since the upper bins of a
    // real signal only mirror the lower ones.
    for (std::size_t k = 1; k <= kBlock / 2; ++k) {
      const double power = std::norm(block[k]);
      total += power;
      // Bin k lies at k * rate / 4096 Hz: at 48000 Hz, bin 512 is exactly 6000 Hz and counts as
      // above.
      if (static_cast<double>(k) * rate / static_cast<double>(kBlock) >= from_hz) above += power;
    }
  }
  return total > 0.0 ? above / total : 0.0;
}

TEST(SongHats, MostOfTheirEnergyLiesBelowSixKilohertz) {
  const Fixture& s = Song();
  std::set<int> hats;
  for (const song::Instrument& ins : s.source.instruments) {
    // Hats are recognized by the lower-case letters "hat" anywhere in the instrument's name, so
    // renaming one in the source can take it out of this test.
    if (ins.name.find("hat") != std::string::npos) hats.insert(ins.number);
  }
  ASSERT_FALSE(hats.empty());
  constexpr int kRate = 48000;
  const std::vector<double> sound =
      RenderModule(song_test::ModuleOf(song_test::OnlySamples(s.source, 0, hats)), kRate);
  // More than a minute of sound, 2,880,000 samples. This also catches a render that failed and
  // came back empty.
  ASSERT_GT(sound.size(), static_cast<std::size_t>(kRate) * 60);
  double energy = 0.0;
  for (const double v : sound) energy += v * v;
  // Silence would give a share of 0 and pass the limit below without a hat being heard.
  ASSERT_GT(energy, 0.0) << "the hats are heard";
  const double share = EnergyShareAbove(sound, kRate, 6000.0);
  std::printf("the hats' energy at 6 kHz and above: %.1f %%\n", 100.0 * share);
  EXPECT_LT(share, 0.25);
}

// ---------------------------------------------------------------------------------------------
// The build: the same source gives the same bytes.

TEST(SongBuild, SameSourceSameBytes) {
  const ScratchDir dir;
  const fs::path a = dir.path() / "a.dat";
  const fs::path b = dir.path() / "b.dat";
  // Builds twice from the same source into different files, so an output that depended on its name
  // or on the moment of the run would differ.
  for (const fs::path& out : {a, b}) {
    const Output run =
        RunCommand(Quoted(kBuildSong) + " " + Quoted(kSongSource) + " -o " + Quoted(out));
    ASSERT_EQ(run.status, 0) << run.text;
  }
  const std::vector<std::uint8_t> first = ReadBytes(a);
  EXPECT_EQ(first, ReadBytes(b));
  // Beyond being repeatable, the build must give the very module that the other tests read, so a
  // module that no longer matches its source fails here.
  EXPECT_EQ(first, Song().bytes);
}

}  // namespace

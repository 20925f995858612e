// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/reference_pc.h"

#include <cstdio>
#include <filesystem>

#include "support/capture_run.h"
#include "support/processes.h"

namespace vorn_test {
namespace {

// Plays the driver under dosbox and brings back what PLAYDRV.COM reported, with the sound
// recorded. RunReferencePc fills a folder that serves as drive C, writes the settings and a
// configuration whose autoexec runs the program, then reads PLAYDRV.OUT and the raw sound. Each
// step that fails sets failure and returns at once, so look at failure before the other results.
// The rate here must match the mixer rate in Config, or the sound would be read at the wrong
// speed.
constexpr double kRecordingRate = 44100;

std::uint16_t Le16(const std::string& b, std::size_t at) {
  // Plain char may be signed, so each byte is made unsigned first: 90 01 gives 0x0190, where a
  // sign-extended 0x90 would set all the upper bits.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

void PutLe16(std::string& b, unsigned v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// The machine: a plain PC with the card of the setup at DMA 1, the speaker, nothing else that
// makes a sound, and no configuration from the user's home. The autoexec runs the program from
// the folder mounted as C: and ends the emulator.
std::string Config(const std::string& drive_c, const ReferenceSetup& setup) {
  // The base address is written in hexadecimal, as sbbase expects: port 544 becomes "220". A
  // nonzero card_port moves only the emulated card; the program is still told setup.port, so the
  // two can differ.
  char base[8];
  std::snprintf(base, sizeof base, "%x", setup.card_port != 0 ? setup.card_port : setup.port);
  // The emulated card needs some interrupt, so 0 becomes 7 here, while the settings file still
  // passes 0 to the program.
  const unsigned irq = setup.irq != 0 ? setup.irq : 7;
  std::string c;
  c += "[sdl]\nfullscreen=false\noutput=surface\n";
  c += "[dosbox]\nmachine=svga_s3\nmemsize=16\n";
  c += "[cpu]\ncore=normal\ncputype=386\ncycles=fixed 20000\n";
  c += "[mixer]\nnosound=false\nrate=44100\nblocksize=1024\nprebuffer=20\n";
  c += "[sblaster]\nsbtype=" + std::string(setup.card == 6 ? "sbpro1" : "sb2") +
       "\nsbbase=" + base + "\nirq=" + std::to_string(irq) +
       "\ndma=1\nhdma=5\nsbmixer=true\noplmode=none\n";
  c += "[speaker]\npcspeaker=true\npcrate=44100\ntandy=off\ndisney=false\n";
  c += "[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n[joystick]\njoysticktype=none\n";
  c += "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n";
  c += "[dos]\nxms=false\nems=false\numb=false\n";
  // The quotes allow a folder name with spaces. The final exit closes the emulator; without it the
  // run would last until the time limit.
  c += "[autoexec]\nmount c \"" + drive_c + "\"\nc:\nPLAYDRV.COM\nexit\n";
  return c;
}

// Uses the error_code form, so a failed copy is reported through the result and not thrown. The
// failure text is touched only on error.
bool CopyInto(const std::string& from, const std::string& to_dir, std::string* failure) {
  std::error_code error;
  std::filesystem::copy_file(from, to_dir + "/" + std::filesystem::path(from).filename().string(),
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) *failure = "cannot copy " + from + ": " + error.message();
  return !error;
}

}  // namespace

// The reason is written only when the answer is false. Whether PLAYDRV.COM exists is settled when
// the tests are built, dosbox is looked up at each call.
bool ReferencePcAvailable(std::string* why) {
#ifndef VORN_PLAY_DRIVER_COM
  *why = "the DOS program PLAYDRV.COM was not assembled (nasm was not found at configuration)";
  return false;
#else
  if (!OnPath("dosbox")) {
    *why = "dosbox, the reference PC, is not installed (scripts/setup.sh --test installs it)";
    return false;
  }
  return true;
#endif
}

ReferenceRun RunReferencePc(const std::string& name, const ReferenceSetup& setup) {
  ReferenceRun run;
#ifndef VORN_PLAY_DRIVER_COM
  (void)name;
  (void)setup;
  run.failure = "PLAYDRV.COM was not assembled";
  return run;
#else
  const std::string dir = FreshDirectory("reference-pc-" + name);
  const std::string drive_c = dir + "/c";
  std::filesystem::create_directories(drive_c);
  if (!CopyInto(VORN_PLAY_DRIVER_COM, drive_c, &run.failure) ||
      !CopyInto(setup.data_dir + "/VORN2_2.dat", drive_c, &run.failure)) {
    return run;
  }
  // The song may be absent, and the run then goes ahead without it. The driver file above is
  // required.
  if (std::filesystem::exists(setup.data_dir + "/VORN2_1.dat") &&
      !CopyInto(setup.data_dir + "/VORN2_1.dat", drive_c, &run.failure)) {
    return run;
  }
  // Eight 16-bit words, low byte first, 16 bytes in all, in the fixed order the program reads
  // them. 300 ticks are stored as 2C 01; a value above 65535 would lose its upper bits.
  std::string settings;
  for (unsigned v :
       {unsigned{setup.card}, unsigned{setup.speed}, 1U, unsigned{setup.irq}, unsigned{setup.port},
        setup.pair.rotation, unsigned{setup.pair.mask}, static_cast<unsigned>(setup.ticks)}) {
    PutLe16(settings, v);
  }
  WriteFile(drive_c + "/PLAYDRV.SET", std::vector<std::uint8_t>(settings.begin(), settings.end()));
  const std::string config = dir + "/reference.conf";
  {
    const std::string text = Config(drive_c, setup);
    WriteFile(config, std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  // Headless: no window, and the sound to a file by SDL's disk writer, whose pace the emulator's
  // mixer follows (at SDL's default delay it records a fraction of the sound). HOME is the run's
  // folder, so that nothing of the user's own configuration takes part.
  const std::string raw = dir + "/sound.raw";
  // The time limit is the playing time in whole seconds plus 30 for starting and ending the
  // emulator.
  const int seconds = 30 + static_cast<int>(setup.ticks * kBiosTickSeconds);
  const ProcessResult process =
      RunProcess({"dosbox", "-conf", config, "-noconsole"},
                 {"HOME=" + dir, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
                  "SDL_DISKAUDIOFILE=" + raw, "SDL_DISKAUDIODELAY=23"},
                 dir, seconds);
  run.log = process.out + process.err;
  if (process.exit_code != 0) {
    run.failure = "dosbox ended with " + std::to_string(process.exit_code) + ":\n" + run.log;
    return run;
  }
  // dosbox may pass over a bad setting and still exit with 0, so its messages are searched too.
  // Otherwise the run could be made on a machine other than the one asked for.
  if (run.log.find("is not a valid value") != std::string::npos) {
    run.failure = "dosbox refused its configuration:\n" + run.log;
    return run;
  }

  std::string out = ReadFile(drive_c + "/PLAYDRV.OUT");
  // The head is six words, 12 bytes; anything shorter cannot be read.
  if (out.size() < 12) {
    run.failure = "PLAYDRV.COM wrote no PLAYDRV.OUT:\n" + run.log;
    return run;
  }
  run.outcome = Le16(out, 0);
  run.load_error = Le16(out, 2);
  run.pic_mask_before = Le16(out, 4);
  run.pic_mask_after = Le16(out, 6);
  run.vectors_changed = Le16(out, 8);
  const std::size_t records = Le16(out, 10);
  // Each record takes 10 bytes, a tick and four levels. The size check guards against a count
  // larger than the file: 35 bytes hold two records (12 + 20 = 32), even if the head says five.
  for (std::size_t i = 0; i < records && 12 + 10 * (i + 1) <= out.size(); ++i) {
    const std::size_t at = 12 + 10 * i;
    LevelRecord r;
    r.tick = Le16(out, at);
    // Record 1 starts at byte 22: its tick is there and its levels are at 24, 26, 28 and 30.
    for (std::size_t ch = 0; ch < 4; ++ch) r.levels[ch] = Le16(out, at + 2 + 2 * ch);
    run.levels.push_back(r);
  }
  run.sound = RawStereo16(ReadFile(raw), kRecordingRate);
  return run;
#endif
}

}  // namespace vorn_test

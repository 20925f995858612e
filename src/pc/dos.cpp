// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/dos.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string_view>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos_memory.h"
#include "pc/memory.h"
#include "platform/files.h"

namespace pc {
namespace {

// Serves INT 21h by reading the arguments from the processor's registers and the emulated memory
// and writing the answers back there. DosService picks the function by AH; the file and memory
// functions end in Succeed or Fail, which set the carry the caller sees. Open files sit in a table
// whose slot number plus 5 is the handle, and text for the screen gathers in one buffer until
// TakeDosOutput empties it. ResetDos must run before the memory functions, since it lays out their
// arena.
constexpr int kFirstFileHandle = 5;
constexpr int kMostFiles = 20;
constexpr std::size_t kLongestName = 127;
constexpr std::size_t kLongestOutput = 1 << 16;
constexpr std::uint16_t kErrorInvalidFunction = 1;
constexpr std::uint16_t kErrorSeek = 25;
// The PC's calendar: the day is fixed, so that every run is the same.
constexpr std::uint16_t kYear = 1995;
constexpr std::uint8_t kMonth = 3;
constexpr std::uint8_t kDay = 17;
constexpr std::uint8_t kWeekday = 5;  // a Friday

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Slot 0 is handle 5 and slot 19 is handle 24; an empty slot is a free handle, and resetting a
// slot closes its file.
std::array<std::unique_ptr<std::FILE, FileCloser>, kMostFiles> files;
std::string output;

std::uint8_t Hi(Reg r) {
  return static_cast<std::uint8_t>(CpuGet(r) >> 8);
}
std::uint8_t Lo(Reg r) {
  return static_cast<std::uint8_t>(CpuGet(r));
}
void SetWord(Reg r, std::uint8_t high, std::uint8_t low) {
  CpuSet(r, static_cast<std::uint16_t>(high << 8 | low));
}

void Succeed() {
  ReturnCarry(false);
}

void Fail(std::uint16_t code) {
  CpuSet(Reg::kAx, code);
  ReturnCarry(true);
}

// A text that would take the buffer past 65536 bytes is dropped whole, not cut, and the caller is
// not told.
void Say(std::string_view text) {
  if (output.size() + text.size() <= kLongestOutput) output += text;
}

// The zero-terminated string at DS:DX, or nothing when it runs past `longest`.
bool NameAt(std::string& name, std::size_t longest) {
  name.clear();
  const std::uint16_t ds = CpuGet(Reg::kDs);
  // The bound is inclusive to leave room for the zero: with 127, a name of 127 characters passes
  // and one of 128 fails. The offset wraps within the segment.
  for (std::uint16_t i = 0; i <= longest; ++i) {
    const std::uint8_t c = Read8(Linear(ds, static_cast<std::uint16_t>(CpuGet(Reg::kDx) + i)));
    if (c == 0) return true;
    name += static_cast<char>(c);
  }
  return false;
}

// Why a name cannot be one of the data folder's files, or 0 when it is a plain file name.
std::uint16_t CheckName(std::string_view name) {
  if (name.empty()) return platform::kErrorFileNotFound;
  for (const char ch : name) {
    // Plain char may be signed; without the cast the characters from 80h up would compare as below
    // 20h and be refused.
    const auto c = static_cast<unsigned char>(ch);
    // A drive or a folder leads elsewhere.
    if (c == ':' || c == '\\' || c == '/') return platform::kErrorPathNotFound;
    if (c < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') {
      return platform::kErrorFileNotFound;
    }
  }
  if (name == "." || name == "..") return platform::kErrorAccessDenied;
  return 0;
}

// Gives null for the standard handles 0 to 4, for 25 and up, and for a slot with no open file.
std::FILE* FileOf(std::uint16_t handle) {
  const int slot = handle - kFirstFileHandle;
  if (slot < 0 || slot >= kMostFiles) return nullptr;
  return files[static_cast<std::size_t>(slot)].get();
}

void Open() {
  std::string name;
  if (!NameAt(name, kLongestName)) return Fail(platform::kErrorFileNotFound);
  if (const std::uint16_t code = CheckName(name)) return Fail(code);
  if ((Lo(Reg::kAx) & 0x07) != 0) return Fail(platform::kErrorAccessDenied);  // read-only
  std::size_t slot = 0;
  while (slot < files.size() && files[slot]) ++slot;
  if (slot == files.size()) return Fail(platform::kErrorTooManyOpenFiles);
  std::uint16_t code = 0;
  std::string path;
  std::FILE* f = platform::OpenDataFileForReading(name, code, path);
  if (!f) return Fail(code);
  // The slot owns the file from here and closes it when it is reset.
  files[slot].reset(f);
  CpuSet(Reg::kAx, static_cast<std::uint16_t>(kFirstFileHandle + static_cast<int>(slot)));
  Succeed();
}

void Close() {
  const std::uint16_t handle = CpuGet(Reg::kBx);
  if (handle < kFirstFileHandle) return Succeed();  // the standard handles stay
  if (!FileOf(handle)) return Fail(platform::kErrorInvalidHandle);
  files[static_cast<std::size_t>(handle - kFirstFileHandle)].reset();
  Succeed();
}

void Read() {
  const std::uint16_t handle = CpuGet(Reg::kBx);
  if (handle < kFirstFileHandle) {
    CpuSet(Reg::kAx, 0);  // nothing to read from the standard input
    return Succeed();
  }
  std::FILE* f = FileOf(handle);
  if (!f) return Fail(platform::kErrorInvalidHandle);
  const std::uint16_t ds = CpuGet(Reg::kDs);
  const std::uint16_t dx = CpuGet(Reg::kDx);
  const std::uint16_t count = CpuGet(Reg::kCx);
  std::array<std::uint8_t, 4096> chunk{};
  std::uint32_t done = 0;
  while (done < count) {
    const std::size_t want = std::min<std::size_t>(chunk.size(), count - done);
    const std::size_t got = std::fread(chunk.data(), 1, want, f);
    for (std::size_t i = 0; i < got; ++i) {
      // Offsets wrap at 64 KiB, so a buffer that starts at DX = FFF0h goes on at offset 0 of the
      // same segment after 16 bytes.
      Write8(Linear(ds, static_cast<std::uint16_t>(dx + done + i)), chunk[i]);
    }
    done += static_cast<std::uint32_t>(got);
    // A short read is either an error or the end of the file; at the end AX gives the bytes that
    // came, 0 if there were none.
    if (got < want) {
      if (std::ferror(f)) return Fail(platform::kErrorReadFault);
      break;
    }
  }
  CpuSet(Reg::kAx, static_cast<std::uint16_t>(done));
  Succeed();
}

void Write() {
  const std::uint16_t handle = CpuGet(Reg::kBx);
  if (handle == 1 || handle == 2) {
    const std::uint16_t ds = CpuGet(Reg::kDs);
    std::string text;
    for (std::uint16_t i = 0; i < CpuGet(Reg::kCx) && text.size() < kLongestOutput; ++i) {
      text +=
          static_cast<char>(Read8(Linear(ds, static_cast<std::uint16_t>(CpuGet(Reg::kDx) + i))));
    }
    Say(text);
    // AX reports the full count even when Say dropped the text.
    CpuSet(Reg::kAx, CpuGet(Reg::kCx));
    return Succeed();
  }
  // Files are open for reading only, so a valid handle is refused with another error than an
  // unknown one.
  if (FileOf(handle)) return Fail(platform::kErrorAccessDenied);
  Fail(platform::kErrorInvalidHandle);
}

void Seek() {
  std::FILE* f = FileOf(CpuGet(Reg::kBx));
  if (!f) return Fail(platform::kErrorInvalidHandle);
  // CX:DX is a signed offset: FFFFh:FFFEh moves back by 2 from the current position or the end.
  const auto offset =
      static_cast<std::int32_t>(std::uint32_t{CpuGet(Reg::kCx)} << 16 | CpuGet(Reg::kDx));
  const int origin = Lo(Reg::kAx);
  if (origin > 2) return Fail(kErrorInvalidFunction);
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  const long before = std::ftell(f);
  if (std::fseek(f, offset, whence) != 0) return Fail(kErrorSeek);
  const long at = std::ftell(f);
  // The new position must fit DX:AX as a signed 32-bit number; otherwise the file is put back
  // where it was before the error is returned.
  if (at < 0 || at > 0x7FFFFFFFL) {
    std::fseek(f, before, SEEK_SET);
    return Fail(kErrorSeek);
  }
  CpuSet(Reg::kDx, static_cast<std::uint16_t>(at >> 16));
  CpuSet(Reg::kAx, static_cast<std::uint16_t>(at & 0xFFFF));
  Succeed();
}

// INT 21h 48h, 49h and 4Ah on the arena's answers.
void Allocate() {
  std::uint16_t segment = 0;
  std::uint16_t largest = 0;
  if (const std::uint16_t code = ArenaAllocate(CpuGet(Reg::kBx), segment, largest)) {
    // Only this error comes with a size: BX then tells the caller the most it can ask for.
    if (code == kErrorNoMemory) CpuSet(Reg::kBx, largest);
    return Fail(code);
  }
  CpuSet(Reg::kAx, segment);
  Succeed();
}

void Free() {
  if (const std::uint16_t code = ArenaFree(CpuGet(Reg::kEs))) return Fail(code);
  Succeed();
}

void Resize() {
  std::uint16_t largest = 0;
  if (const std::uint16_t code = ArenaResize(CpuGet(Reg::kEs), CpuGet(Reg::kBx), largest)) {
    if (code == kErrorNoMemory) CpuSet(Reg::kBx, largest);
    return Fail(code);
  }
  Succeed();
}

void Time() {
  // From the BIOS tick count, as DOS reckons it: 1193182 / 65536 ticks a second.
  const std::uint32_t ticks = Read32(Linear(kBiosDataSegment, kTickCountOffset));
  // The product needs 64 bits. 1092 ticks make 5997 hundredths, which is 0:00:59.97; a count past
  // a day wraps through the modulo 24 below.
  const std::uint64_t hundredths = std::uint64_t{ticks} * 65536 * 100 / 1193182;
  SetWord(Reg::kCx, static_cast<std::uint8_t>(hundredths / 360000 % 24),
          static_cast<std::uint8_t>(hundredths / 6000 % 60));
  SetWord(Reg::kDx, static_cast<std::uint8_t>(hundredths / 100 % 60),
          static_cast<std::uint8_t>(hundredths % 100));
}

}  // namespace

void ResetDos(std::uint16_t first) {
  CloseDosFiles();
  output.clear();
  ResetArena(first);
}

void CloseDosFiles() {
  for (auto& f : files) f.reset();
}

DosOutcome DosService() {
  switch (Hi(Reg::kAx)) {
    case 0x02:
      Say(std::string(1, static_cast<char>(Lo(Reg::kDx))));
      break;
    case 0x09: {
      std::string text;
      const std::uint16_t ds = CpuGet(Reg::kDs);
      // Without a '$' the loop ends after 65536 characters, when the offset has gone once round
      // the segment.
      for (std::uint16_t i = 0; text.size() < kLongestOutput; ++i) {
        const std::uint8_t c = Read8(Linear(ds, static_cast<std::uint16_t>(CpuGet(Reg::kDx) + i)));
        if (c == '$') break;
        text += static_cast<char>(c);
      }
      Say(text);
      break;
    }
    case 0x25: {
      // Each vector takes four bytes, the offset before the segment: vector 08h lies at 20h.
      const std::uint32_t at = 4U * Lo(Reg::kAx);
      Write16(at, CpuGet(Reg::kDx));
      Write16(at + 2, CpuGet(Reg::kDs));
      break;
    }
    case 0x35: {
      const std::uint32_t vector = VectorAt(Lo(Reg::kAx));
      CpuSet(Reg::kBx, static_cast<std::uint16_t>(vector));
      CpuSet(Reg::kEs, static_cast<std::uint16_t>(vector >> 16));
      break;
    }
    case 0x2A:
      CpuSet(Reg::kCx, kYear);
      SetWord(Reg::kDx, kMonth, kDay);
      // AH keeps the function number; only AL carries the day of the week.
      SetWord(Reg::kAx, 0x2A, kWeekday);
      break;
    case 0x2C:
      Time();
      break;
    case 0x30:
      CpuSet(Reg::kAx, 0x0005);  // 5.0: AL the major, AH the minor version
      CpuSet(Reg::kBx, 0xFF00);
      CpuSet(Reg::kCx, 0);
      break;
    case 0x3D:
      Open();
      break;
    case 0x3E:
      Close();
      break;
    case 0x3F:
      Read();
      break;
    case 0x40:
      Write();
      break;
    case 0x42:
      Seek();
      break;
    case 0x48:
      Allocate();
      break;
    case 0x49:
      Free();
      break;
    case 0x4A:
      Resize();
      break;
    case 0x4C:
      return DosOutcome::kTerminate;
    default:
      return DosOutcome::kNotOffered;
  }
  return DosOutcome::kServed;
}

std::string TakeDosOutput() {
  std::string taken;
  // The swap leaves the buffer empty, so each text is handed out once.
  taken.swap(output);
  return taken;
}

}  // namespace pc

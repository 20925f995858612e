// SPDX-License-Identifier: GPL-2.0-or-later
// The encoder on Windows: ffmpeg.exe beside the program or on the PATH (never the current
// folder's, which Windows would otherwise try first), started with CreateProcessW without a
// console of its own (so the console's Ctrl+C reaches this program alone), handed exactly three
// handles: its standard input, a pipe of this program's; its standard output, NUL; and its
// standard error, a temporary file that goes away when closed. The pipe is written with
// overlapped writes, so that a second Ctrl+C while the encoder is slow to take a frame gives
// the video up, as a signal interrupts the write elsewhere.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "hosts/common/signals.h"
#include "hosts/headless/encoder_process.h"
#include "platform/system_files.h"

namespace hosts::headless {
namespace {

// How long a wait on the encoder lasts before the signals are looked at again.
constexpr DWORD kSignalLookMs = 50;
// Room for a few frames in the pipe, so that this program and the encoder run side by side.
constexpr DWORD kPipeBytes = 1 << 20;

HANDLE process = nullptr;
HANDLE stream = INVALID_HANDLE_VALUE;  // the pipe's end this program writes
HANDLE log_file = INVALID_HANDLE_VALUE;
HANDLE written = nullptr;  // the event of the write in progress

// Files and pipes are INVALID_HANDLE_VALUE when there is none, the process and the event
// nullptr (INVALID_HANDLE_VALUE is also this process's own handle).
void CloseFile(HANDLE& handle) {
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}

void CloseObject(HANDLE& handle) {
  if (handle != nullptr) ::CloseHandle(handle);
  handle = nullptr;
}

std::wstring Wide(const std::string& text) {
  return platform::Utf8Path(text).wstring();
}

std::string SystemError(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
  ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) return "error " + std::to_string(error);
  return platform::Utf8Text(std::filesystem::path(message));
}

// ffmpeg.exe in a folder, when it is a file there.
std::wstring ProgramIn(const std::filesystem::path& folder) {
  if (folder.empty()) return L"";
  const std::filesystem::path program = folder / L"ffmpeg.exe";
  std::error_code error;
  return std::filesystem::is_regular_file(program, error) ? program.wstring() : L"";
}

// Beside this program first, then each folder of the PATH in its order.
std::wstring FindEncoder() {
  const std::filesystem::path self = platform::Utf8Path(platform::ExecutablePath());
  if (std::wstring found = ProgramIn(self.parent_path()); !found.empty()) return found;
  const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return L"";
  std::wstring path(size, L'\0');
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
    // An empty entry, or a relative one, would be the current folder's.
    if (!folder.empty() && std::filesystem::path(folder).is_absolute()) {
      if (std::wstring found = ProgramIn(folder); !found.empty()) return found;
    }
    start = end + 1;
  }
  return L"";
}

// One argument as the program's C runtime splits its command line again: in quotes, with the
// backslashes before a quote (and before the closing one) doubled.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

HANDLE Inheritable(HANDLE handle) {
  if (handle != INVALID_HANDLE_VALUE) ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 1);
  return handle;
}

// The pipe to the encoder's standard input: a named one of a name nobody else takes, whose
// end here is written overlapped, and whose end there is an ordinary handle.
bool MakeStream(HANDLE& here, HANDLE& there, DWORD& error) {
  std::uint8_t random[8] = {};
  platform::RandomBytes(random, sizeof random);
  std::wstring name = L"\\\\.\\pipe\\vorn-capture-" + std::to_wstring(::GetCurrentProcessId());
  for (const std::uint8_t r : random) name += L"0123456789abcdef"[r & 15];
  here = ::CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBytes, 0, 0, nullptr);
  if (here == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    return false;
  }
  there = ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (there == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    CloseFile(here);
    return false;
  }
  return true;
}

// What the encoder says goes to a file of its own in the temporary folder, gone once closed.
HANDLE MakeLog() {
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
      ::GetTempFileNameW(folder, L"vrn", 0, name) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Starts the program with exactly these handles to inherit.
bool Launch(const std::wstring& program, std::wstring line, HANDLE input, HANDLE output,
            HANDLE errors, PROCESS_INFORMATION& started) {
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = input;
  info.StartupInfo.hStdOutput = output;
  info.StartupInfo.hStdError = errors;
  HANDLE handles[] = {input, output, errors};
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<std::uint8_t> list(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
  const bool listed = size > 0 && ::InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                      ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                  handles, sizeof handles, nullptr, nullptr);
  if (listed) {
    info.lpAttributeList = attributes;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  const bool made = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                     nullptr, nullptr, &info.StartupInfo, &started) != 0;
  if (listed) ::DeleteProcThreadAttributeList(attributes);
  return made;
}

}  // namespace

bool HaveEncoder() {
  return !FindEncoder().empty();
}

const char* HowToGetEncoder() {
  return "put ffmpeg.exe beside vorn-capture.exe, or in a folder on the PATH";
}

bool StartEncoder(const std::vector<std::string>& arguments, std::string& error) {
  ForgetEncoder();
  const std::wstring program = FindEncoder();
  if (program.empty()) {
    error = "cannot start ffmpeg: ffmpeg.exe is not there";
    return false;
  }
  std::wstring line;
  AppendArgument(line, program);
  for (const std::string& argument : arguments) AppendArgument(line, Wide(argument));

  HANDLE there = INVALID_HANDLE_VALUE;
  DWORD why = 0;
  if (!MakeStream(stream, there, why)) {
    error = "cannot start ffmpeg: " + SystemError(why);
    return false;
  }
  log_file = MakeLog();
  HANDLE null = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  written = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  PROCESS_INFORMATION started{};
  const bool made =
      log_file != INVALID_HANDLE_VALUE && null != INVALID_HANDLE_VALUE && written != nullptr &&
      Launch(program, line, Inheritable(there), Inheritable(null), Inheritable(log_file), started);
  why = ::GetLastError();
  // The encoder has its ends now; the log stays inheritable by nothing else that is started.
  if (log_file != INVALID_HANDLE_VALUE) ::SetHandleInformation(log_file, HANDLE_FLAG_INHERIT, 0);
  CloseFile(there);
  CloseFile(null);
  if (!made) {
    error = "cannot start ffmpeg: " + SystemError(why);
    CloseFile(stream);
    ForgetEncoder();
    return false;
  }
  ::CloseHandle(started.hThread);
  process = started.hProcess;
  return true;
}

Sent SendToEncoder(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = written;
    ::ResetEvent(written);
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, kPipeBytes));
    DWORD done = 0;
    if (!::WriteFile(stream, data, chunk, nullptr, &overlapped)) {
      if (::GetLastError() != ERROR_IO_PENDING) return Sent::kStopped;
      // The encoder is slow to take it: a second signal meanwhile gives the video up.
      while (::WaitForSingleObject(written, kSignalLookMs) == WAIT_TIMEOUT) {
        if (SignalsCaught() >= 2) {
          ::CancelIo(stream);
          ::GetOverlappedResult(stream, &overlapped, &done, TRUE);
          return Sent::kGivenUp;
        }
      }
    }
    if (!::GetOverlappedResult(stream, &overlapped, &done, TRUE) || done == 0) {
      return Sent::kStopped;
    }
    data += done;
    size -= done;
  }
  return Sent::kAll;
}

void CloseEncoderInput() {
  CloseFile(stream);
}

int WaitForEncoder(bool stop, bool& stopped) {
  if (process == nullptr) return -1;
  stopped = stop || SignalsCaught() >= 2;
  if (stopped) ::TerminateProcess(process, 1);
  while (::WaitForSingleObject(process, kSignalLookMs) == WAIT_TIMEOUT) {
    if (SignalsCaught() >= 2 && !stopped) {
      stopped = true;
      ::TerminateProcess(process, 1);
    }
  }
  DWORD code = 0;
  const bool known = ::GetExitCodeProcess(process, &code) != 0;
  CloseObject(process);
  if (stopped || !known) return -1;
  return static_cast<int>(code);
}

std::string EncoderLog() {
  std::string log;
  if (log_file == INVALID_HANDLE_VALUE) return log;
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(log_file, start, nullptr, FILE_BEGIN)) return log;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(log_file, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    log.append(buffer, n);
    if (log.size() > 65536) log.erase(0, log.size() - 65536);
  }
  // Its lines end in CR LF.
  log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
  return log;
}

void ForgetEncoder() {
  CloseFile(log_file);
  CloseObject(written);
}

}  // namespace hosts::headless

// SPDX-License-Identifier: GPL-2.0-or-later
// The console's events on Windows, taken as the signals are elsewhere: Ctrl+C and Ctrl+Break are
// the interrupt; closing the console, logging off and shutting down end the program as SIGTERM
// does. The handler runs on a thread of the system's and only notes the event; the program
// takes it at its next wake. Windows ends the process once the handler returns from one of the
// ending events, so the handler then waits for the program to end by itself (Windows allows it
// a few seconds), which completes or removes its outputs.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "hosts/common/signals.h"

namespace hosts {
namespace {

std::atomic<int> ending_signal{0};
std::atomic<bool> interrupted{false};
std::atomic<int> caught{0};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      interrupted = true;
      ++caught;
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      ending_signal = SIGTERM;
      ++caught;
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CatchSignals(bool) {
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int EndingSignal() {
  return ending_signal;
}

bool TakeInterrupt() {
  return interrupted.exchange(false);
}

// A console's new size, and job control, are a terminal's (POSIX's) alone.
bool TakeResize() {
  return false;
}

bool TakeStopRequest() {
  return false;
}

bool TakeContinued() {
  return false;
}

int SignalsCaught() {
  return caught;
}

int InterruptExitCode() {
  return 255;
}

}  // namespace hosts

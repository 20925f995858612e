// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace hosts {
namespace {

// Turns signals, which can arrive at any moment, into flags that ordinary code polls. OnSignal
// writes only volatile sig_atomic_t objects, the kind a handler may set, and the Take functions
// test and clear them; ending_signal and caught are never cleared. Until CatchSignals has run, the
// flags stay 0.
volatile std::sig_atomic_t ending_signal = 0;
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t stop_requested = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t caught = 0;

void OnSignal(int signal) {
  switch (signal) {
    case SIGWINCH:
      resized = 1;
      return;
    case SIGTSTP:
      stop_requested = 1;
      return;
    case SIGCONT:
      continued = 1;
      return;
    case SIGINT:
      interrupted = 1;
      break;
    default:
      ending_signal = signal;
      break;
  }
  // SIGWINCH, SIGTSTP and SIGCONT returned above, so they don't count. Ctrl+C twice gives 2, at
  // which encoder_process.cpp kills the encoder.
  caught = caught + 1;
}

// Takes a flag a handler set.
bool Take(volatile std::sig_atomic_t& flag) {
  if (!flag) return false;
  // Several arrivals between two looks count as one.
  flag = 0;
  return true;
}

}  // namespace

void CatchSignals(bool terminal) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a signal ends the sleep at once
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  if (!terminal) return;
  for (const int signal : {SIGWINCH, SIGTSTP, SIGCONT}) ::sigaction(signal, &action, nullptr);
}

int EndingSignal() {
  return ending_signal;
}

bool TakeInterrupt() {
  return Take(interrupted);
}

bool TakeResize() {
  return Take(resized);
}

bool TakeStopRequest() {
  return Take(stop_requested);
}

bool TakeContinued() {
  return Take(continued);
}

int SignalsCaught() {
  return caught;
}

int InterruptExitCode() {
  return 128 + SIGINT;
}

}  // namespace hosts

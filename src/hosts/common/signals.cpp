// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace hosts {
namespace {

volatile std::sig_atomic_t ending_signal = 0;
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t caught = 0;

void OnSignal(int signal) {
  switch (signal) {
    case SIGWINCH:
      resized = 1;
      return;
    case SIGINT:
      interrupted = 1;
      break;
    default:
      ending_signal = signal;
      break;
  }
  caught = caught + 1;
}

}  // namespace

void CatchSignals(bool resize) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a signal ends the sleep at once
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  if (resize) ::sigaction(SIGWINCH, &action, nullptr);
}

int EndingSignal() {
  return ending_signal;
}

bool TakeInterrupt() {
  if (!interrupted) return false;
  interrupted = 0;
  return true;
}

bool TakeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

int SignalsCaught() {
  return caught;
}

}  // namespace hosts

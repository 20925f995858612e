// The window backend (being written): for now a clock that sleeps in real time.
#include <chrono>
#include <thread>

#include "platform/backend.h"
#include "platform/runtime.h"

namespace platform::backend {
namespace {
const auto start = std::chrono::steady_clock::now();
}

Ticks Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start)
      .count();
}

void SleepUntil(Ticks t, bool) {
  std::this_thread::sleep_until(start + std::chrono::nanoseconds(t));
}

void WaitForKey() {
  EndProgram(255, EndReason::kWindowClosed);
}
void KeyRequested() {}
void KeyRead(std::uint8_t) {}
void ProgramEnding(int) {}
void ShowRuntimeError() {}

}  // namespace platform::backend

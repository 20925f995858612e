// SPDX-License-Identifier: GPL-2.0-or-later
// Signals in every phase of a headless run: SIGINT, SIGTERM and SIGHUP end it at once with
// 128 + the signal, the report, the trace and the sound file written and closed.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/data_cases.h"
#include "support/processes.h"

namespace {

using namespace std::chrono_literals;

enum class Phase { kSetup, kShow, kEndScreen };

struct HeadlessSignal {
  const char* name;
  Phase phase;
  int signal;
};

void PrintTo(const HeadlessSignal& c, std::ostream* os) {
  *os << c.name;
}

class HeadlessSignalCase : public ::testing::TestWithParam<HeadlessSignal> {};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// The trace as it grows (in its temporary, until the run ends): each look reads only what was
// added since the last one.
class TraceTail {
 public:
  explicit TraceTail(std::string path) : path_(std::move(path)) {}
  // The whole lines the trace gained since the last look (at most a few megabytes: the run
  // may write faster than a look reads).
  std::string More() {
    if (temporary_.empty()) temporary_ = vorn_test::OutputBeingWritten(path_);
    if (temporary_.empty()) return "";
    std::ifstream in(temporary_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read_));
    std::string more(4u << 20, '\0');
    in.read(more.data(), static_cast<std::streamsize>(more.size()));
    more.resize(static_cast<std::size_t>(in.gcount()));
    more.resize(more.rfind('\n') == std::string::npos ? 0 : more.rfind('\n') + 1);
    read_ += more.size();
    return more;
  }

 private:
  std::string path_;
  std::string temporary_;
  std::size_t read_ = 0;
};

// Polls the trace until `ready` has seen what it waits for in what was added; false if the run
// ended first or the time is up.
template <typename Ready>
bool WaitForTrace(const std::string& trace, vorn_test::Background& run, Ready ready) {
  TraceTail tail(trace);
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until && run.Running()) {
    if (ready(tail.More())) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// The last line of a file (the trace may be long).
std::string LastLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  const std::streamoff from = std::max<std::streamoff>(0, size - 4096);
  in.seekg(from);
  std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!tail.empty() && tail.back() == '\n') tail.pop_back();
  return tail.substr(tail.rfind('\n') + 1);
}

TEST_P(HeadlessSignalCase, EndsAtOnceWithTheSignalsCode) {
  const HeadlessSignal& c = GetParam();
  const std::string out = vorn_test::FreshDirectory(std::string("hardening/signal-") + c.name);
  const std::string trace = out + "/trace.jsonl";
  const std::string wav = out + "/sound.wav";
  std::vector<std::string> argv = {VORN_CAPTURE,    "--out",  out, "--trace", trace, "--wav", wav,
                                   "--max-seconds", "9000000"};
  switch (c.phase) {
    case Phase::kSetup:
      // The dialogue waits for keys it refuses, each due days later in virtual time.
      argv.insert(argv.end(),
                  {"--keys", "@1000000s x +1000000s x +1000000s x +1000000s x +1000000s x"});
      break;
    case Phase::kShow:
      // No key ends the show.
      argv.insert(argv.end(), {"--keys", vorn_test::kSetupKeys});
      break;
    case Phase::kEndScreen:
      // Every frame saved makes the end screen's 8 seconds last a while.
      argv.insert(argv.end(), {"--keys", vorn_test::KeysEndingShowAt(2), "--frames", "1-100000"});
      break;
  }
  vorn_test::Background run(argv, out);
  ASSERT_TRUE(run.Started());
  bool ready = false;
  switch (c.phase) {
    case Phase::kSetup: {
      // The first screen is saved when the dialogue first asks for a key.
      const auto until = std::chrono::steady_clock::now() + 60s;
      while (!vorn_test::FileExists(out + "/screens/001.txt") && run.Running() &&
             std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(5ms);
      }
      std::this_thread::sleep_for(50ms);
      ready = run.Running();
      break;
    }
    case Phase::kShow:
      ready = WaitForTrace(
          trace, run, [started = false, levels = std::size_t{0}](const std::string& more) mutable {
            started = started || more.find("\"op\":\"StartMusic\"") != std::string::npos;
            if (started) levels += Count(more, "\"ev\":\"level\"");
            return levels > 400;
          });
      break;
    case Phase::kEndScreen:
      ready = WaitForTrace(trace, run, [modes = std::size_t{0}](const std::string& more) mutable {
        modes += Count(more, "\"mode\":3}");
        return modes == 2;
      });
      // Well into the end screen, which takes some seconds with every frame saved.
      std::this_thread::sleep_for(300ms);
      ready = ready && run.Running();
      break;
  }
  ASSERT_TRUE(ready) << "the run did not reach the phase; stderr: " << run.Err();
  run.Signal(c.signal);
  const std::optional<int> code = run.Wait(5);
  ASSERT_TRUE(code) << "still running 5 s after the signal";
  EXPECT_EQ(*code, 128 + c.signal) << run.Err();

  const auto summary = vorn_test::ReadSummary(out);
  EXPECT_EQ(summary.at("ended").text, "signal");
  EXPECT_EQ(summary.at("exit_code").Int(), 128 + c.signal);
  const auto last = vorn_test::ParseJsonObject(LastLine(trace));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->at("ev").text, "exit");
  EXPECT_EQ(last->at("code").Int(), 128 + c.signal);
  // The sound file is closed properly: its header counts the samples it holds.
  const std::string sound = vorn_test::ReadFile(wav);
  ASSERT_GE(sound.size(), 44u);
  const auto* h = reinterpret_cast<const unsigned char*>(sound.data());
  const std::size_t riff = h[4] | h[5] << 8 | h[6] << 16 | static_cast<std::size_t>(h[7]) << 24;
  EXPECT_EQ(riff + 8, sound.size());
  EXPECT_EQ(vorn_test::TemporariesIn(out), std::vector<std::string>{});

  const auto screen = vorn_test::ScreenLines(out, "final");
  std::string text;
  for (const auto& line : screen) text += line + "\n";
  switch (c.phase) {
    case Phase::kSetup:
      EXPECT_NE(text.find("[1] Sound Blaster"), std::string::npos) << text;
      break;
    case Phase::kShow:
      EXPECT_GT(summary.at("retraces").Int(), 100);
      break;
    case Phase::kEndScreen:
      EXPECT_EQ(text.find("^C"), std::string::npos);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, HeadlessSignalCase,
    ::testing::Values(HeadlessSignal{"setupSigint", Phase::kSetup, SIGINT},
                      HeadlessSignal{"setupSigterm", Phase::kSetup, SIGTERM},
                      HeadlessSignal{"setupSighup", Phase::kSetup, SIGHUP},
                      HeadlessSignal{"showSigint", Phase::kShow, SIGINT},
                      HeadlessSignal{"showSigterm", Phase::kShow, SIGTERM},
                      HeadlessSignal{"showSighup", Phase::kShow, SIGHUP},
                      HeadlessSignal{"endScreenSigint", Phase::kEndScreen, SIGINT},
                      HeadlessSignal{"endScreenSigterm", Phase::kEndScreen, SIGTERM},
                      HeadlessSignal{"endScreenSighup", Phase::kEndScreen, SIGHUP}),
    [](const ::testing::TestParamInfo<HeadlessSignal>& p) { return std::string(p.param.name); });

}  // namespace

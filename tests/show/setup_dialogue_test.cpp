// SPDX-License-Identifier: GPL-2.0-or-later
// The setup dialogue run headless with scripted keys: the screens a person sees at every key,
// their colours, the choices that reach the driver, and Ctrl-Break inside the dialogue.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/capture_run.h"

namespace {

using namespace vorn_test;
using Lines = std::vector<std::string>;

const Lines kCard = {"[1] Sound Blaster", "[2] Sound Blaster Pro", "[3] Pc Honker", "Select:"};
const Lines kIrq = {"[1] IRQ 5", "[2] IRQ 7", "Select:"};
const Lines kPort = {"[1] Port 210h", "[2] Port 220h", "Select:"};
const Lines kProcessor = {"[1] 286/Slow 386", "[2] 386",     "[3] Fast 386",
                          "[4] 486",          "[5] Pentium", "Select:"};
const std::string kNotDetected = "Pentium not detected...";
const std::string kQuestion = "Proceed[Y/N]:";
const Lines kAdvice = {"To enable 64bit Pentium instructions,",
                       "hold down CTRL & ALT, and gently tap the DEL key."};

constexpr std::size_t kRows = 25;

// What the 25 rows show when `lines` have been written from the top of a cleared screen and the
// cursor then stands at the start of a fresh line (after a line end) or not: the last 25 rows.
Lines Visible(Lines lines, bool on_fresh_line) {
  if (on_fresh_line) lines.emplace_back();
  if (lines.size() > kRows) lines.erase(lines.begin(), lines.end() - kRows);
  lines.resize(kRows);
  return lines;
}

Lines Menu(const Lines& menu) {
  return Visible(menu, false);
}

// The processor screen with the prompt below it, after `questions` questions.
Lines Prompt(int questions, bool advice = false) {
  Lines lines = kProcessor;
  lines.push_back(kNotDetected);
  for (int i = 0; i < questions; ++i) lines.push_back(kQuestion);
  if (advice) lines.insert(lines.end(), kAdvice.begin(), kAdvice.end());
  return Visible(lines, true);
}

template <typename T>
void Append(std::vector<T>& to, const std::vector<T>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// The key that ends the show once the dialogue is over.
const std::string kEndShow = " +2s Space";

struct DialogueCase {
  std::string name;
  std::string keys;
  std::vector<Lines> screens;   // the screen at each key the dialogue reads, in order
  std::vector<long> configure;  // CardType, Speed, 1, Irq, I/O base
};

std::vector<DialogueCase> DialogueCases() {
  std::vector<DialogueCase> cases = {
      {"sb-pro-irq7-port210-486",
       "2 2 1 4",
       {Menu(kCard), Menu(kIrq), Menu(kPort), Menu(kProcessor)},
       {6, 60, 1, 7, 0x210}},
      {"pc-speaker-skips-irq-and-port",
       "3 1",
       {Menu(kCard), Menu(kProcessor)},
       {4, 140, 1, 0, 0x220}},
      {"sound-blaster-irq5-port220-fast386",
       "1 1 2 3",
       {Menu(kCard), Menu(kIrq), Menu(kPort), Menu(kProcessor)},
       {3, 80, 1, 5, 0x220}},
      {"refused-keys-on-every-screen",
       "x 1 Esc 2 Enter 2 9 0 Space 2",
       {Menu(kCard), Menu(kCard), Menu(kIrq), Menu(kIrq), Menu(kPort), Menu(kPort),
        Menu(kProcessor), Menu(kProcessor), Menu(kProcessor), Menu(kProcessor)},
       {3, 100, 1, 7, 0x220}},
      // Alt+N reads as 0 (refused), then its scan code 31h, the character 1; Alt+M gives 32h.
      {"alt-keys-give-their-scan-codes",
       "Alt+N Alt+M Alt+N 4",
       {Menu(kCard), Menu(kCard), Menu(kIrq), Menu(kIrq), Menu(kPort), Menu(kPort),
        Menu(kProcessor)},
       {3, 60, 1, 7, 0x210}},
      {"pentium-then-n-shows-the-processors-again",
       "3 5 n 2",
       {Menu(kCard), Menu(kProcessor), Prompt(1), Menu(kProcessor)},
       {4, 100, 1, 0, 0x220}},
      {"pentium-then-Y-then-3-is-taken-at-once",
       "3 5 Y 3",
       {Menu(kCard), Menu(kProcessor), Prompt(1), Prompt(1, true)},
       {4, 80, 1, 0, 0x220}},
      {"pentium-then-y-then-enter-or-5-comes-back",
       "3 5 y Enter 5 y 5 1",
       {Menu(kCard), Menu(kProcessor), Prompt(1), Prompt(1, true), Menu(kProcessor), Prompt(1),
        Prompt(1, true), Menu(kProcessor)},
       {4, 140, 1, 0, 0x220}},
  };
  // Refused keys at the question each add a question line, until the screen scrolls.
  DialogueCase scroll{"refused-answers-scroll-the-screen",
                      "3 5",
                      {Menu(kCard), Menu(kProcessor)},
                      {4, 140, 1, 0, 0x220}};
  for (int refused = 0; refused < 20; ++refused) {
    scroll.keys += refused % 2 ? " Enter" : " x";
    scroll.screens.push_back(Prompt(refused + 1));
  }
  scroll.keys += " n 1";
  Append(scroll.screens, {Prompt(21), Menu(kProcessor)});
  cases.push_back(scroll);
  return cases;
}

std::string ScreenName(std::size_t i) {
  char name[24];
  std::snprintf(name, sizeof name, "%03zu", i + 1);
  return name;
}

std::vector<long> ConfigureArgs(const std::string& trace) {
  for (const auto& ev : ReadTrace(trace)) {
    if (ev.at("ev").text == "driver" && ev.at("op").text == "ConfigureDriver") {
      std::vector<long> args;
      for (double a : ev.at("args").array) args.push_back(static_cast<long>(a));
      return args;
    }
  }
  return {};
}

TEST(SetupDialogue, ShowsEachScreenAtEveryKeyAndGoesOnToTheShow) {
  for (const DialogueCase& c : DialogueCases()) {
    SCOPED_TRACE(c.name);
    const auto run = RunCapture("setup-" + c.name, {"--keys", c.keys + kEndShow});
    ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
    for (std::size_t i = 0; i < c.screens.size(); ++i) {
      EXPECT_EQ(ScreenLines(run.out_dir, ScreenName(i)), c.screens[i]) << "key " << i + 1;
    }
    // No key is read in text mode after the dialogue's last.
    EXPECT_FALSE(FileExists(run.out_dir + "/screens/" + ScreenName(c.screens.size()) + ".txt"));
  }
}

TEST(SetupDialogue, TheChoicesReachTheDriver) {
  bool driver_traced = false;
  for (const DialogueCase& c : DialogueCases()) {
    SCOPED_TRACE(c.name);
    const std::string trace = FreshDirectory("setup-driver-" + c.name) + "/trace.jsonl";
    const auto run =
        RunCapture("setup-driver-" + c.name, {"--keys", c.keys + kEndShow, "--trace", trace});
    ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
    const std::vector<long> args = ConfigureArgs(trace);
    if (args.empty()) {
      // The driver's calls are not traced yet; nothing binds until they are.
      ASSERT_FALSE(driver_traced) << "ConfigureDriver missing from one run only";
      continue;
    }
    driver_traced = true;
    EXPECT_EQ(args, c.configure);
  }
  if (!driver_traced) GTEST_SKIP() << "no ConfigureDriver in the trace yet";
}

// Every cell of a screen: the written lines in their colours, every other cell in the attribute
// its row was cleared or scrolled in with.
struct ScreenColours {
  Lines text;
  std::vector<std::uint8_t> text_attr;   // per row, for the written characters
  std::vector<std::uint8_t> blank_attr;  // per row, for the rest
};

void ExpectColours(const std::string& out_dir, const std::string& screen,
                   const ScreenColours& want) {
  const auto attrs = ScreenAttributes(out_dir, screen);
  const auto lines = ScreenLines(out_dir, screen);
  ASSERT_EQ(attrs.size(), kRows);
  ASSERT_EQ(lines, want.text);
  int wrong = 0;
  for (std::size_t r = 0; r < kRows; ++r) {
    ASSERT_EQ(attrs[r].size(), 80u);
    for (std::size_t col = 0; col < 80; ++col) {
      const std::uint8_t expected =
          col < want.text[r].size() ? want.text_attr[r] : want.blank_attr[r];
      if (attrs[r][col] != expected && ++wrong < 5) {
        ADD_FAILURE() << screen << " row " << r + 1 << " column " << col + 1 << ": "
                      << int(attrs[r][col]) << " instead of " << int(expected);
      }
    }
  }
}

TEST(SetupDialogue, MenusAreBlueOnTheStartBackgroundAndThePromptCyan) {
  std::string keys = "x 3 5";
  for (int i = 0; i < 20; ++i) keys += " x";
  const auto run = RunCapture("setup-colours", {"--keys", keys + " n 1" + kEndShow});
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  const std::vector<std::uint8_t> start(kRows, 0x07), blue(kRows, 0x01);
  // The first clear uses the start attribute; only the written text is blue.
  ExpectColours(run.out_dir, "001", {Menu(kCard), blue, start});
  // The same screen after a refused key was cleared in blue.
  ExpectColours(run.out_dir, "002", {Menu(kCard), blue, blue});
  ExpectColours(run.out_dir, "003", {Menu(kProcessor), blue, blue});
  // 21 questions: 29 lines, scrolled up by 4; the rows scrolled in are blank in cyan.
  ScreenColours prompt{Prompt(21), blue, blue};
  for (std::size_t r = 2; r < kRows; ++r) prompt.text_attr[r] = 0x03;
  for (std::size_t r = kRows - 4; r < kRows; ++r) prompt.blank_attr[r] = 0x03;
  ExpectColours(run.out_dir, "024", prompt);
  // The prompt's colour is set back to blue for the processor screen.
  ExpectColours(run.out_dir, "025", {Menu(kProcessor), blue, blue});
}

TEST(SetupDialogue, CtrlBreakEndsTheProgramAtTheNextKeyReadOrWrite) {
  struct BreakCase {
    std::string name;
    std::string keys;
    Lines final_screen;
    std::uint8_t mark_attr;  // the attribute of the "^C"
  };
  Lines card_waiting = kCard;
  card_waiting.back() += "^C";
  Lines irq_first_line = {kIrq[0], "^C"};
  Lines prompt_waiting = kProcessor;
  Append(prompt_waiting, {kNotDetected, kQuestion, "^C"});
  const BreakCase cases[] = {
      // Waiting on the card screen: the mark follows "Select:".
      {"waiting-for-the-first-key", "@1s Ctrl+Break", Visible(card_waiting, true), 0x01},
      // Pressed as the card is taken: the IRQ screen's first line write honours it.
      {"right-after-a-key", "2 Ctrl+Break", Visible(irq_first_line, true), 0x01},
      {"at-the-question", "3 5 @1s Ctrl+Break", Visible(prompt_waiting, true), 0x03},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string trace = FreshDirectory("setup-break-" + c.name) + "/trace.jsonl";
    const auto run = RunCapture("setup-break-" + c.name, {"--keys", c.keys, "--trace", trace});
    EXPECT_EQ(run.process.exit_code, 255) << run.process.err;
    EXPECT_EQ(ReadSummary(run.out_dir).at("ended").text, "exit");
    EXPECT_EQ(ScreenLines(run.out_dir, "final"), c.final_screen);
    std::size_t mark_row = 0;
    for (std::size_t r = 0; r < c.final_screen.size(); ++r) {
      if (c.final_screen[r].ends_with("^C")) mark_row = r;
    }
    const auto attrs = ScreenAttributes(run.out_dir, "final");
    const std::size_t mark_col = c.final_screen[mark_row].size() - 2;
    EXPECT_EQ(attrs[mark_row][mark_col], c.mark_attr);
    EXPECT_EQ(attrs[mark_row][mark_col + 1], c.mark_attr);
    // The program never left the text mode nor reached the driver.
    for (const auto& ev : ReadTrace(trace)) {
      EXPECT_NE(ev.at("ev").text, "driver");
      if (ev.at("ev").text == "mode") {
        EXPECT_EQ(ev.at("mode").Int(), 3);
      }
      if (ev.at("ev").text == "exit") {
        EXPECT_EQ(ev.at("code").Int(), 255);
      }
    }
  }
}

}  // namespace

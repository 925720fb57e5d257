// The shared runner of child processes: what a test hands the child arrives,
// exit codes read the same whether it exited or a signal ended it, and a
// child leaves nothing running once its runner is gone.
#include "tests/support/child_process.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildOptions;
using testsupport::ChildProcess;

// The shell is the direct child, so signals and exit codes in these tests are the shell's unless
// the script uses exec.
std::vector<std::string> shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

// True once `pid` has ended (a zombie waiting for init counts as ended).
bool endsWithin(pid_t pid, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  do {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    // An unreadable stat file means the process is gone. The state letter follows the name's
    // closing parenthesis, as in "(sleep) Z". The loop tests its condition last, so a zero timeout
    // still takes one look.
    if (close == std::string::npos || all.compare(close, 3, ") Z") == 0) return true;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

TEST(ChildProcess, GivesTheChildExactlyTheEnvironmentAsked) {
  ChildOptions options;
  options.env = std::vector<std::string>{"OD_CHILD=asked value"};
  ChildProcess child;
  // HOME falls back to "no home" only if the parent's environment was replaced, not added to.
  ASSERT_TRUE(child.start(shell("echo \"$OD_CHILD|${HOME:-no home}\""), options));
  EXPECT_EQ(child.readLine().value_or("<nothing>"), "asked value|no home");
  EXPECT_EQ(child.exitCode(), 0);
}

TEST(ChildProcess, ExitCodesAndLinesFoundByTheirText) {
  const struct {
    const char* script;
    int code;
  } cases[] = {
      {"echo one; echo 'two: ready now'; exit 3", 3},
      {"echo one; echo 'two: ready now'; kill -TERM $$", 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    ChildProcess child;
    ASSERT_TRUE(child.start(shell(c.script)));
    // The search passes over "one", yet output() must still hold it, since skipped lines are
    // recorded too.
    EXPECT_EQ(child.waitForText("ready").value_or("<nothing>"), "two: ready now") << c.script;
    EXPECT_EQ(child.output(), "one\ntwo: ready now\n");
    EXPECT_EQ(child.exitCode(), c.code) << c.script;
  }
  ChildProcess sleeper;
  // With exec, sleep takes the shell's place and pid, so the destructor's SIGKILL reaches sleep
  // itself.
  ASSERT_TRUE(sleeper.start(shell("exec sleep 5")));
  EXPECT_EQ(sleeper.exitCode(50ms), -1) << "still running";
}

TEST(ChildProcess, DestructionAsksWithSigtermOnlyWhenGivenGrace) {
  for (const auto grace : {0ms, 5000ms}) {
    testsupport::TempDir dir;
    const auto mark = dir.path() / "stopped";
    {
      ChildOptions options;
      options.stopGrace = grace;
      ChildProcess child;
      // A shell runs its trap only after the foreground command returns, so the short sleeps let
      // it react to SIGTERM quickly.
      ASSERT_TRUE(child.start(
          shell("trap 'echo cleaned > " + mark.string() + "; exit 0' TERM; echo up; while :; do sleep 0.05; done"),
          options));
      // The trap is set before "up" is printed, so reading that line ensures it is in place when
      // the destructor runs.
      ASSERT_EQ(child.readLine().value_or("<nothing>"), "up");
    }
    // Without grace the child gets only SIGKILL, which no trap can catch, so the mark file is
    // missing and reads as empty.
    EXPECT_EQ(platform::readFile(mark).value_or(""), grace.count() > 0 ? "cleaned\n" : "") << grace.count();
  }
}

TEST(ChildProcess, DestructionEndsTheWholeGroupOfAScriptThatIgnoresSigterm) {
  pid_t grandchild = -1;
  {
    ChildOptions options;
    options.newProcessGroup = true;
    options.stopGrace = 100ms;
    ChildProcess script;
    // An ignored signal stays ignored in the programs a shell starts, so SIGTERM would end neither
    // the script nor its sleep; only the SIGKILL to the group can.
    ASSERT_TRUE(script.start(shell("trap '' TERM; sleep 300 & echo $!; wait"), options));
    grandchild = std::stoi(script.readLine().value_or("-1"));
    ASSERT_GT(grandchild, 0);
    // Shows the grandchild alive beforehand, or the check after the scope would prove nothing.
    ASSERT_FALSE(endsWithin(grandchild, 0ms));
  }
  const bool ended = endsWithin(grandchild, 5s);
  EXPECT_TRUE(ended) << "a child of the script outlived it";
  if (!ended) ::kill(grandchild, SIGKILL);
}

}  // namespace

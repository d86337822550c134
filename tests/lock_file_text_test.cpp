// The text a lock file holds: who made it. Read wrongly, a run could take over a lock that
// another run still holds, or name someone else as its holder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/lock_holder.h"

namespace kvmaint {
namespace {

TEST(LockFileText, WhatOneSystemWritesEitherReadsBack) {
  ProcessIdentity owner;
  // The space in the host name shows that the value runs to the end of its line, not to the first
  // blank.
  owner.host = "game server";
  owner.pid = 4321;
  owner.started = 1798761600;
  // Both line ends are tried on whichever system runs the test, since a shared folder may hold a
  // lock file written by the other.
  for (const char* line_end : {"\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(line_end));
    const std::string text = LockFileText(owner, line_end);
    EXPECT_EQ(text, "kvmaint folder lock" + std::string(line_end) + "host game server" + line_end +
                        "pid 4321" + line_end + "started 1798761600" + line_end);
    const std::optional<ProcessIdentity> read = ReadLockFileText(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->host, owner.host);
    EXPECT_EQ(read->pid, owner.pid);
    EXPECT_EQ(read->started, owner.started);
  }
}

TEST(LockFileText, TextThatNamesNoOneForCertainNamesNoOne) {
  const std::string whole = "kvmaint folder lock\nhost here\npid 77\nstarted 1798761600\n";
  struct Case {
    const char* what;
    std::string text;
  };
  // Each text spoils one thing in the whole one. Cutting four characters leaves "started 1798761",
  // still a valid number, so only the missing line end gives it away; accepted, the wrong start
  // would make a running holder look like one that has ended. The twenty-digit process id does not
  // fit in 64 bits.
  const Case kCases[] = {
      {"empty", ""},
      {"cut in the last number", whole.substr(0, whole.size() - 4)},
      {"cut before the last line end", whole.substr(0, whole.size() - 1)},
      {"no start", "kvmaint folder lock\nhost here\npid 77\n"},
      {"no host", "kvmaint folder lock\npid 77\nstarted 1798761600\n"},
      {"no process", "kvmaint folder lock\nhost here\nstarted 1798761600\n"},
      {"process 0", "kvmaint folder lock\nhost here\npid 0\nstarted 1798761600\n"},
      {"a process that is no number", "kvmaint folder lock\nhost here\npid x\nstarted 1\n"},
      {"a number too large",
       "kvmaint folder lock\nhost here\npid 99999999999999999999\nstarted 1\n"},
      {"another file's text", "host here\npid 77\nstarted 1798761600\n"},
  };
  // The unspoiled text must be readable first, or the refusals below would prove nothing.
  ASSERT_TRUE(ReadLockFileText(whole).has_value());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReadLockFileText(c.text).has_value());
  }
}

}  // namespace
}  // namespace kvmaint

// Every file a command writes is flushed before it is closed and before a rename puts it in
// place, and a deletion and a restore flush the folder after their renames: the order of the file
// operations of each writing command, as its clean run makes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records.h"
#include "support/run.h"
#include "support/temp_folder.h"

namespace kvmaint::testing {
namespace {

// The operations that order the data on the disk; lookups, reads and sizes are left out.
const std::vector<std::string> kOrderingVerbs = {
    "open ", "create ",           "write ",   "flush ", "close ", "rename ",
    "link ", "set the owner of ", "exchange "};

// A temporary's name is "*" and its extension, whatever the rest of it is.
std::string WithTemporariesNamedByKind(const std::string& operation) {
  std::string result;
  size_t start = 0;
  while (start < operation.size()) {
    size_t end = operation.find(' ', start);
    if (end == std::string::npos) {
      end = operation.size();
    }
    std::string word = operation.substr(start, end - start);
    const size_t dot = word.rfind('.');
    if (dot != std::string::npos && word.compare(dot, 2, ".~") == 0) {
      word.erase(0, dot);
      word.insert(word.begin(), '*');
    }
    if (start != 0) {
      result += ' ';
    }
    result += word;
    start = end + 1;
  }
  return result;
}

// The run's ordering operations in order, each run of the same operation (a page's many line
// writes) told once.
std::vector<std::string> OrderOf(const RunResult& run) {
  std::vector<std::string> order;
  for (const std::string& operation : run.operations) {
    bool ordering = false;
    for (const std::string& verb : kOrderingVerbs) {
      ordering = ordering || operation.starts_with(verb);
    }
    const std::string named = WithTemporariesNamedByKind(operation);
    if (ordering && (order.empty() || order.back() != named)) {
      order.push_back(named);
    }
  }
  return order;
}

std::string ThreePlayers() {
  return Bytes<UserRecord>({MakeUser("ALICE", 1), MakeUser("BOB", 2), MakeUser("CAROL", 3)});
}

TEST(FlushOrder, EveryWriteIsFlushedBeforeItsFileIsClosedOrPutInPlace) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    bool refuse_links;
    std::vector<std::string> order;
    bool refuse_exchange = false;
  };
  // The temporaries are made with an exclusive create and named in the log by the file they
  // stand for. The deletion reads the user file once more just before the swap, to see that
  // nothing wrote to it meanwhile; so does the restore. The system watches it from there to the
  // swap, so that the former file is not read again after it.
  const Case kCases[] = {
      {"user export",
       {"export", "bob"},
       false,
       {"open KARVELON.DAT", "close KARVELON.DAT", "create EXPORT.TXT (temporary file *.~TX)",
        "write EXPORT.TXT (temporary file *.~TX)", "flush EXPORT.TXT (temporary file *.~TX)",
        "close EXPORT.TXT (temporary file *.~TX)", "rename *.~TX to EXPORT.TXT"}},
      // The record is looked at before the question, with the file opened for reading only.
      {"user import",
       {"import"},
       false,
       {"open EXPORT.TXT", "close EXPORT.TXT", "open KARVELON.DAT", "close KARVELON.DAT",
        "open KARVELON.DAT", "write KARVELON.DAT", "flush KARVELON.DAT", "close KARVELON.DAT"}},
      {"reset",
       {"reset", "bob"},
       false,
       {"open KARVELON.$$$", "close KARVELON.$$$", "open KARVELON.DAT", "close KARVELON.DAT",
        "open KARVELON.$$$", "open KARVELON.DAT", "write KARVELON.DAT", "flush KARVELON.DAT",
        "close KARVELON.$$$", "close KARVELON.DAT"}},
      {"deletion",
       {"delete", "bob"},
       false,
       {"open KARVELON.DAT", "close KARVELON.DAT", "open KARVELON.DAT",
        "create KARVELON.DAT (temporary file *.~DA)", "write KARVELON.DAT (temporary file *.~DA)",
        "set the owner of KARVELON.DAT (temporary file *.~DA)",
        "flush KARVELON.DAT (temporary file *.~DA)", "close KARVELON.DAT (temporary file *.~DA)",
        "close KARVELON.DAT", "link KARVELON.DAT to *.~OL", "open KARVELON.DAT",
        "close KARVELON.DAT", "rename *.~DA to KARVELON.DAT", "rename *.~OL to KARVELON.OLD",
        "flush the folder ."}},
      {"deletion where the file system has no hard links",
       {"delete", "bob"},
       true,
       {"open KARVELON.DAT",
        "close KARVELON.DAT",
        "open KARVELON.DAT",
        "create KARVELON.DAT (temporary file *.~DA)",
        "write KARVELON.DAT (temporary file *.~DA)",
        "set the owner of KARVELON.DAT (temporary file *.~DA)",
        "flush KARVELON.DAT (temporary file *.~DA)",
        "close KARVELON.DAT (temporary file *.~DA)",
        "close KARVELON.DAT",
        "link KARVELON.DAT to *.~OL",
        "open KARVELON.DAT",
        "create KARVELON.OLD (temporary file *.~OL)",
        "write KARVELON.OLD (temporary file *.~OL)",
        "set the owner of KARVELON.OLD (temporary file *.~OL)",
        "flush KARVELON.OLD (temporary file *.~OL)",
        "close KARVELON.OLD (temporary file *.~OL)",
        "close KARVELON.DAT",
        "open KARVELON.DAT",
        "close KARVELON.DAT",
        "rename *.~DA to KARVELON.DAT",
        "rename *.~OL to KARVELON.OLD",
        "flush the folder ."}},
      // The restore reads both files before its question and exchanges them after it.
      {"restore",
       {"restore"},
       false,
       {"open KARVELON.OLD", "open KARVELON.DAT", "close KARVELON.OLD", "close KARVELON.DAT",
        // The user file is read once more after the answer, to see that nothing wrote to it.
        "open KARVELON.DAT", "close KARVELON.DAT", "exchange KARVELON.OLD and KARVELON.DAT",
        "flush the folder ."}},
      {"restore where the file system cannot exchange names",
       {"restore"},
       false,
       {"open KARVELON.OLD", "open KARVELON.DAT", "close KARVELON.OLD", "close KARVELON.DAT",
        // The user file is read once more after the answer, to see that nothing wrote to it.
        "open KARVELON.DAT", "close KARVELON.DAT", "exchange KARVELON.OLD and KARVELON.DAT",
        "link KARVELON.DAT to *.~OL", "rename KARVELON.OLD to KARVELON.DAT",
        "rename *.~OL to KARVELON.OLD", "flush the folder ."},
       true},
      {"restore where the file system has neither exchange nor hard links",
       {"restore"},
       true,
       {"open KARVELON.OLD", "open KARVELON.DAT", "close KARVELON.OLD", "close KARVELON.DAT",
        // The user file is read once more after the answer, to see that nothing wrote to it.
        "open KARVELON.DAT", "close KARVELON.DAT", "exchange KARVELON.OLD and KARVELON.DAT",
        "link KARVELON.DAT to *.~OL", "open KARVELON.DAT",
        "create KARVELON.OLD (temporary file *.~OL)", "write KARVELON.OLD (temporary file *.~OL)",
        "set the owner of KARVELON.OLD (temporary file *.~OL)",
        "flush KARVELON.OLD (temporary file *.~OL)", "close KARVELON.OLD (temporary file *.~OL)",
        "close KARVELON.DAT", "rename KARVELON.OLD to KARVELON.DAT", "rename *.~OL to KARVELON.OLD",
        "flush the folder ."},
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const bool switches = c.arguments.front() == "delete" || c.arguments.front() == "restore";
    if (c.arguments.front() == "restore" && !c.refuse_exchange &&
        !testing::RealFileSystemExchanges()) {
      continue;  // the system takes the next way at once, which the next case tests
    }
    std::vector<std::string> order = c.order;
    if (switches && !testing::RealFileSystemWatchesWriters()) {
      // Nothing watched the former user file up to the switch: it is read once more after.
      order.insert(order.end(), {"open KARVELON.OLD", "close KARVELON.OLD"});
    }
    TempFolder folder;
    folder.Write("KARVELON.DAT", ThreePlayers());
    folder.Write("KARVELON.$$$", Bytes<UserRecord>({MakeUser("ALICE", 1), MakeUser("BOB", 5)}));
    if (c.arguments.front() == "import") {
      ASSERT_EQ(RunInProcess(folder, {"export", "bob"}).status, 0);
    }
    if (c.arguments.front() == "restore") {
      folder.Write("KARVELON.OLD", ThreePlayers() + ThreePlayers());
    }
    FaultyFileSystem::Options options;
    options.refuse_links = c.refuse_links;
    options.refuse_exchange = c.refuse_exchange;
    // The answer only for a command that asks.
    const std::string keys = c.arguments.front() == "export" ? "" : "y";
    const RunResult run = RunInProcess(folder, c.arguments, keys, options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(OrderOf(run), order);
  }
}

}  // namespace
}  // namespace kvmaint::testing

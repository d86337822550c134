// The tool on Windows beside the running game and beside another run: real processes, the
// real folder, the files compared before and after.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/data_files.h"
#include "folder_lock.h"
#include "support/run.h"
#include "support/temp_folder.h"
#include "windows/child_process.h"
#include "windows/file_holder_process.h"

namespace kvmaint {
namespace {

using testing::Holder;
using testing::Narrow;
using testing::RunBinary;
using testing::RunResult;
using testing::ScratchFolder;
using testing::Wide;

using Files = std::map<std::wstring, std::string>;

// The demo folder's data files, in a scratch folder.
void CopyDemo(const ScratchFolder& folder) {
  const std::string demo = KVMAINT_DEMO_DIR;
  for (const wchar_t* name : {L"KARVELON.DAT", L"KARVELON.$$$", L"KARVELON.CHP", L"KARVELON.TTC"}) {
    const std::wstring from = std::wstring(demo.begin(), demo.end()) + L"\\" + name;
    ASSERT_TRUE(::CopyFileW(from.c_str(), folder.PathOf(name).c_str(), FALSE))
        << Narrow(from) << " " << ::GetLastError();
  }
}

Files Snapshot(const ScratchFolder& folder) {
  Files files;
  for (const std::wstring& name : folder.Names()) {
    files[name] = folder.Read(name);
  }
  return files;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const std::vector<std::string> kDeleteJohn = {"delete", "JOHN", "SMITH"};

TEST(WindowsRuns, ADeletionLeavesTheBackupAndNoLockFile) {
  ScratchFolder folder;
  CopyDemo(folder);
  const Files before = Snapshot(folder);
  const RunResult run = RunBinary(Narrow(folder.path()), kDeleteJohn, "Y");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  Files after = Snapshot(folder);
  EXPECT_EQ(after[L"KARVELON.OLD"], before.at(L"KARVELON.DAT"));
  EXPECT_LT(after[L"KARVELON.DAT"].size(), before.at(L"KARVELON.DAT").size());
  after.erase(L"KARVELON.OLD");
  after.erase(L"KARVELON.DAT");
  Files rest = before;
  rest.erase(L"KARVELON.DAT");
  EXPECT_EQ(after, rest) << "no lock file, no temporary file left";
}

TEST(WindowsRuns, ADeletionBesideAWriterRefusesAndChangesNothing) {
  for (const wchar_t* mode : {L"write", L"no-delete"}) {
    SCOPED_TRACE(Narrow(mode));
    ScratchFolder folder;
    CopyDemo(folder);
    const Files before = Snapshot(folder);
    Holder game(mode, folder.PathOf(L"KARVELON.DAT"));
    ASSERT_TRUE(game.ready()) << game.first_line();
    const RunResult run = RunBinary(Narrow(folder.path()), kDeleteJohn, "Y");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "KARVELON.DAT Is Open For Writing By ")) << run.out;
    if (!testing::UnderWine()) {
      EXPECT_TRUE(Has(run.out, "By Process " + std::to_string(game.pid()) + " (file_holder.exe "))
          << run.out;
    }
    EXPECT_TRUE(Has(run.out, "Delete Aborted, Nothing Changed.")) << run.out;
    EXPECT_EQ(Snapshot(folder), before);
  }
}

// Windows refuses to replace a file that another process holds open; where it does replace it
// the deletion is done, else it fails and nothing changed.
TEST(WindowsRuns, ADeletionBesideAReaderDeletesOrChangesNothing) {
  ScratchFolder folder;
  CopyDemo(folder);
  const Files before = Snapshot(folder);
  Holder game(L"read", folder.PathOf(L"KARVELON.DAT"));
  ASSERT_TRUE(game.ready()) << game.first_line();
  const RunResult run = RunBinary(Narrow(folder.path()), kDeleteJohn, "Y");
  // A name removed while the game has its file open goes only when the game lets go, where
  // the volume cannot remove it at once (before Windows 10, and under Wine).
  game.Release();
  if (run.status == 0) {
    EXPECT_EQ(folder.Read(L"KARVELON.OLD"), before.at(L"KARVELON.DAT"));
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, " to KARVELON.DAT: In use by another process")) << run.err;
    EXPECT_EQ(Snapshot(folder), before);
  }
}

TEST(WindowsRuns, ARunBesideAnotherHoldingTheFolderIsRefusedAndCheckNamesIt) {
  ScratchFolder folder;
  CopyDemo(folder);
  Holder other(L"lock", folder.path());
  ASSERT_TRUE(other.ready()) << other.first_line();
  const Files before = Snapshot(folder);
  const std::string holder_line =
      "This Folder Is In Use By Process " + std::to_string(other.pid()) + " (file_holder.exe";

  const RunResult refused = RunBinary(Narrow(folder.path()), kDeleteJohn, "Y");
  EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
  EXPECT_TRUE(Has(refused.out, holder_line)) << refused.out;
  EXPECT_TRUE(Has(refused.out, "Nothing Changed. Run It Again When That One Has Ended."))
      << refused.out;

  const RunResult check = RunBinary(Narrow(folder.path()), {"check"});
  EXPECT_TRUE(Has(check.out, holder_line)) << check.out;
  EXPECT_EQ(Snapshot(folder), before) << "CHECK never takes the lock, nor a refused run";

  other.Release();
  const RunResult after = RunBinary(Narrow(folder.path()), kDeleteJohn, "Y");
  EXPECT_EQ(after.status, 0) << after.out << after.err;
}

// A run of the tool that waits at its question, its keys to come through a pipe, until the test
// lets it go.
class WaitingRun {
 public:
  WaitingRun(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
    std::wstring command = L"\"" + Wide(KVMAINT_BINARY) + L"\"";
    for (const std::string& argument : arguments) {
      command += L" " + Wide(argument);
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE keys = nullptr;
    EXPECT_TRUE(::CreatePipe(&keys, &input_, &inherited, 0));
    ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    HANDLE nowhere = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = keys;
    startup.hStdOutput = nowhere;
    startup.hStdError = nowhere;
    EXPECT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 folder.path().c_str(), &startup, &process_))
        << ::GetLastError();
    ::CloseHandle(keys);
    ::CloseHandle(nowhere);
  }
  ~WaitingRun() { Answer(""); }
  int64_t pid() const { return process_.dwProcessId; }
  WaitingRun(const WaitingRun&) = delete;
  WaitingRun& operator=(const WaitingRun&) = delete;

  // Its keys, then the end of its input; returns its exit status.
  DWORD Answer(const std::string& keys) {
    DWORD status = 0;
    if (input_ != nullptr) {
      DWORD written = 0;
      ::WriteFile(input_, keys.data(), static_cast<DWORD>(keys.size()), &written, nullptr);
      ::CloseHandle(input_);
      input_ = nullptr;
    }
    if (process_.hProcess != nullptr) {
      ::WaitForSingleObject(process_.hProcess, INFINITE);
      ::GetExitCodeProcess(process_.hProcess, &status);
      ::CloseHandle(process_.hProcess);
      ::CloseHandle(process_.hThread);
      process_.hProcess = nullptr;
    }
    return status;
  }

 private:
  HANDLE input_ = nullptr;
  PROCESS_INFORMATION process_{};
};

// Waits until the folder's lock is taken, which a run does before its question; false if it has
// not been after a long while (the run failed to start).
bool LockTaken(const ScratchFolder& folder) {
  for (int look = 0; look < 3000; ++look) {
    for (const std::wstring& name : folder.Names()) {
      if (name.find(L".~LK") != std::wstring::npos) {
        return true;
      }
    }
    ::Sleep(10);
  }
  return false;
}

TEST(WindowsRuns, ARunAtItsQuestionIsNamedByItsCommandLineAndLeavesNothing) {
  ScratchFolder folder;
  CopyDemo(folder);
  const Files before = Snapshot(folder);
  const std::vector<std::string> words = {"delete", "JOHN", "SMITH"};
  WaitingRun waiting(folder, words);
  ASSERT_TRUE(LockTaken(folder));
  const RunResult refused = RunBinary(Narrow(folder.path()), {"delete", "MARY", "SMITH"}, "Y");
  EXPECT_EQ(refused.status, 1);
  const std::string named = "(" + testing::HolderCommand(words) + "), Started ";
  EXPECT_TRUE(Has(refused.out, named)) << refused.out << "\n" << named;
  const RunResult check = RunBinary(Narrow(folder.path()), {"check"});
  EXPECT_TRUE(Has(check.out, named)) << check.out;
  EXPECT_EQ(waiting.Answer("N"), 0u);
  EXPECT_EQ(Snapshot(folder), before) << "no lock file once it has ended";
}

// ---- Every other run that may write, beside one at its question or in its editor.

// A game folder with a page to import, yesterday's copy and a backup, so that every command has
// its work.
void MakeGameFolder(const ScratchFolder& folder) {
  const std::string three = testing::Players({"ANN LEE", "JOHN SMITH", "MARY JONES"});
  folder.Write(Wide(kUserFile), three);
  folder.Write(Wide(kPreviousDayFile), three);
  folder.Write(Wide(kBackupFile), testing::Players({"ANN LEE", "BOB KING"}));
  ASSERT_EQ(RunBinary(Narrow(folder.path()), {"export", "mary", "jones"}).status, 0);
}

// The folder without the lock file of the run that holds it.
Files GameFiles(const ScratchFolder& folder) {
  Files files = Snapshot(folder);
  files.erase(L"KVMAINT.~LK");
  return files;
}

std::string Escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([()\[\].$*+?^|\\{}])"), R"(\$&)");
}

// The pattern of the line that names the holding run: its process, its command line, its start.
std::string HolderLine(int64_t pid, const std::vector<std::string>& arguments) {
  return Escaped("This Folder Is In Use By Process " + std::to_string(pid) + " (" +
                 testing::HolderCommand(arguments) + ")") +
         ", Started [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.";
}

TEST(WindowsRuns, EveryOtherWritingRunIsRefusedWhileOneWaitsAtItsQuestion) {
  struct Case {
    const char* what;
    std::vector<std::string> holder;
    Files (*after)(Files);  // the folder once the holder is answered Y
  };
  const Case cases[] = {
      {"a deletion",
       {"delete", "john", "smith"},
       [](Files files) {
         const std::string users = files.at(Wide(kUserFile));
         files[Wide(kBackupFile)] = users;
         files[Wide(kUserFile)] = users.substr(0, 308) + users.substr(616);
         return files;
       }},
      {"a restore",
       {"restore"},
       [](Files files) {
         std::swap(files[Wide(kUserFile)], files[Wide(kBackupFile)]);
         return files;
       }},
  };
  const std::vector<std::string> commands[] = {
      {"export", "ann", "lee"}, {"export", "champion"},   {"export", "top-ten"}, {"import"},
      {"reset", "ann", "lee"},  {"delete", "ann", "lee"}, {"restore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    MakeGameFolder(folder);
    const Files before = GameFiles(folder);
    WaitingRun holder(folder, c.holder);
    ASSERT_TRUE(LockTaken(folder));
    const std::regex refusal(Escaped(testing::Banner()) + "\r\n" +
                             HolderLine(holder.pid(), c.holder) + "\r\n\r\n" + testing::kBusyTail +
                             "\r\n");
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command.front() + " " + command.back());
      // A run that is not refused shows its usual lines, and its question reads the end of input.
      const RunResult second = RunBinary(Narrow(folder.path()), command);
      EXPECT_EQ(second.status, 1);
      EXPECT_EQ(second.err, "");
      EXPECT_TRUE(std::regex_match(second.out, refusal)) << second.out;
      EXPECT_EQ(GameFiles(folder), before);
    }
    // The listing writes nothing and is not kept out.
    const RunResult listing = RunBinary(Narrow(folder.path()), {"list"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_TRUE(Has(listing.out, "Record #02  JOHN SMITH")) << listing.out;

    EXPECT_EQ(holder.Answer("Y"), 0u);
    EXPECT_EQ(Snapshot(folder), c.after(before)) << "its work done, and no lock file left";
    EXPECT_EQ(RunBinary(Narrow(folder.path()), {"export", "ann", "lee"}).status, 0);
  }
}

// The edited page the editor leaves, once the folder is found busy, is kept for IMPORT.
TEST(WindowsRuns, AnEditThatFindsTheFolderBusyKeepsThePageItWasGiven) {
  ScratchFolder folder;
  ScratchFolder temp;   // the private page
  ScratchFolder notes;  // what the editor saw, and what it leaves
  MakeGameFolder(folder);
  std::map<std::wstring, std::wstring> environment = {
      {L"VISUAL", testing::Quoted(Wide(KVMAINT_FAKE_EDITOR))},
      {L"TMP", temp.path()},
      {L"TEMP", temp.path()},
      {L"KVMAINT_FAKE_SEEN", notes.PathOf(L"seen")}};
  const std::wstring edit = testing::Quoted(Wide(KVMAINT_BINARY)) + L" edit ann lee";
  const testing::ChildEnd first = testing::RunChild(edit, folder.path(), "", environment);
  ASSERT_EQ(first.status, 0u) << first.out << first.err;
  notes.Write(L"edited", notes.Read(L"seen") + "EDITED");
  environment[L"KVMAINT_FAKE_FROM"] = notes.PathOf(L"edited");
  const Files before = GameFiles(folder);

  const std::vector<std::string> words = {"delete", "john", "smith"};
  WaitingRun holder(folder, words);
  ASSERT_TRUE(LockTaken(folder));
  const testing::ChildEnd end = testing::RunChild(edit, folder.path(), "", environment);
  EXPECT_EQ(end.status, 1u);
  EXPECT_EQ(end.err, "");
  std::smatch kept;
  ASSERT_TRUE(std::regex_search(
      end.out, kept,
      std::regex("\r\n" + HolderLine(holder.pid(), words) +
                 "\r\n\r\nThe Edited Page Is Kept In (.*)\\.\r\n\r\nNothing Changed. Copy It To "
                 "EXPORT.TXT And Run IMPORT When That One Has Ended.\r\n$")))
      << end.out;
  const std::string kept_path = kept[1];
  const std::string temp_path = Narrow(temp.path()) + "\\";
  ASSERT_EQ(kept_path.substr(0, temp_path.size()), temp_path);
  const std::string page = temp.Read(Wide(kept_path.substr(temp_path.size())));
  EXPECT_EQ(page.size(), 53u * 80 + 6);
  EXPECT_TRUE(page.starts_with(folder.Read(L"EXPORT.TXT").substr(0, 80))) << page;
  EXPECT_TRUE(page.ends_with("EDITED"));
  EXPECT_EQ(GameFiles(folder), before);
  EXPECT_EQ(holder.Answer("N"), 0u);
}

// While the editor runs, the edit holds nothing: an export in the folder meanwhile is done.
TEST(WindowsRuns, AnEditKeepsNobodyOutWhileItsEditorRuns) {
  ScratchFolder folder;
  ScratchFolder temp;
  ScratchFolder notes;
  MakeGameFolder(folder);
  folder.Write(L"EXPORT.TXT", "an earlier page\r\n");
  testing::ChildEnd edit;
  std::thread editing([&] {
    edit = testing::RunChild(testing::Quoted(Wide(KVMAINT_BINARY)) + L" edit champion",
                             folder.path(), "",
                             {{L"VISUAL", testing::Quoted(Wide(KVMAINT_FAKE_EDITOR))},
                              {L"TMP", temp.path()},
                              {L"TEMP", temp.path()},
                              {L"KVMAINT_FAKE_LOG", notes.PathOf(L"log")},
                              {L"KVMAINT_FAKE_WAIT", notes.PathOf(L"go")}});
  });
  // The editor notes its start, then waits for the test's word.
  bool editor_runs = false;
  for (int look = 0; look < 3000 && !editor_runs; ++look) {
    editor_runs = notes.Has(L"log");
    if (!editor_runs) {
      ::Sleep(10);
    }
  }
  RunResult exported;
  if (editor_runs) {
    exported = RunBinary(Narrow(folder.path()), {"export", "ann", "lee"});
  }
  notes.Write(L"go", "");
  editing.join();
  ASSERT_TRUE(editor_runs) << edit.out << edit.err;
  EXPECT_EQ(exported.status, 0) << exported.out << exported.err;
  EXPECT_TRUE(Has(folder.Read(L"EXPORT.TXT"), "ANN LEE"));
  EXPECT_EQ(edit.status, 0u) << edit.err;
  EXPECT_TRUE(Has(edit.out, "No Changes Made, Nothing Changed.")) << edit.out;
}

// Marks a file read-only, and takes the mark off again when it goes, so that the folder can be
// removed.
class ReadOnlyMark {
 public:
  explicit ReadOnlyMark(std::wstring path) : path_(std::move(path)) {}
  ~ReadOnlyMark() { ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL); }
  ReadOnlyMark(const ReadOnlyMark&) = delete;
  ReadOnlyMark& operator=(const ReadOnlyMark&) = delete;
  bool Set() const { return ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY) != 0; }

 private:
  std::wstring path_;
};

// The read-only mark keeps every user from writing a file, the operator too: a file that a
// rename would replace is not replaced while it bears the mark.
TEST(WindowsRuns, AFileMarkedReadOnlyIsNotReplacedByARename) {
  struct Case {
    const char* what;
    std::wstring read_only;
    std::vector<std::string> command;
    std::string keys;
    std::string out;                // after the banner
    std::vector<std::string> errs;  // one of these
  };
  const Case cases[] = {
      {"export over a read-only page",
       L"EXPORT.TXT",
       {"export", "ANN", "LEE"},
       "",
       testing::Lines(
           {"", "Searching For: ANN LEE", "", "Writing EXPORT.TXT File With ANN LEE's Record."}),
       {"kvmaint: cannot write EXPORT.TXT: Permission denied\n"}},
      // Windows refuses the lookup's open for writing, before the question. Wine, run as root,
      // opens the file, and the check before the rename stops the deletion after the answer.
      {"deletion from a read-only user file",
       L"KARVELON.DAT",
       kDeleteJohn,
       "Y",
       "",
       {"kvmaint: cannot open KARVELON.DAT: Permission denied\n",
        "kvmaint: cannot write KARVELON.DAT: Permission denied\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    folder.Write(L"KARVELON.DAT", testing::Players({"ANN LEE", "JOHN SMITH", "MARY JONES"}));
    folder.Write(L"EXPORT.TXT", "an edited page\r\n");
    ReadOnlyMark mark(folder.PathOf(c.read_only));
    ASSERT_TRUE(mark.Set()) << ::GetLastError();
    const Files before = Snapshot(folder);
    const RunResult run = RunBinary(Narrow(folder.path()), c.command, c.keys);
    EXPECT_EQ(run.status, 1) << run.out;
    if (!c.out.empty()) {
      EXPECT_EQ(run.out, testing::Banner() + c.out);
    }
    EXPECT_NE(std::find(c.errs.begin(), c.errs.end(), run.err), c.errs.end()) << run.err;
    EXPECT_EQ(Snapshot(folder), before);
  }
}

// The user file marked read-only while the question waited: the rename would still replace it.
TEST(WindowsRuns, AUserFileMarkedReadOnlyDuringTheQuestionIsNotReplaced) {
  testing::TempFolder folder;
  folder.Write("KARVELON.DAT", testing::Players({"ANN LEE", "JOHN SMITH", "MARY JONES"}));
  // A declined run's operations end at the question: the next one comes after the answer.
  const int k =
      static_cast<int>(
          testing::RunInProcess(folder, {"delete", "john smith"}, "n").operations.size()) +
      1;
  const std::map<std::string, std::string> before = folder.Snapshot();
  ReadOnlyMark mark(Wide(folder.PathOf("KARVELON.DAT")));
  testing::FaultyFileSystem::Options options;
  options.on_operation = [&](int n) {
    if (n == k) {
      EXPECT_TRUE(mark.Set()) << ::GetLastError();
    }
  };
  const RunResult run = testing::RunInProcess(folder, {"delete", "john smith"}, "y", options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            testing::Banner() +
                testing::Lines({"", "Opening KARVELLON's KARVELON.DAT File.", "",
                                "Searching For: JOHN SMITH", "", "Found JOHN SMITH At Record #2",
                                "", "Delete Record [Y]es / [N]o"}));
  EXPECT_EQ(run.err, "kvmaint: cannot write KARVELON.DAT: Permission denied\n");
  EXPECT_EQ(folder.Snapshot(), before);
}

}  // namespace
}  // namespace kvmaint

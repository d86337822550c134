// The tool on Windows beside the running game and beside another run: real processes, the
// real folder, the files compared before and after.

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/run.h"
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

}  // namespace
}  // namespace kvmaint

// The Windows console, command line and editor: the tool's own process started as a user starts
// it, with pipes, and the console object in this process with its standard handles replaced.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/records.h"
#include "platform/editor.h"
#include "platform/failure.h"
#include "platform/system_console.h"
#include "support/fake_console.h"
#include "windows/child_process.h"
#include "windows/editor_command.h"

namespace kvmaint::testing {
namespace {

const std::wstring kTool = Wide(KVMAINT_BINARY);
const std::wstring kFakeEditor = Wide(KVMAINT_FAKE_EDITOR);

// The records stand one after another in the order of the names, with nothing between them, so
// UserAt can find one by its number. Names are given as code page 437 bytes.
std::string UserFile(const std::vector<std::string>& names) {
  std::string bytes;
  for (const std::string& name : names) {
    UserRecord user;
    user.SetFullName(name);
    bytes.append(reinterpret_cast<const char*>(user.bytes().data()), user.bytes().size());
  }
  return bytes;
}

// Splits the line with the system's own parser, so the quoting is checked against a reader that
// shares no code with it. The words lie in one block, freed after they are copied.
std::vector<std::wstring> ArgvOf(const std::wstring& command_line) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(command_line.c_str(), &count);
  std::vector<std::wstring> result(words, words + count);
  LocalFree(words);
  return result;
}

// Until the build has the Windows file system, a run that opens the game's files ends at once.
#define SKIP_WITHOUT_FILES(end)                                                          \
  if ((end).err.find("not supported on Windows yet") != std::string::npos) {             \
    GTEST_SKIP() << "the Windows build cannot open the game's files yet: " << (end).err; \
  }

// Every line of the tool's own text ends in CR LF, with no CR added before it.
void ExpectCrLfLines(const std::string& out) {
  // Text without any LF passes, so a caller that needs at least one line has to check for that
  // itself.
  EXPECT_EQ(out.find("\r\r"), std::string::npos);
  for (size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) {
    // Guards the look at the byte before: an LF at byte 0 has none, and ends the check here.
    ASSERT_GT(at, 0u);
    EXPECT_EQ(out[at - 1], '\r') << "a bare LF at byte " << at;
  }
}

// ---- The console into pipes: the bytes the tool writes are the bytes that arrive.

TEST(WindowsConsole, StandardOutputIntoAPipeTakesTheToolsBytesUnchanged) {
  ScratchFolder folder;
  const ChildEnd version = RunChild(Quoted(kTool) + L" --version", folder.path());
  EXPECT_EQ(version.status, 0u) << version.err;
  // The version line ends in LF alone, as on Linux: no LF became CR LF on the way.
  EXPECT_TRUE(version.out.starts_with("kvmaint ")) << version.out;
  EXPECT_TRUE(version.out.ends_with("\n")) << version.out;
  EXPECT_EQ(version.out.find('\r'), std::string::npos) << version.out;

  // With no arguments the tool prints its usage and counts that as success.
  const ChildEnd usage = RunChild(Quoted(kTool), folder.path());
  EXPECT_EQ(usage.status, 0u) << usage.err;
  // Asked for first, because ExpectCrLfLines would also pass on an empty output.
  EXPECT_NE(usage.out.find("\r\n"), std::string::npos) << usage.out;
  ExpectCrLfLines(usage.out);
  EXPECT_EQ(usage.err, "");
}

TEST(WindowsConsole, AReaderThatHasGoneEndsTheRunWithoutAWord) {
  ScratchFolder folder;
  // The last argument closes the read end of standard output before the tool starts, so its usage
  // text has nowhere to go. Status 1 is then the only sign of the failure.
  const ChildEnd end = RunChild(Quoted(kTool), folder.path(), {}, {}, true);
  EXPECT_EQ(end.status, 1u);
  EXPECT_EQ(end.err, "");
}

// Standard input, output and error of this process replaced by pipes for the life of the
// object; the console made meanwhile uses them.
class PipedStandardHandles {
 public:
  // The console has to be made after this object, and should be declared after it too: it is then
  // destroyed first, while the pipes it uses are still open.
  PipedStandardHandles() {
    for (Handle& handle : handles_) {
      handle.before = GetStdHandle(handle.which);
      // The tests write and read on one thread, so whatever is written between two reads must fit
      // in the pipe's buffer, here 1 << 16 = 65536 bytes. A larger write would block for good.
      EXPECT_TRUE(CreatePipe(&handle.read, &handle.write, nullptr, 1 << 16));
      // This process reads its input and writes the other two, so it gets the opposite end of the
      // input pipe.
      SetStdHandle(handle.which, handle.which == STD_INPUT_HANDLE ? handle.read : handle.write);
    }
  }
  ~PipedStandardHandles() {
    for (Handle& handle : handles_) {
      // The old handle goes back before the pipe is closed, so the process is never left with a
      // closed standard handle.
      SetStdHandle(handle.which, handle.before);
      CloseIfOpen(handle.read);
      CloseIfOpen(handle.write);
    }
  }
  PipedStandardHandles(const PipedStandardHandles&) = delete;
  PipedStandardHandles& operator=(const PipedStandardHandles&) = delete;

  void Type(const std::string& bytes) {
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(handles_[0].write, bytes.data(), static_cast<DWORD>(bytes.size()),
                          &written, nullptr));
  }
  // Closes the only write end of the input pipe. The reader still gets the bytes already typed,
  // and after them the end of input.
  void EndInput() { CloseIfOpen(handles_[0].write); }
  // Gives what has arrived since the last call, and an empty string when nothing has.
  std::string Output() { return Drain(handles_[1]); }
  std::string Errors() { return Drain(handles_[2]); }
  // With the only read end gone, the next write into the output pipe fails as it does when a real
  // reader has left.
  void CloseOutputReader() { CloseIfOpen(handles_[1].read); }

 private:
  struct Handle {
    DWORD which;
    HANDLE before = nullptr;
    HANDLE read = nullptr;
    HANDLE write = nullptr;
  };
  // Sets the handle to null, so an end that a test closed early is not closed a second time by the
  // destructor.
  static void CloseIfOpen(HANDLE& handle) {
    if (handle != nullptr) {
      CloseHandle(handle);
      handle = nullptr;
    }
  }
  // Asks how many bytes are waiting before it reads, because this process still holds the write
  // end and ReadFile on an empty pipe would wait for ever.
  static std::string Drain(Handle& handle) {
    std::string bytes;
    DWORD available = 0;
    while (PeekNamedPipe(handle.read, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      std::string piece(available, '\0');
      DWORD got = 0;
      if (!ReadFile(handle.read, piece.data(), available, &got, nullptr)) {
        break;
      }
      bytes.append(piece, 0, got);
    }
    return bytes;
  }
  // The order matters: the methods above use 0 for input, 1 for output and 2 for errors.
  Handle handles_[3] = {{STD_INPUT_HANDLE}, {STD_OUTPUT_HANDLE}, {STD_ERROR_HANDLE}};
};

TEST(WindowsConsole, WritesBytesUnchangedIntoAPipeAndNoScreenCodes) {
  PipedStandardHandles pipes;
  auto console = MakeSystemConsole();
  EXPECT_FALSE(console->ShowsOnTerminal());
  EXPECT_TRUE(console->UsesUtf8());
  EXPECT_TRUE(console->TypesCharacters());
  console->TakeTerminal();
  console->ClearScreen(0x1E);  // a pipe has no screen to clear
  // The length is given because the text has a NUL inside, where a plain conversion would stop.
  // Ten characters are spelled out, and the literal's own closing NUL makes the eleventh byte.
  const std::string bytes = std::string("a\r\nb\n\x1b\x80\xFF\0z", 11);
  console->Write(bytes);
  console->Flush();
  EXPECT_EQ(pipes.Output(), bytes);
  console->WriteError("kvmaint: a failure");
  // The failure went to standard error alone, and the earlier Output call had already emptied this
  // pipe.
  EXPECT_EQ(pipes.Output(), "");
  EXPECT_EQ(pipes.Errors(), "kvmaint: a failure\n");
  // There is no Flush after this one: Close itself has to bring the bytes out.
  console->Write("last");
  console->Close();
  EXPECT_EQ(pipes.Output(), "last");
}

TEST(WindowsConsole, ReadsKeysFromAPipeOneByteEachAndAnExtendedKeyAsTwo) {
  PipedStandardHandles pipes;
  auto console = MakeSystemConsole();
  // Six bytes make five keys: the NUL opens an extended key and is joined with the H after it,
  // while Escape stands alone.
  pipes.Type(std::string("y \x1b\0H\r", 6));
  // The input is ended before the first read, so the read after the last key finds the end instead
  // of waiting for more.
  pipes.EndInput();
  const std::vector<std::string> expected = {"y", " ", "\x1b", std::string("\0H", 2), "\r"};
  for (const std::string& key : expected) {
    EXPECT_EQ(console->ReadKey(), key);
  }
  EXPECT_EQ(console->ReadKey(), std::nullopt);
}

TEST(WindowsConsole, AClosedPipeIsAnOutputFailureOfAReaderGone) {
  PipedStandardHandles pipes;
  auto console = MakeSystemConsole();
  pipes.CloseOutputReader();
  // Outside the try block: the console may take the bytes without a failure, and it is Flush that
  // has to report it.
  console->Write("lost");
  try {
    console->Flush();
    ADD_FAILURE() << "no failure";
  } catch (const OutputFailure& failure) {
    EXPECT_TRUE(failure.reader_gone()) << failure.what();
  }
  // Nothing goes on past it.
  EXPECT_THROW(console->Write("more"), OutputFailure);
  // The failure stays: closing after it must not look like a run whose output arrived.
  EXPECT_THROW(console->Close(), OutputFailure);
}

// A crash ends the run as a kill does: what it would leave is removed first.
TEST(WindowsConsole, ACrashRemovesWhatAKillLeaves) {
  // The crasher names the file to the tool's own clean-up, takes the console, writes "before" and
  // then crashes in the way it is told.
  const std::wstring crasher = Wide(KVMAINT_CRASHER);
  for (const wchar_t* how : {L"abort", L"fault", L"throw"}) {
    SCOPED_TRACE(Narrow(how));
    ScratchFolder folder;
    // The file is there before the crasher starts, so its absence afterwards shows that the crash
    // removed it.
    folder.Write(L"KVMAINT.~LK", "4242");
    const ChildEnd end = RunChild(
        Quoted(crasher) + L" " + how + L" " + Quoted(folder.PathOf(L"KVMAINT.~LK")), folder.path());
    // (Wine's debugger may report the crash after it.)
    EXPECT_TRUE(end.out.starts_with("before\r\n")) << end.out;
    EXPECT_NE(end.status, 0u);
    // The crasher returns 91 when it gets past all three ways to crash. With a wrong number of
    // arguments it returns 90 before it writes anything, which the check of its output catches.
    EXPECT_NE(end.status, 91u) << "it did not crash";
    EXPECT_FALSE(folder.Has(L"KVMAINT.~LK"));
  }
}

// ---- The command line: UTF-16 words, matched in code page 437.

TEST(WindowsCommandLine, ATypedNameIsMatchedInCodePage437) {
  // The stored names include the raw UTF-8 bytes of both characters that must not be found. A tool
  // that compared the typed bytes without turning them into the code page would match those
  // records, and the test would fail.
  struct Case {
    const char* what;
    std::wstring typed;
    bool found;
  };
  const Case kCases[] = {
      {"É is 0x90 in the code page", L"JOS\u00C9", true},
      {"é is upper-cased only a to z", L"jos\u00C9", true},
      {"€ has no byte there, and matches nothing", L"\u20AC", false},
      {"a character outside the Basic Multilingual Plane", L"JOS\U0001F600", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    // JOS 0x90, and the UTF-8 bytes of € stored as a name (CP437 Γé¼), which no typed € names.
    folder.Write(L"KARVELON.DAT",
                 UserFile({"MARY JONES", "JOS\x90", "\xE2\x82\xAC", "JOS\xF0\x9F\x98\x80"}));
    // The Y on standard input is there for a question the tool may ask.
    const ChildEnd end =
        RunChild(Quoted(kTool) + L" export " + Quoted(c.typed), folder.path(), "Y");
    SKIP_WITHOUT_FILES(end);
    EXPECT_EQ(end.status, 0u) << end.err;
    // The exported file appears only for a match, so its presence tells the two outcomes apart;
    // the status is 0 in both.
    EXPECT_EQ(folder.Has(L"EXPORT.TXT"), c.found) << end.out;
    if (c.found) {
      EXPECT_NE(folder.Read(L"EXPORT.TXT").find("JOS\x90"), std::string::npos);
    } else {
      EXPECT_NE(end.out.find("User Not Found"), std::string::npos) << end.out;
    }
  }
}

// ---- The editor: run by CreateProcessW as `<value> "<page path>"`, waited for.

TEST(WindowsEditor, QuotesThePagePathAsProgramsReadTheirCommandLine) {
  // Each word is a case where plain quotes could go wrong: blanks, backslashes before the closing
  // quote, quotes inside, backslashes before a quote, and the empty word.
  const std::wstring kWords[] = {
      L"C:\\Users\\Ann\\AppData\\Local\\Temp\\kvmaint-edit-ab12cd.txt",
      L"C:\\a folder with blanks\\page.txt",
      L"C:\\ends with a backslash\\",
      L"two\\\\",
      L"a \"quoted\" word",
      L"backslashes\\\\\" then a quote",
      L"",
  };
  for (const std::wstring& word : kWords) {
    SCOPED_TRACE(Narrow(word));
    const std::vector<std::wstring> argv = ArgvOf(L"editor.exe " + QuotedWord(word));
    // Exactly two words: the program and the page. A blank that split the word would give more,
    // and an empty word that was dropped would give one.
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[1], word);
  }
  // The editor's value goes in as it stands, without quotes added, and only the page is quoted.
  EXPECT_EQ(EditorCommandLine(L"editor.exe", L"C:\\t\\p.txt"), L"editor.exe \"C:\\t\\p.txt\"");
  // Notepad by its place, never found in the current folder first.
  wchar_t system[MAX_PATH + 1];
  // The length returned does not count the closing NUL, so it is the size of the path itself.
  const UINT length = GetSystemDirectoryW(system, MAX_PATH + 1);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(DefaultEditor(), Quoted(std::wstring(system, length) + L"\\notepad.exe"));
  // A value with its own quotes and an argument is kept whole, and the page comes last.
  EXPECT_EQ(EditorCommandLine(L"\"C:\\my editor\\e.exe\" -n", L"C:\\t\\p.txt"),
            L"\"C:\\my editor\\e.exe\" -n \"C:\\t\\p.txt\"");
}

// This process's environment variables set for the life of the object, and put back after.
class Variables {
 public:
  // An empty value removes the variable, so a table of cases can write L"" for one that is unset.
  explicit Variables(const std::map<std::wstring, std::wstring>& values) {
    for (const auto& [name, value] : values) {
      std::wstring old(32768, L'\0');
      const DWORD length = GetEnvironmentVariableW(name.c_str(), old.data(), 32768);
      old.resize(length);
      before_.push_back({name, length > 0, old});
      SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
  }
  // Runs even when an ASSERT leaves the test early, so later tests in this process find their
  // environment as it was.
  ~Variables() {
    for (const Before& b : before_) {
      SetEnvironmentVariableW(b.name.c_str(), b.present ? b.value.c_str() : nullptr);
    }
  }
  Variables(const Variables&) = delete;
  Variables& operator=(const Variables&) = delete;

 private:
  struct Before {
    std::wstring name;
    bool present;
    std::wstring value;
  };
  std::vector<Before> before_;
};

TEST(WindowsEditor, MakesThePrivatePageNewInTheTemporaryFolderAndRemovesIt) {
  ScratchFolder temp;
  // Both names are set because Windows looks at TMP first and at TEMP only when TMP is missing.
  Variables variables({{L"TMP", temp.path()}, {L"TEMP", temp.path()}});
  std::string kept;
  // The case without keeping comes first, so the second round starts from an empty folder and can
  // expect exactly one file.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    {
      // The inner block ends the page's life before the folder is listed, as it is the destructor
      // that removes the file.
      PrivateFile page;
      EXPECT_EQ(page.folder(), Narrow(temp.path()));
      EXPECT_EQ(page.path(), page.folder() + "\\" + page.name());
      EXPECT_TRUE(page.name().starts_with("kvmaint-edit-")) << page.name();
      EXPECT_TRUE(page.name().ends_with(".txt")) << page.name();
      EXPECT_TRUE(temp.Has(Wide(page.name())));
      EXPECT_EQ(temp.Read(Wide(page.name())), "");
      EXPECT_THROW(PrivateFile(), Failure);  // one at a time
      if (keep) {
        page.Keep();
        kept = page.name();
      }
    }
    EXPECT_EQ(temp.Names(),
              keep ? std::vector<std::wstring>{Wide(kept)} : std::vector<std::wstring>{});
  }
}

TEST(WindowsEditor, RunsTheEditorOnThePathAndWaitsForIt) {
  ScratchFolder notes;
  // The blank in the name makes the test fail if the page is passed without quotes.
  const std::wstring page = notes.PathOf(L"a page.txt");
  notes.Write(L"a page.txt", "before");
  notes.Write(L"after", "after");
  const std::wstring missing = notes.PathOf(L"no-such-editor.exe");
  // The system reads an unquoted program path with blanks by guessing where the name ends
  // (C:\Program.exe first); a value that is the whole path of a program runs that program.
  // (Wine quotes such a path itself on the way, so only Windows tells the quoting here.)
  const std::wstring blanks = notes.PathOf(L"my editor");
  ASSERT_TRUE(CreateDirectoryW(blanks.c_str(), nullptr));
  const std::wstring copy = blanks + L"\\fake editor.exe";
  // TRUE makes the copy fail if the target exists, so the program that runs is surely this copy.
  ASSERT_TRUE(CopyFileW(kFakeEditor.c_str(), copy.c_str(), TRUE));
  struct Case {
    const char* what;
    std::wstring visual;
    std::wstring editor;
    std::wstring status;
    std::string failure;   // empty: none
    std::wstring started;  // the command line the editor was started with; empty: none
  };
  const std::wstring with_argument = Quoted(kFakeEditor) + L" --wait";
  // The fake editor reads its exit code as a signed number, so 0xC000013A has to be given as
  // 3221225786 - 4294967296 = -1073741510. The message shows a small status in decimal and this
  // one in hexadecimal.
  const Case kCases[] = {
      {"VISUAL", Quoted(kFakeEditor), L"x.exe", L"", "", Quoted(kFakeEditor) + L" " + Quoted(page)},
      {"EDITOR", L"", Quoted(kFakeEditor), L"", "", Quoted(kFakeEditor) + L" " + Quoted(page)},
      {"EDITOR, VISUAL blank", L" \t", Quoted(kFakeEditor), L"", "",
       Quoted(kFakeEditor) + L" " + Quoted(page)},
      {"with an argument", with_argument, L"", L"", "", with_argument + L" " + Quoted(page)},
      {"ends with status 3", Quoted(kFakeEditor), L"", L"3",
       "the editor " + Narrow(Quoted(kFakeEditor)) + " ended with status 3",
       Quoted(kFakeEditor) + L" " + Quoted(page)},
      {"ends with a system status", Quoted(kFakeEditor), L"", L"-1073741510",
       "the editor " + Narrow(Quoted(kFakeEditor)) + " ended with status 0xC000013A",
       Quoted(kFakeEditor) + L" " + Quoted(page)},
      {"an unquoted path with blanks", copy, L"", L"", "", Quoted(copy) + L" " + Quoted(page)},
      {"cannot start", Quoted(missing), L"", L"",
       "cannot start the editor " + Narrow(Quoted(missing)) + ": ", L""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The fake editor appends to its log, so the line of the case before would otherwise still be
    // there. The page is put back for the same reason, as the last editor replaced its text.
    DeleteFileW(notes.PathOf(L"log").c_str());
    notes.Write(L"a page.txt", "before");
    Variables variables({{L"VISUAL", c.visual},
                         {L"EDITOR", c.editor},
                         {L"KVMAINT_FAKE_LOG", notes.PathOf(L"log")},
                         {L"KVMAINT_FAKE_SEEN", notes.PathOf(L"seen")},
                         {L"KVMAINT_FAKE_FROM", notes.PathOf(L"after")},
                         {L"KVMAINT_FAKE_STATUS", c.status}});
    // This console stands in for the real one and counts how often it was released and reclaimed.
    FakeConsole console;
    auto editor = MakeSystemEditor(console);
    std::string failure;
    try {
      editor->Edit(Narrow(page));
    } catch (const Failure& f) {
      failure = f.what();
    }
    // Only the case that cannot start has a text ending this way. The system's wording differs
    // between machines, so just the start is compared, and that something follows it.
    if (c.failure.ends_with(": ")) {
      // The system's reason follows.
      EXPECT_TRUE(failure.starts_with(c.failure)) << failure;
      EXPECT_GT(failure.size(), c.failure.size()) << failure;
    } else {
      EXPECT_EQ(failure, c.failure);
    }
    // No log means that no editor ran, and then the page must be untouched.
    if (c.started.empty()) {
      EXPECT_FALSE(notes.Has(L"log"));
      EXPECT_EQ(notes.Read(L"a page.txt"), "before");
    } else {
      // Waited for: the page holds what the editor left when Edit returns.
      EXPECT_EQ(notes.Read(L"log"), Narrow(c.started) + "\n");
      EXPECT_EQ(notes.Read(L"seen"), "before");
      EXPECT_EQ(notes.Read(L"a page.txt"), "after");
    }
    // The console is lent to the editor and taken back, whatever the editor did.
    EXPECT_EQ(console.released(), 1);
    EXPECT_EQ(console.reclaimed(), 1);
  }
  // Removed by hand: the folder's destructor does not look inside subfolders and could not remove
  // this one while it holds a file.
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(blanks.c_str());
}

// A game folder with one player to edit, a temporary folder of its own, and the fake editor's
// log.
struct EditBench {
  // Three separate folders, so that listing the temporary one shows the private page and nothing
  // else, and the editor's notes never lie among the game's files.
  ScratchFolder game;
  ScratchFolder temp;
  ScratchFolder notes;

  // The player to edit is the second record, so a tool that always took the first would be caught.
  EditBench() { game.Write(L"KARVELON.DAT", UserFile({"MARY JONES", "JOS\x90"})); }

  ChildEnd Edit(const std::wstring& visual, const std::wstring& editor, const std::string& keys,
                const std::map<std::wstring, std::wstring>& more = {}) {
    std::map<std::wstring, std::wstring> environment = {
        {L"VISUAL", visual},
        {L"EDITOR", editor},
        {L"TMP", temp.path()},
        {L"TEMP", temp.path()},
        {L"KVMAINT_FAKE_LOG", notes.PathOf(L"log")},
        {L"KVMAINT_FAKE_SEEN", notes.PathOf(L"seen")},
    };
    // Applied last, so a test can replace one of the variables above as well as add new ones.
    for (const auto& [name, value] : more) {
      environment[name] = value;
    }
    // The name is typed with É, which has to match the byte 0x90 stored in the game's file. `keys`
    // is the whole of standard input, so an empty string answers no question.
    return RunChild(Quoted(kTool) + L" edit " + Quoted(L"JOS\u00C9"), game.path(), keys,
                    environment);
  }
};

TEST(WindowsEditor, RunsVisualElseEditorOnAPrivatePageInTheTemporaryFolder) {
  struct Case {
    const char* what;
    std::wstring visual;
    std::wstring editor;
    std::wstring program;  // how the editor's command line starts
  };
  const Case kCases[] = {
      {"VISUAL", Quoted(kFakeEditor), L"editor-that-is-not-there.exe", Quoted(kFakeEditor)},
      {"EDITOR, VISUAL unset", L"", Quoted(kFakeEditor), Quoted(kFakeEditor)},
      {"EDITOR, VISUAL blank", L"  ", Quoted(kFakeEditor), Quoted(kFakeEditor)},
      {"a value with an argument", Quoted(kFakeEditor) + L" --wait", L"",
       Quoted(kFakeEditor) + L" --wait"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    // The fake editor is given no text to put in, so the page comes back as it was and the tool
    // has nothing to ask.
    const ChildEnd end = bench.Edit(c.visual, c.editor, "");
    SKIP_WITHOUT_FILES(end);
    EXPECT_EQ(end.status, 0u) << end.err;
    EXPECT_TRUE(end.out.ends_with("No Changes Made, Nothing Changed.\r\n")) << end.out;
    const std::string log = bench.notes.Read(L"log");
    const std::string head =
        Narrow(c.program) + " \"" + Narrow(bench.temp.path()) + "\\kvmaint-edit-";
    EXPECT_TRUE(log.starts_with(head)) << log;
    EXPECT_TRUE(log.ends_with(".txt\"\n")) << log;
    // The editor adds one line for each run, so a single LF, at the very end, means a single run.
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "the editor ran more than once";
    // In UTF-8: the code page's 0x90 as É.
    const std::string seen = bench.notes.Read(L"seen");
    EXPECT_NE(seen.find("JOS\xC3\x89"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("JOS\x90"), std::string::npos);
    ExpectCrLfLines(seen);
    EXPECT_TRUE(bench.temp.Names().empty()) << "the private page was left";
  }
}

TEST(WindowsEditor, TakesBackAPageTheEditorMarkedAsUtf8) {
  EditBench bench;
  // This run changes nothing; it is there to get the page's text, which the fake editor saves as
  // "seen".
  const ChildEnd first = bench.Edit(Quoted(kFakeEditor), L"", "");
  SKIP_WITHOUT_FILES(first);
  ASSERT_EQ(first.status, 0u) << first.err;
  const std::string seen = bench.notes.Read(L"seen");
  // As Notepad saves it: a byte-order mark first, the rest unchanged.
  bench.notes.Write(L"marked", "\xEF\xBB\xBF" + seen);
  // The editor now puts the marked text in place of the page. If the mark were taken as part of
  // the first line, the page would no longer equal the record.
  const ChildEnd end = bench.Edit(Quoted(kFakeEditor), L"", "",
                                  {{L"KVMAINT_FAKE_FROM", bench.notes.PathOf(L"marked")}});
  EXPECT_EQ(end.status, 0u) << end.err;
  EXPECT_TRUE(end.out.ends_with("No Changes Made, Nothing Changed.\r\n")) << end.out;
  EXPECT_TRUE(bench.temp.Names().empty());
}

// Line 12 holds the monthly wins in columns 33 to 39.
std::string WithWins42(std::string page) {
  size_t line_12 = 0;
  for (int line = 1; line < 12; ++line) {
    line_12 = page.find("\r\n", line_12) + 2;
  }
  // Column 33 is offset 32, and 7 characters cover columns 33 to 39. "42" and five blanks are also
  // 7, so the rest of the line keeps its place, and doing this twice gives the same page.
  return page.replace(line_12 + 32, 7, "42     ");
}

// Numbers count from 1: user 2 starts one whole record into the file.
UserRecord UserAt(const std::string& file, int number) {
  UserRecord user;
  const size_t at = static_cast<size_t>(number - 1) * user.bytes().size();
  EXPECT_GE(file.size(), at + user.bytes().size());
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), user.bytes().size(),
              user.bytes().begin());
  return user;
}

TEST(WindowsEditor, AppliesTheEditedPageAfterY) {
  EditBench bench;
  const ChildEnd first = bench.Edit(Quoted(kFakeEditor), L"", "");
  ASSERT_EQ(first.status, 0u) << first.err;
  // Built from the page the first run showed, so the wins are the only difference the tool can
  // find.
  bench.notes.Write(L"edited", WithWins42(bench.notes.Read(L"seen")));
  const ChildEnd end = bench.Edit(Quoted(kFakeEditor), L"", "Y",
                                  {{L"KVMAINT_FAKE_FROM", bench.notes.PathOf(L"edited")}});
  EXPECT_EQ(end.status, 0u) << end.err;
  // The record made by UserFile has no wins set, hence the change from 0.
  EXPECT_NE(end.out.find("MONTHLY WINS Changes From 0 To 42."), std::string::npos) << end.out;
  EXPECT_TRUE(end.out.ends_with("Record Has Been Updated.\r\n")) << end.out;
  const std::string file = bench.game.Read(L"KARVELON.DAT");
  EXPECT_EQ(UserAt(file, 2).MonthlyWins(), 42);
  // The name is still in the code page: the É that went out to the editor as UTF-8 came back as
  // 0x90.
  EXPECT_EQ(UserAt(file, 2).FullName().substr(0, 4), "JOS\x90");
  EXPECT_TRUE(bench.temp.Names().empty());
}

// The game wrote to the player's record while the page was edited: nothing is written, and the
// page is kept for IMPORT, in the code page.
TEST(WindowsEditor, KeepsThePageWhenTheRecordChangedMeanwhile) {
  EditBench bench;
  const ChildEnd first = bench.Edit(Quoted(kFakeEditor), L"", "");
  ASSERT_EQ(first.status, 0u) << first.err;
  bench.notes.Write(L"edited", WithWins42(bench.notes.Read(L"seen")));
  // The fake editor first saves the edited page and then writes an X at byte 410 of the game's
  // file, counted from its start, all before it ends. The tool therefore sees the change only when
  // the editor returns.
  const ChildEnd end = bench.Edit(Quoted(kFakeEditor), L"", "Y",
                                  {{L"KVMAINT_FAKE_FROM", bench.notes.PathOf(L"edited")},
                                   {L"KVMAINT_FAKE_POKE", bench.game.PathOf(L"KARVELON.DAT")},
                                   {L"KVMAINT_FAKE_POKE_AT", L"410"}});
  EXPECT_EQ(end.status, 1u);
  // The first run removed its own page, so the one file here is from the second run.
  const std::vector<std::wstring> kept = bench.temp.Names();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(end.err, "kvmaint: KARVELON.DAT changed during the edit; the edited page is kept in " +
                         Narrow(bench.temp.PathOf(kept[0])) + "\n");
  const std::string page = bench.temp.Read(kept[0]);
  // The editor worked on UTF-8, but the kept page holds 0x90 again and none of the UTF-8 bytes.
  EXPECT_NE(page.find("JOS\x90"), std::string::npos);
  EXPECT_EQ(page.find("JOS\xC3\x89"), std::string::npos);
  // Writing 42 over the wins changes nothing, which can only be so if the kept page already has
  // the operator's edit.
  EXPECT_EQ(page, WithWins42(page));
  // The edit did not reach the file: the wins are as they were before it.
  EXPECT_EQ(UserAt(bench.game.Read(L"KARVELON.DAT"), 2).MonthlyWins(), 0);
}

TEST(WindowsEditor, AnEditorThatFailsOrCannotStartIsAFailure) {
  // This folder stays empty, so the editor named in it is sure not to exist.
  ScratchFolder programs;
  struct Case {
    const char* what;
    std::wstring visual;
    std::map<std::wstring, std::wstring> more;
    std::string error_head;
    bool edits = false;  // the editor changes a field of the page before it fails, and Y is typed
  };
  const std::wstring missing = programs.PathOf(L"no-such-editor.exe");
  const std::string status_3 =
      "kvmaint: the editor " + Narrow(Quoted(kFakeEditor)) + " ended with status 3\n";
  const Case kCases[] = {
      {"ends with status 3", Quoted(kFakeEditor), {{L"KVMAINT_FAKE_STATUS", L"3"}}, status_3},
      {"ends with status 3 after an edit",
       Quoted(kFakeEditor),
       {{L"KVMAINT_FAKE_STATUS", L"3"}},
       status_3,
       true},
      {"cannot start",
       Quoted(missing),
       {},
       "kvmaint: cannot start the editor " + Narrow(Quoted(missing)) + ": "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EditBench bench;
    // A copy, because the path of the edited page is known only once this case's own folders
    // exist.
    std::map<std::wstring, std::wstring> more = c.more;
    if (c.edits) {
      const ChildEnd first = bench.Edit(Quoted(kFakeEditor), L"", "");
      ASSERT_EQ(first.status, 0u) << first.err;
      bench.notes.Write(L"edited", WithWins42(bench.notes.Read(L"seen")));
      more[L"KVMAINT_FAKE_FROM"] = bench.notes.PathOf(L"edited");
    }
    // In the case with an edit, a Y is waiting on standard input. A tool that went on after the
    // editor's failure would take it as consent and write the record.
    const ChildEnd end = bench.Edit(c.visual, L"", c.edits ? "Y" : "", more);
    SKIP_WITHOUT_FILES(end);
    EXPECT_EQ(end.status, 1u);
    EXPECT_TRUE(end.err.starts_with(c.error_head)) << end.err;
    // The only LF is the last byte, so the failure is one line and nothing follows it.
    EXPECT_EQ(end.err.find('\n'), end.err.size() - 1) << end.err;
    // The question must not even be asked once the editor has failed.
    EXPECT_EQ(end.out.find("Update Record"), std::string::npos) << end.out;
    EXPECT_TRUE(bench.temp.Names().empty());
    // UserFile gives the same bytes for the same names, so this compares the whole file with what
    // the bench first wrote.
    EXPECT_EQ(bench.game.Read(L"KARVELON.DAT"), UserFile({"MARY JONES", "JOS\x90"}));
  }
}

}  // namespace
}  // namespace kvmaint::testing

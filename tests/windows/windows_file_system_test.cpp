// The real file system on Windows: positional reads and writes, the share modes that let the
// game keep its files open, renames, links, names, failures, who holds a file, and the
// folder's lock held by a second real process.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/file_system.h"
#include "windows/child_process.h"
#include "windows/file_holder_process.h"

namespace kvmaint {
namespace {

using testing::Holder;
using testing::Narrow;
using testing::ScratchFolder;

// Returns the whole content from offset 0. The buffer is sized from Size() and then shrunk to what
// ReadAt returned, so a short read gives a shorter string and not padding zeros.
std::string ReadAll(File& file) {
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
  return bytes;
}

TEST(WindowsFiles, ReadsAndWritesAtTheOffsetsTheyName) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  std::unique_ptr<File> file = fs->Open("KARVELON.DAT", OpenMode::kDataFile);
  EXPECT_EQ(folder.Read(L"KARVELON.DAT"), "") << "a missing data file is made empty";
  EXPECT_TRUE(file->IsWritable());
  // The tail goes in before the head, so the first write starts beyond the end of an empty file.
  // The second fills bytes 0 to 5, and the size comes to 6 + 5 = 11.
  file->WriteAt(6, "world", 5);
  file->WriteAt(0, "hello ", 6);
  EXPECT_EQ(file->Size(), 11);
  char buffer[16] = {};
  EXPECT_EQ(file->ReadAt(6, buffer, sizeof buffer), 5u) << "fewer bytes only where it ends";
  EXPECT_EQ(std::string(buffer, 5), "world");
  // Offset 11 is exactly the end and 40 is well past it. Both must answer zero bytes and not a
  // failure, so a caller can read until it gets 0.
  EXPECT_EQ(file->ReadAt(11, buffer, sizeof buffer), 0u);
  EXPECT_EQ(file->ReadAt(40, buffer, sizeof buffer), 0u);
  // A write at 20 into an 11-byte file leaves bytes 11 to 19 unwritten. Those nine must read back
  // as zeros, which makes 11 + 9 + 1 = 21 bytes.
  file->WriteAt(20, "!", 1);
  EXPECT_EQ(ReadAll(*file), std::string("hello world") + std::string(9, '\0') + "!");
  file->Truncate(5);
  EXPECT_EQ(file->Size(), 5);
  file->Sync();
  file->Close();
  EXPECT_EQ(folder.Read(L"KARVELON.DAT"), "hello");

  std::unique_ptr<File> reader = fs->Open("KARVELON.DAT", OpenMode::kReadOnly);
  EXPECT_FALSE(reader->IsWritable());
  reader->Sync();  // nothing of this run's to flush, and no failure
  // The refusal must come as a Failure, and the read after it shows that the content is still
  // "hello".
  EXPECT_THROW(reader->WriteAt(0, "x", 1), Failure);
  EXPECT_EQ(ReadAll(*reader), "hello");
}

TEST(WindowsFiles, EachOpenModeMakesOrRefusesAsItSays) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  // The file is missing at this first open, so the mode has to make it. The second open finds it
  // there and must still give a handle that cannot write.
  fs->Open("READING.DAT", OpenMode::kDataFileForReading)->Close();
  EXPECT_EQ(folder.Read(L"READING.DAT"), "") << "made, as the game expects to find it";
  EXPECT_FALSE(fs->Open("READING.DAT", OpenMode::kDataFileForReading)->IsWritable());

  // The old text is longer than "new", so a mode that merely overwrote from the start would leave
  // a tail for the last check to find.
  folder.Write(L"EXPORT.TXT", "an older page");
  std::unique_ptr<File> page = fs->Open("EXPORT.TXT", OpenMode::kCreateTruncate);
  EXPECT_EQ(page->Size(), 0) << "emptied";
  page->WriteAt(0, "new", 3);
  page->Close();
  EXPECT_EQ(folder.Read(L"EXPORT.TXT"), "new");

  // A taken name is reported by a null pointer, not by a Failure, so callers have to test the
  // result before they use it.
  EXPECT_EQ(fs->CreateNew("EXPORT.TXT", "EXPORT.TXT"), nullptr) << "the name is taken";
  std::unique_ptr<File> made = fs->CreateNew("ABCDEFGH.~TX", "KARVELON.DAT");
  ASSERT_NE(made, nullptr);
  made->WriteAt(0, "x", 1);
  made->Close();
  EXPECT_EQ(folder.Read(L"ABCDEFGH.~TX"), "x");
}

TEST(WindowsFiles, FailuresNameTheFileTheOperationAndTheReason) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  // Gives the last two cases a name that exists but is a folder, which must be refused differently
  // from a missing name.
  ASSERT_TRUE(::CreateDirectoryW(folder.PathOf(L"KARVELON.OLD").c_str(), nullptr));
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Each gets the file
    // system as its argument, so the loop can wrap one try block around whichever call it is.
    void (*call)(FileSystem&);
    std::string message;
    // The errno value the Failure has to carry. The folder cases expect 0, since "not a regular
    // file" is not the text of a system error.
    int error_number;
  };
  const Case cases[] = {
      {"open a missing file", [](FileSystem& f) { f.Open("MISSING.DAT", OpenMode::kReadOnly); },
       "cannot open MISSING.DAT: No such file or directory", ENOENT},
      {"remove a missing file", [](FileSystem& f) { f.Remove("MISSING.DAT"); },
       "cannot remove MISSING.DAT: No such file or directory", ENOENT},
      {"rename a missing file", [](FileSystem& f) { f.Rename("MISSING.DAT", "OTHER.DAT"); },
       "cannot rename MISSING.DAT to OTHER.DAT: No such file or directory", ENOENT},
      {"open a folder as a data file",
       [](FileSystem& f) { f.Open("KARVELON.OLD", OpenMode::kDataFile); },
       "cannot read KARVELON.OLD: not a regular file", 0},
      {"open a folder for reading",
       [](FileSystem& f) { f.Open("KARVELON.OLD", OpenMode::kReadOnly); },
       "cannot read KARVELON.OLD: not a regular file", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call(*fs);
      // ADD_FAILURE records the miss and carries on, so the remaining cases still run.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.message);
      EXPECT_EQ(failure.error_number(), c.error_number);
    }
  }
  // A missing folder has to be told when the file system is made, not at its first use, and the
  // message gives the whole path and not just the last name.
  const std::string missing = Narrow(folder.path()) + "\\NO-SUCH-FOLDER";
  try {
    MakeRealFileSystem(missing);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "cannot open the folder " + missing + ": No such file or directory");
  }
}

TEST(WindowsFiles, EntriesTellTheirKindSizeAndIdentity) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  folder.Write(L"KARVELON.DAT", std::string(300, 'u'));
  ASSERT_TRUE(::CreateDirectoryW(folder.PathOf(L"SUB").c_str(), nullptr));

  const std::optional<FileInfo> file = fs->Stat("KARVELON.DAT");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->IsRegular());
  EXPECT_FALSE(file->IsSymbolicLink());
  EXPECT_EQ(file->size, 300);
  EXPECT_GT(file->modified, 1600000000);
  // The temporary File lives until the end of this statement, and its Info() is copied before it
  // closes. Device and inode together identify a file, so an open handle and a lookup by name must
  // agree on both.
  const FileInfo opened = fs->Open("KARVELON.DAT", OpenMode::kReadOnly)->Info();
  EXPECT_EQ(opened.device, file->device);
  EXPECT_EQ(opened.inode, file->inode);
  EXPECT_TRUE(fs->LinkStat("KARVELON.DAT")->IsRegular());

  const std::optional<FileInfo> sub = fs->Stat("SUB");
  ASSERT_TRUE(sub);
  EXPECT_FALSE(sub->IsRegular());
  EXPECT_EQ(sub->mode & FileInfo::kTypeBits, FileInfo::kTypeFolder);
  // For a missing name Stat gives an empty optional and does not throw. The folder beside it does
  // have an entry, yet FileExists must say no, because it counts regular files.
  EXPECT_FALSE(fs->Stat("MISSING.DAT"));
  EXPECT_FALSE(FileExists(*fs, "SUB"));
  EXPECT_THROW(RefuseIfNotARegularFile(*fs, "SUB"), Failure);

  // A read-only file can be read, not written.
  ASSERT_TRUE(
      ::SetFileAttributesW(folder.PathOf(L"KARVELON.DAT").c_str(), FILE_ATTRIBUTE_READONLY));
  // Octal 0222 covers the write bits of owner, group and others. The read-only attribute must
  // clear all three.
  EXPECT_EQ(fs->Stat("KARVELON.DAT")->mode & 0222, 0u);
  try {
    fs->CheckWritable("KARVELON.DAT");
    ADD_FAILURE() << "a read-only file passed";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()), "cannot write KARVELON.DAT: Permission denied");
  }
  // With the attribute gone the same call must pass, which ties the refusal above to the attribute
  // alone. A name that does not exist must pass as well.
  ASSERT_TRUE(::SetFileAttributesW(folder.PathOf(L"KARVELON.DAT").c_str(), FILE_ATTRIBUTE_NORMAL));
  fs->CheckWritable("KARVELON.DAT");
  fs->CheckWritable("MISSING.DAT");
}

TEST(WindowsFiles, ADrivesRootIsAFolderLikeAnother) {
  ScratchFolder folder;
  // The root of the drive the scratch folder is on: "C:\", one separator of its own.
  const std::string root = Narrow(folder.path()).substr(0, 3);
  // Comparing from index 1 accepts whatever drive letter the scratch folder is on, and stops the
  // test if the path does not begin with a drive.
  ASSERT_EQ(root.substr(1), ":\\");
  auto fs = MakeRealFileSystem(root);
  const std::vector<std::string> names = fs->ListFolder();
  // What lies in the root belongs to the machine, so the test writes nothing there and relies on
  // no particular name, only on there being some.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs->LinkStat(name)) << "each entry is found under its name";
  }
}

TEST(WindowsFiles, AHardLinkIsTheSameFileAndATakenNameIsTold) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  folder.Write(L"KARVELON.DAT", "players");
  folder.Write(L"TAKEN.~OL", "other");
  ASSERT_EQ(fs->Link("KARVELON.DAT", "ABCDEFGH.~OL"), FileSystem::LinkResult::kLinked);
  // Equal inodes tell a second name for one file from a copy, which would have the same bytes but
  // an identity of its own.
  EXPECT_EQ(fs->Stat("ABCDEFGH.~OL")->inode, fs->Stat("KARVELON.DAT")->inode);
  EXPECT_EQ(folder.Read(L"ABCDEFGH.~OL"), "players");
  // A taken name is an ordinary result, not a Failure, and the file that already has the name must
  // keep its content.
  EXPECT_EQ(fs->Link("KARVELON.DAT", "TAKEN.~OL"), FileSystem::LinkResult::kNameTaken);
  EXPECT_EQ(folder.Read(L"TAKEN.~OL"), "other");
  // Exchange reports that it cannot be done by returning false, so a caller needs another way to
  // swap two files. The data file must be untouched afterwards.
  EXPECT_FALSE(fs->Exchange("KARVELON.DAT", "TAKEN.~OL")) << "Windows cannot exchange";
  EXPECT_EQ(folder.Read(L"KARVELON.DAT"), "players");
  fs->SyncFolder();
}

TEST(WindowsFiles, RenamesReplaceAndRemovalsRemove) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  folder.Write(L"NEW.~NU", "new");
  folder.Write(L"KARVELON.DAT", "old");
  // Both names exist at this point, so the rename has to replace the target and not stop because
  // it is there.
  fs->Rename("NEW.~NU", "KARVELON.DAT");
  EXPECT_EQ(folder.Read(L"KARVELON.DAT"), "new");
  EXPECT_FALSE(folder.Has(L"NEW.~NU"));
  fs->Remove("KARVELON.DAT");
  // An empty listing also shows that neither the rename nor the removal left a helper file behind.
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{});
}

TEST(WindowsFiles, NamesAreUtf8AndBytesThatAreNotAreCodePage437) {
  ScratchFolder folder;
  folder.Write(L"SPI\u00C9L.DAT", "e acute");
  folder.Write(L"PLAIN.DAT", "plain");
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  std::vector<std::string> names = fs->ListFolder();
  // The listing's order is not part of what is tested, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  // U+00C9 is the two bytes C3 89 in UTF-8. The escape \x89 ends at the L only because L is no hex
  // digit; a letter from A to F there would be taken into the escape, and the literal would have
  // to be split.
  EXPECT_EQ(names, (std::vector<std::string>{"PLAIN.DAT", "SPI\xC3\x89L.DAT"}))
      << "no . or .., and the name in UTF-8";
  EXPECT_EQ(ReadAll(*fs->Open("SPI\xC3\x89L.DAT", OpenMode::kReadOnly)), "e acute");
  // 0x90 is the capital e acute of code page 437, and no UTF-8 on its own.
  EXPECT_EQ(ReadAll(*fs->Open("SPI\x90L.DAT", OpenMode::kReadOnly)), "e acute");
}

TEST(WindowsSharing, TheGameKeepsItsFileOpenWhileTheToolReadsWritesAndRenamesIt) {
  ScratchFolder folder;
  folder.Write(L"KARVELON.DAT", "abcdef");
  Holder game(L"write", folder.PathOf(L"KARVELON.DAT"));
  // The game must have the file open before the tool acts, or the test would pass without any
  // sharing. What the holder said first is shown if it failed.
  ASSERT_TRUE(game.ready()) << game.first_line();
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  std::unique_ptr<File> file = fs->Open("KARVELON.DAT", OpenMode::kDataFile);
  file->WriteAt(0, "X", 1);
  file->Close();
  EXPECT_EQ(folder.Read(L"KARVELON.DAT"), "Xbcdef");
  // Links the data file under a second name and then moves that name to KARVELON.OLD. KARVELON.DAT
  // itself is not renamed, so it keeps its name while the game has it open.
  EXPECT_EQ(fs->Link("KARVELON.DAT", "ABCDEFGH.~OL"), FileSystem::LinkResult::kLinked);
  fs->Rename("ABCDEFGH.~OL", "KARVELON.OLD");
  EXPECT_EQ(folder.Read(L"KARVELON.OLD"), "Xbcdef");
}

TEST(WindowsSharing, TheToolKeepsNobodyOutOfAFileItHoldsOpen) {
  ScratchFolder folder;
  folder.Write(L"KARVELON.DAT", "abcdef");
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  std::unique_ptr<File> writing = fs->Open("KARVELON.DAT", OpenMode::kDataFile);
  std::unique_ptr<File> reading = fs->Open("KARVELON.DAT", OpenMode::kReadOnly);
  // What the game may do meanwhile: open it to write, as it opens for each access, and
  // rename it away.
  Holder game(L"no-delete", folder.PathOf(L"KARVELON.DAT"));
  EXPECT_TRUE(game.ready());
  // A holder that does not share deletion blocks renames, so it must let go first. After that the
  // tool's own two handles are still open, and the move works only if both were opened with delete
  // sharing.
  game.Release();
  ASSERT_TRUE(
      ::MoveFileExW(folder.PathOf(L"KARVELON.DAT").c_str(), folder.PathOf(L"MOVED.DAT").c_str(), 0))
      << ::GetLastError();
  // The handle belongs to the file and not to its name, so it still reads the content after the
  // move.
  EXPECT_EQ(ReadAll(*reading), "abcdef");
}

TEST(WindowsSharing, ARenameOverAFileHeldWithoutDeleteSharingChangesNothing) {
  ScratchFolder folder;
  folder.Write(L"KARVELON.DAT", "the game's");
  folder.Write(L"ABCDEFGH.~NU", "the new one");
  Holder game(L"no-delete", folder.PathOf(L"KARVELON.DAT"));
  ASSERT_TRUE(game.ready()) << game.first_line();
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  try {
    // Replacing a file needs delete access to it, which the holder's share mode denies. The tool
    // must turn that into EBUSY with a readable reason.
    fs->Rename("ABCDEFGH.~NU", "KARVELON.DAT");
    ADD_FAILURE() << "renamed over a file held without delete sharing";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "cannot rename ABCDEFGH.~NU to KARVELON.DAT: In use by another process");
    EXPECT_EQ(failure.error_number(), EBUSY);
  }
  // Both files are checked, since a rename that failed halfway could lose the old content or the
  // new.
  EXPECT_EQ(folder.Read(L"KARVELON.DAT"), "the game's");
  EXPECT_EQ(folder.Read(L"ABCDEFGH.~NU"), "the new one");
}

TEST(WindowsFileHolders, AProcessThatMayWriteIsAWriterAndAReaderIsNot) {
  struct Case {
    const wchar_t* mode;  // nullptr: nobody holds it
    bool writer;
  };
  const Case cases[] = {
      {nullptr, false},
      {L"read", false},
      {L"write", true},
      {L"no-delete", true},
      // A writable view of the file, its handles closed.
      {L"map", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode != nullptr ? Narrow(c.mode) : "nobody");
    // A new folder and file for each case keep one case's holder from being seen in the next.
    ScratchFolder folder;
    folder.Write(L"KARVELON.DAT", "players");
    auto fs = MakeRealFileSystem(Narrow(folder.path()));
    // This run's own reading does not count.
    std::unique_ptr<File> own = fs->Open("KARVELON.DAT", OpenMode::kReadOnly);
    // Optional because the first case has no holder. It is declared after the folder, so it is
    // destroyed first and the process is dealt with before the folder goes.
    std::optional<Holder> game;
    if (c.mode != nullptr) {
      game.emplace(c.mode, folder.PathOf(L"KARVELON.DAT"));
      ASSERT_TRUE(game->ready()) << game->first_line();
    }
    const FileHolders holders = fs->FindHolders("KARVELON.DAT");
    EXPECT_EQ(holders.writer, c.writer);
    // Where the system can name them (the Restart Manager), the game is named: on Windows
    // always; Wine's Restart Manager names nobody.
    for (const FileHolder& named : holders.named) {
      // Testing game first makes a named holder in the "nobody" case a failure too, and keeps the
      // pid from being read out of an empty optional.
      EXPECT_TRUE(game && named.pid == game->pid()) << named.pid << " " << named.command;
      EXPECT_EQ(named.writes, c.writer);
      // rfind with position 0 can match only at the very start, so this asks whether the command
      // begins with the program's name without its folder.
      EXPECT_EQ(named.command.rfind("file_holder.exe ", 0), 0u) << named.command;
    }
    if (game && !testing::UnderWine()) {
      EXPECT_EQ(holders.named.size(), 1u);
    }
    if (game) {
      game->Release();
      EXPECT_FALSE(fs->FindHolders("KARVELON.DAT").writer) << "once it let go";
    }
  }
}

TEST(WindowsFileHolders, AMissingFileHasNoHolders) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  const FileHolders holders = fs->FindHolders("KARVELON.OLD");
  EXPECT_FALSE(holders.writer);
  EXPECT_TRUE(holders.named.empty());
  // With no file to watch the answer is a null pointer, which callers must allow for.
  EXPECT_EQ(fs->WatchForWriters("KARVELON.OLD"), nullptr);
}

TEST(WindowsFolderLock, ASecondProcessHoldingTheLockIsNamedAndKeepsThisRunOut) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  Holder other(L"lock", folder.path());
  ASSERT_TRUE(other.ready()) << other.first_line();
  const std::vector<std::wstring> lock_files = folder.Names();
  // The lock file's name is taken from the listing, not spelled out here, so the test holds if the
  // name changes.
  ASSERT_EQ(lock_files.size(), 1u) << "the lock's one file";
  // Readable by all, written by its holder alone.
  HANDLE writer = ::CreateFileW(folder.PathOf(lock_files[0]).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // This open offers every kind of sharing, so a sharing violation can come only from the holder,
  // whose own handle does not let others write.
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) {
    ::CloseHandle(writer);
  }
  // The line ends on both sides make the whole line match, so pid 12 is not found inside pid 123.
  EXPECT_NE(folder.Read(lock_files[0]).find("\r\npid " + std::to_string(other.pid()) + "\r\n"),
            std::string::npos);

  const FolderLock busy = fs->LockFolder();
  EXPECT_EQ(busy.state, FolderLock::State::kBusy);
  EXPECT_FALSE(busy.by_lock_file) << "the folder's own lock, told as on every system";
  ASSERT_TRUE(busy.holder);
  EXPECT_EQ(busy.holder->pid, other.pid());
  // The program without its folder and its arguments, blanks between them, cut at 60.
  std::string command = "file_holder.exe lock " + Narrow(folder.path());
  // "file_holder.exe lock " takes 21 bytes, so a folder path over 39 bytes is cut. Then 57 bytes
  // are kept, 36 of them from the path, and the three dots bring it to 60.
  if (command.size() > 60) {
    command = command.substr(0, 57) + "...";
  }
  EXPECT_EQ(busy.holder->command, command);
  ASSERT_TRUE(busy.holder->started);
  EXPECT_GT(*busy.holder->started, 1600000000);
  EXPECT_TRUE(busy.holder->host.empty());

  // Told without taking the lock, as CHECK asks: the holder's file stays its own.
  const std::optional<LockHolder> holder = fs->FolderLockHolder();
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->pid, other.pid());
  // Asking for the holder must neither add a file nor remove the holder's, and the next line shows
  // the lock is still busy.
  EXPECT_EQ(folder.Names(), lock_files);
  EXPECT_EQ(fs->LockFolder().state, FolderLock::State::kBusy);

  other.Release();
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{}) << "nothing left once it ended";
  EXPECT_FALSE(fs->FolderLockHolder());
  EXPECT_EQ(fs->LockFolder().state, FolderLock::State::kHeld);
  EXPECT_FALSE(fs->FolderLockHolder()) << "this run is not another holder";
  fs->UnlockFolder();
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{});
}

// The command line as the operator is shown it: control characters as '?', cut at 60.
TEST(WindowsFolderLock, AHoldersCommandLineIsShownSafelyAndCut) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  Holder other(L"lock", folder.path(), L"game\x1b[2J\x7f 0123456789");
  ASSERT_TRUE(other.ready()) << other.first_line();
  const FolderLock busy = fs->LockFolder();
  ASSERT_EQ(busy.state, FolderLock::State::kBusy);
  ASSERT_TRUE(busy.holder);
  // The escape character and the DEL each become one '?', while the printable "[2J" stays. The
  // text before the folder is 42 bytes long, so the cut at 57 keeps 15 bytes of the path.
  const std::string full = "file_holder.exe lock game?[2J? 0123456789 " + Narrow(folder.path());
  // A short scratch path would leave nothing to cut, so the test stops here if the line does not
  // exceed 60 bytes.
  ASSERT_GT(full.size(), 60u);
  EXPECT_EQ(busy.holder->command, full.substr(0, 57) + "...");
}

TEST(WindowsFolderLock, ThisRunsLockKeepsASecondProcessOut) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  ASSERT_EQ(fs->LockFolder().state, FolderLock::State::kHeld);
  // Locking again in the same run must answer kHeld and not kBusy: a run does not shut itself out.
  EXPECT_EQ(fs->LockFolder().state, FolderLock::State::kHeld) << "held already";
  {
    Holder other(L"lock", folder.path());
    EXPECT_EQ(other.first_line(), "not locked");
  }
  // One unlock has to be enough after two calls to LockFolder, so the lock is not counted. The new
  // process below could not get it otherwise.
  fs->UnlockFolder();
  Holder other(L"lock", folder.path());
  EXPECT_TRUE(other.ready()) << "free again once let go";
}

TEST(WindowsFolderLock, AKilledHolderLeavesNeitherTheLockNorItsFile) {
  ScratchFolder folder;
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  Holder other(L"lock", folder.path());
  ASSERT_TRUE(other.ready()) << other.first_line();
  // A killed process runs no cleanup of its own, so the lock and its file must go without the
  // holder's help.
  other.Kill();
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{});
  EXPECT_EQ(fs->LockFolder().state, FolderLock::State::kHeld);
  fs->UnlockFolder();
}

TEST(WindowsFolderLock, ALockFileThatNobodyHoldsNamesNobodyAndIsTaken) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a process that has ended",
       "kvmaint folder lock\r\nhost here\r\npid 999999\r\nstarted 1\r\n"},
      {"cut short", "kvmaint folder lock\r\nhost here\r\npid 12"},
      {"not a lock file's text", "something else"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    auto fs = MakeRealFileSystem(Narrow(folder.path()));
    {
      // A real holder is started just to learn the lock file's name, then killed so that the
      // made-up text can be written under that name.
      Holder other(L"lock", folder.path());
      ASSERT_TRUE(other.ready()) << other.first_line();
      const std::vector<std::wstring> names = folder.Names();
      ASSERT_EQ(names.size(), 1u);
      other.Kill();
      // As a machine that stopped leaves it: the file without its holder.
      folder.Write(names[0], c.text);
    }
    // The text alone must not count as a holder in any of the three cases. The lock is then taken
    // over the leftover file, and unlocking must remove that file too.
    EXPECT_FALSE(fs->FolderLockHolder());
    EXPECT_EQ(fs->LockFolder().state, FolderLock::State::kHeld);
    fs->UnlockFolder();
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{});
  }
}

TEST(WindowsFolderLock, ALockFileNamingARunningProcessOfAnotherStartNamesNobody) {
  ScratchFolder folder;
  folder.Write(L"KARVELON.DAT", "players");
  // A process that now has the id the lock file's holder had.
  Holder later(L"read", folder.PathOf(L"KARVELON.DAT"));
  ASSERT_TRUE(later.ready()) << later.first_line();
  std::vector<std::wstring> lock_file;
  {
    Holder other(L"lock", folder.path());
    ASSERT_TRUE(other.ready()) << other.first_line();
    // The data file is in the folder as well, so the lock file is picked out as whatever else is
    // listed.
    for (const std::wstring& name : folder.Names()) {
      if (name != L"KARVELON.DAT") {
        lock_file.push_back(name);
      }
    }
    other.Kill();
  }
  ASSERT_EQ(lock_file.size(), 1u);
  // The pid is that of a running process, but the start time written here is not its own. Windows
  // reuses process ids, so an id alone cannot show that the lock's holder is still alive.
  folder.Write(lock_file[0], "kvmaint folder lock\r\nhost here\r\npid " +
                                 std::to_string(later.pid()) + "\r\nstarted 1\r\n");
  auto fs = MakeRealFileSystem(Narrow(folder.path()));
  EXPECT_FALSE(fs->FolderLockHolder());
  EXPECT_EQ(fs->LockFolder().state, FolderLock::State::kHeld);
  fs->UnlockFolder();
}

}  // namespace
}  // namespace kvmaint

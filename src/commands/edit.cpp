#include "commands/commands.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/data_file_state.h"
#include "data/data_files.h"
#include "data/record_file.h"
#include "edit_texts.h"
#include "exports.h"
#include "import_routines.h"
#include "page_file.h"
#include "page_output.h"
#include "pages/champion_page.h"
#include "pages/field_reading.h"
#include "pages/page_layout.h"
#include "pages/page_reader.h"
#include "pages/top_ten_page.h"
#include "pages/user_page.h"
#include "platform/failure.h"
#include "run/console_ops.h"
#include "run/folder_lock.h"
#include "stored_data.h"

namespace kvmaint {

namespace {

using namespace edit_texts;

// Thrown by the check before the write, out of the import, when the data file is no longer the
// one the page was made from.
struct DataFileChanged {
  std::string name;
};

// Whether the data file still holds what the page was made from, asked just before the write.
using StillAsMade = std::function<bool()>;

// For a page of a whole small file (the champion and top-ten pages): the file's state, taken
// before the page is read, so that a write in between counts as a change. Building the page
// opens the data file, which creates a missing one: the state must be that file's.
StillAsMade WholeFileAsMade(FileSystem& fs, const std::string& name) {
  fs.Open(name, OpenMode::kDataFileForReading)->Close();
  return [&fs, name, before = ReadDataFileState(fs, name)] {
    return ReadDataFileState(fs, name) == before;
  };
}

// For a player's page: the record the page was made from, at its number, as IMPORT checks it.
// The game's writes to other players are no conflict, and the file is not read whole.
StillAsMade RecordAsMade(FileSystem& fs, int16_t record_number, const UserRecord& shown) {
  return [&fs, record_number,
          bytes = std::string(reinterpret_cast<const char*>(shown.bytes().data()),
                              shown.bytes().size())] {
    return LookAt(fs, kUserFile, kUserRecordLength, record_number, kUserRecordLength).bytes ==
           bytes;
  };
}

std::string KindName(PageKind kind) {
  for (const auto& entry : kKindNames) {
    if (entry.kind == kind) {
      return std::string(entry.name);
    }
  }
  return {};
}

void WritePrivatePage(FileSystem& folder, const std::string& name, const std::string& bytes) {
  std::unique_ptr<File> file = folder.Open(name, OpenMode::kCreateTruncate);
  file->WriteAt(0, bytes.data(), bytes.size());
  file->Close();
}

// IMPORT of the edited page, from record buffers as a run of IMPORT has them. A page whose
// fields all hold what was made ends here, whatever else the editor did to it (blanks stripped
// at the line ends, other line ends), as a page saved untouched does.
ImportOutcome ImportEditedPage(Session& session, File& edited, PageKind kind,
                               const ExchangePage& made, const StillAsMade& still_as_made) {
  PageRead read = ReadExchangePage(edited, session.page, std::string(kEditedPage));
  if (!read.kind) {
    Tell(session.console, read.refusal);
    return ImportOutcome::kRefused;
  }
  if (*read.kind != kind) {
    // The data file remembered is the edited kind's; another kind's file was never looked at.
    Tell(session.console, std::string(kNoLongerHead) + KindName(kind) + std::string(kNoLongerTail));
    return ImportOutcome::kRefused;
  }
  if (!FindLayoutDifference(session.page, kind) && SameFieldTexts(session.page, made, kind)) {
    Tell(session.console, kNoChanges);
    return ImportOutcome::kUnchanged;
  }
  session.current_user = UserRecord();
  session.current_champions = ChampionRecord();
  session.current_top_ten = TopTenEntry();
  ImportOptions options{
      .names_exchange_file = false,
      .page_name = std::string(kEditedPage),
      .before_write =
          [&still_as_made](const std::string& data_file) {
            if (!still_as_made()) {
              throw DataFileChanged{data_file};
            }
          },
  };
  return ImportPage(session, kind, options);
}

// The edited page in the code page; without its file, told, when a character of the UTF-8 the
// editor wrote has no code page byte or is no character at all.
CodePagePage InCodePage(Console& console, File& edited, const std::string& name) {
  CodePagePage page = ReadUtf8PageFile(edited, name);
  if (!page.file) {
    Tell(console, std::string(kAtLine) + std::to_string(page.line) + std::string(kAtColumn) +
                      std::to_string(page.column) +
                      std::string(page.valid_utf8 ? kNoCodePageByte : kNotUtf8));
    Tell(console, kUpdateAborted);
  }
  return page;
}

// The page built in session.page goes through the operator's editor and, checked, into its data
// file, unless `still_as_made` says that what the page shows changed meanwhile. An editor in a
// UTF-8 locale is given the page in UTF-8, so that it shows the code page's characters as the game
// does.
Outcome EditPage(Session& session, PageKind kind, const StillAsMade& still_as_made) {
  Console& console = session.console;
  PrivateFile page_file;
  // Through the run's own file system, as every other file the tool writes.
  std::unique_ptr<FileSystem> folder = session.fs.OpenFolder(page_file.folder());
  const bool utf8 = console.UsesUtf8();
  const ExchangePage made = session.page;
  const std::string exported =
      utf8 ? Utf8PageFileBytes(made, PageLines(kind)) : PageFileBytes(made, PageLines(kind));
  WritePrivatePage(*folder, page_file.name(), exported);
  for (;;) {
    session.editor.Edit(page_file.path());
    std::unique_ptr<File> edited = folder->Open(page_file.name(), OpenMode::kReadOnly);
    if (FileHolds(*edited, exported)) {
      Tell(console, kNoChanges);
      return Outcome::kDone;
    }
    File* page = edited.get();
    CodePagePage converted;
    if (utf8) {
      converted = InCodePage(console, *edited, page_file.name());
      page = converted.file.get();
    }
    // Locked only now, so that a long edit keeps no other run out; held to the write.
    if (page != nullptr && !LockGameFolder(session)) {
      if (utf8) {
        edited->Close();
        WritePrivatePage(*folder, page_file.name(), converted.bytes);
      }
      page_file.Keep();
      Tell(console, std::string(kKeptBusyHead) + page_file.path() + ".");
      Tell(console, kKeptBusyTail);
      return Outcome::kRefused;
    }
    ImportOutcome outcome = ImportOutcome::kRefused;
    try {
      if (page != nullptr) {
        outcome = ImportEditedPage(session, *page, kind, made, still_as_made);
      }
    } catch (const DataFileChanged& changed) {
      const std::string name = session.fs.StoredName(changed.name);
      Tell(console, name + std::string(kChangedMeanwhile));
      Tell(console, kUpdateAborted);
      if (utf8) {
        // IMPORT reads the kept page as EXPORT.TXT, which is in the code page.
        edited->Close();
        WritePrivatePage(*folder, page_file.name(), converted.bytes);
      }
      page_file.Keep();
      throw Failure(name + std::string(kKeptHead) + page_file.path());
    }
    if (outcome != ImportOutcome::kRefused) {
      return Outcome::kDone;
    }
    edited->Close();
    UnlockGameFolder(session);
    if (!Ask(console, kEditAgain)) {
      Tell(console, kEditAborted);
      return Outcome::kDone;
    }
  }
  return Outcome::kDone;
}

}  // namespace

Outcome EditUser(Session& session, std::string_view name) {
  FillUserTemplate(session.page);
  const int16_t record_number = FillUserPage(session, name, kNotFound);
  if (record_number == 0) {
    return Outcome::kDone;
  }
  const StillAsMade still_as_made = RecordAsMade(session.fs, record_number, session.current_user);
  TellPageNotes(session.console, UserPageNotes(session, record_number));
  return EditPage(session, PageKind::kUser, still_as_made);
}

Outcome EditChampions(Session& session, std::string_view /*argument*/) {
  const StillAsMade still_as_made = WholeFileAsMade(session.fs, kChampionFile);
  FillChampionTemplate(session.page);
  FillChampionPage(session);
  TellPageNotes(session.console, ChampionPageNotes(session));
  return EditPage(session, PageKind::kChampion, still_as_made);
}

Outcome EditTopTen(Session& session, std::string_view /*argument*/) {
  const StillAsMade still_as_made = WholeFileAsMade(session.fs, kTopTenFile);
  FillTopTenTemplate(session.page);
  RecordFile top_ten(session.fs, kTopTenFile, kTopTenEntryLength, OpenMode::kDataFileForReading);
  TopTenList shown;
  for (int rank = 1; rank <= kTopTenRanks; ++rank) {
    FillTopTenRank(session, top_ten, rank, shown);
  }
  const std::vector<std::string> notes = TopTenPageNotes(top_ten, shown);
  top_ten.Close();
  TellPageNotes(session.console, notes);
  return EditPage(session, PageKind::kTopTen, still_as_made);
}

}  // namespace kvmaint

#include "app/entry.h"

#include "app/console_ops.h"
#include "app/dispatch.h"
#include "app/folder_lock.h"
#include "app/session.h"
#include "app/texts.h"
#include "data/data_files.h"
#include "exchange/edit/edit_command.h"
#include "exchange/export/export_commands.h"
#include "exchange/import/import_command.h"
#include "maintenance/delete_user.h"
#include "maintenance/list_users.h"
#include "maintenance/reset_user.h"
#include "platform/failure.h"
#include "version.h"

namespace kvmaint {

namespace {

// Bits 0-3 the foreground, bit 7 blinking for 16..31, bits 4-6 the background.
uint8_t TextAttribute(int foreground, int background) {
  return static_cast<uint8_t>((foreground & 0x0F) | ((foreground & 0x10) << 3) |
                              ((background & 0x07) << 4));
}

void ShowUsage(Console& console) {
  for (std::string_view line : kUsageLines) {
    WriteLine(console, line);
  }
}

// Every command that may write a file holds the folder's lock from its start to its end, the
// question included. The listing only reads; EDIT locks once the editor has closed, so that an
// edit in progress keeps nobody else out.
bool LocksAtStart(CommandKind kind) {
  switch (kind) {
    case CommandKind::kImport:
    case CommandKind::kExportUser:
    case CommandKind::kExportChampions:
    case CommandKind::kExportTopTen:
    case CommandKind::kReset:
    case CommandKind::kDelete:
      return true;
    case CommandKind::kUsage:
    case CommandKind::kVersion:
    case CommandKind::kList:
    case CommandKind::kEditUser:
    case CommandKind::kEditChampions:
    case CommandKind::kEditTopTen:
      return false;
  }
  return true;
}

void RunCommand(const ChosenCommand& command, Session& session) {
  if (LocksAtStart(command.kind) && !LockGameFolder(session)) {
    Tell(session.console, kFolderBusyTail);
    throw RunRefused{};
  }
  switch (command.kind) {
    case CommandKind::kUsage:
    case CommandKind::kVersion:
      ShowUsage(session.console);
      return;
    case CommandKind::kImport:
      ImportExchangeFile(session);
      return;
    case CommandKind::kExportUser:
      FillUserTemplate(session.page);
      ExportUser(session, command.argument);
      return;
    case CommandKind::kExportChampions:
      FillChampionTemplate(session.page);
      ExportChampions(session);
      return;
    case CommandKind::kExportTopTen:
      FillTopTenTemplate(session.page);
      ExportTopTen(session);
      return;
    case CommandKind::kReset:
      ResetUser(session, command.argument);
      return;
    case CommandKind::kDelete:
      DeleteUser(session, command.argument);
      return;
    case CommandKind::kList:
      ListUsers(session);
      return;
    case CommandKind::kEditUser:
      EditUser(session, command.argument);
      return;
    case CommandKind::kEditChampions:
      EditChampions(session);
      return;
    case CommandKind::kEditTopTen:
      EditTopTen(session);
      return;
  }
}

}  // namespace

int RunKvmaint(const std::vector<std::string>& arguments, FileSystem& fs, Console& console,
               Editor& editor) {
  if (arguments.size() == 1 && arguments[0] == "--version") {
    // A Linux-style line for scripts, not one of the DOS console texts.
    console.Write(std::string("kvmaint ") + kVersion + "\n");
    console.Flush();
    return 0;
  }
  Session session{fs, console, editor, {}, {}, {}, {}, TextAttribute(7, 0)};
  console.ClearScreen(session.text_attribute);
  WriteText(console, kGameTitle);
  WriteLine(console, kBannerTitleTail);
  WriteLine(console, kBannerNotice);
  int status = 0;
  try {
    RunCommand(ChooseCommand(MakeCommandText(arguments)), session);
    session.text_attribute = TextAttribute(7, 0);
  } catch (const RunEnded&) {
    // The command has said its last word; the run ends normally.
  } catch (const RunRefused&) {
    status = 1;
  } catch (const Failure& failure) {
    console.WriteError(std::string("kvmaint: ") + failure.what());
    status = 1;
  }
  console.Flush();
  return status;
}

}  // namespace kvmaint

#include "command_table.h"

namespace kvmaint {

namespace {

// The usage screen's command lines, where they stand on it (not the order of the search).
constexpr UsageLine kListUsage[] = {
    {1, "   KVMAINT LIST              (List User's Name's To Screen)"}};
constexpr UsageLine kExportUsage[] = {
    {2, "   KVMAINT EXPORT User Name  (Exports User's Full Record) "},
    {3, "   KVMAINT EXPORT CHAMPION   (Exports Monthly Champions Record)"},
    {4, "   KVMAINT EXPORT TOP-TEN    (Exports Top-Ten Champions Records)"}};
constexpr UsageLine kImportUsage[] = {
    {5, "   KVMAINT IMPORT            (Import Record From EXPORT.TXT)"}};
constexpr UsageLine kResetUsage[] = {
    {6, "   KVMAINT RESET  User Name  (Reset Record To Previous Day)"}};
constexpr UsageLine kDeleteUsage[] = {{7, "   KVMAINT DELETE User Name  (Delete User's Record)"}};

using K = CommandKind;
using A = ArgumentForm;

// The first keyword found anywhere in the line wins, even inside a name; EDIT comes after the
// original five, so that every line that ran one of them still does.
// clang-format off
constexpr CommandRow kCommands[] = {
    // keyword  argument  the action (for a page: a player's name), the champion and top-ten
    // pages' actions, the usage lines, the folder lock, the terminal
    {"IMPORT", A::kNone, {K::kImport, ImportExchangeFile}, {}, {}, kImportUsage},
    {"EXPORT", A::kPage, {K::kExportUser, ExportUser},
     {K::kExportChampions, ExportChampions}, {K::kExportTopTen, ExportTopTen}, kExportUsage},
    {"RESET", A::kName, {K::kReset, ResetUser}, {}, {}, kResetUsage},
    {"DELETE", A::kName, {K::kDelete, DeleteUser}, {}, {}, kDeleteUsage},
    {"LIST", A::kNone, {K::kList, ListUsers}, {}, {}, kListUsage,
     FolderLockUse::kNone, TerminalUse::kWhenShownThere},
    {"EDIT", A::kPage, {K::kEditUser, EditUser},
     {K::kEditChampions, EditChampions}, {K::kEditTopTen, EditTopTen}, {},
     FolderLockUse::kOwn},
};
// clang-format on

}  // namespace

std::span<const CommandRow> CommandTable() {
  return kCommands;
}

}  // namespace kvmaint

#include "command_table.h"

namespace kvmaint {

namespace {

// clang-format off
// The usage screen's command lines, each with its place there (not the order of the search).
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
constexpr UsageLine kDeleteUsage[] = {
    {7, "   KVMAINT DELETE User Name  (Delete User's Record)"}};
constexpr UsageLine kEditUsage[] = {
    {8, "   KVMAINT EDIT   User Name  (Edit A Record In Your Editor)"}};
constexpr UsageLine kCheckUsage[] = {
    {9, "   KVMAINT CHECK             (Check The Game's Data Files)"}};
constexpr UsageLine kRestoreUsage[] = {
    {10, "   KVMAINT RESTORE           (Undo The Last Delete)"}};

using K = CommandKind;
using A = ArgumentForm;
using L = FolderLockUse;
using T = TerminalUse;

// The first keyword found anywhere in the line wins, even inside a name; the commands added to
// the original five come after them, so that every line that ran one of those still does.
constexpr CommandRow kCommands[] = {
    // keyword, argument, the action (for a page: a player's name), the champion and top-ten
    // pages' actions, the usage lines, the folder lock, the terminal
    {"IMPORT", A::kNone, {K::kImport, ImportExchangeFile}, {}, {}, kImportUsage},
    {"EXPORT", A::kPage, {K::kExportUser, ExportUser},
     {K::kExportChampions, ExportChampions}, {K::kExportTopTen, ExportTopTen}, kExportUsage},
    {"RESET", A::kName, {K::kReset, ResetUser}, {}, {}, kResetUsage},
    {"DELETE", A::kName, {K::kDelete, DeleteUser}, {}, {}, kDeleteUsage},
    {"LIST", A::kNone, {K::kList, ListUsers}, {}, {}, kListUsage, L::kNone, T::kWhenShownThere},
    {"EDIT", A::kPage, {K::kEditUser, EditUser},
     {K::kEditChampions, EditChampions}, {K::kEditTopTen, EditTopTen}, kEditUsage, L::kOwn},
    {"CHECK", A::kNone, {K::kCheck, CheckFolder}, {}, {}, kCheckUsage, L::kNone,
     T::kWhenShownThere},
    {"RESTORE", A::kNone, {K::kRestore, RestoreBackup}, {}, {}, kRestoreUsage},
};
// clang-format on

}  // namespace

std::span<const CommandRow> CommandTable() {
  return kCommands;
}

}  // namespace kvmaint

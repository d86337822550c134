#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "data/data_files.h"
#include "data/record_digests.h"
#include "data/record_file.h"
#include "platform/file_system.h"
#include "run/session.h"

namespace kvmaint {

// The steps DELETE and RESTORE share to keep the user file under a second name while another
// file takes its place.

// Blocks of whole user records, for the copies: about 256 KB, where a copy spends less on its
// writes than through the scans' smaller blocks.
inline constexpr size_t kCopyBlock = 256 * 1024 / kUserRecordLength * kUserRecordLength;

// A second name for the current user file, given in `former_file` as soon as it exists: a hard
// link, or a flushed copy where the file system has no hard links. Either is a backup in
// waiting (kBackupInWaitingExtension), never removed by a later run, only named.
void KeepFormerUserFile(FileSystem& fs, const std::string& user_file, std::string& former_file);

// Removes the entry, if a name is given, without a word when that fails too: the caller is
// already failing or refusing, and the first reason is the one to report.
void RemoveQuietly(FileSystem& fs, const std::string& name);

// After the switch, nothing the game wrote meanwhile may vanish unseen: waits while another
// process still holds the former user file, now `backup_file`, open for writing, then reads it
// once more. The lines to tell when it no longer holds what was `copied` (the file as it was
// last checked before the switch) or a writer still holds it: which records differ, that their
// latest bytes are only there, and `way_back`; none when all is well.
// `watched`: the system has shown that no process opened the former user file for writing
// from the last check to the switch; then it is read again only if one holds it now.
std::vector<std::string> LateWrites(Session& session, const std::string& backup_file,
                                    const RecordDigests& copied, bool watched,
                                    std::string_view way_back);
// Tells the lines of LateWrites, after the command's own success lines; any makes the run end
// with exit status 1.
Outcome TellLateWrites(Session& session, const std::vector<std::string>& lines);

}  // namespace kvmaint

#pragma once

#include <string_view>

#include "data/record_file.h"
#include "run/session.h"

namespace kvmaint {

// The steps EXPORT and EDIT share: each fills the page's brackets from the data file.

// Finds the player and puts the record into the page's brackets, telling the search on the
// console. False, after the message that says why, when there is no page to write.
bool FillUserPage(Session& session, std::string_view name);
// Reads the champion record and puts it into the page's brackets.
void FillChampionPage(Session& session);
// Reads rank r (1..10) into the buffer and puts it into its page line. Ranks past the end of a
// short file leave the buffer as it was, so their lines repeat the rank before.
void FillTopTenRank(Session& session, RecordFile& top_ten, int rank);

}  // namespace kvmaint

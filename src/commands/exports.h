#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_file.h"
#include "run/session.h"

namespace kvmaint {

// The steps EXPORT and EDIT share: each fills the page's brackets from the data file.

// Finds the player and puts the record into the page's brackets, telling the search on the
// console. Answers the record number, or 0, after `not_found` (which names the command), when
// there is no page to write.
int16_t FillUserPage(Session& session, std::string_view name, std::string_view not_found);
// The notes on the fields of the player just put into the page (see PageNotes).
std::vector<std::string> UserPageNotes(const Session& session, int16_t record_number);
// Reads the champion record and puts it into the page's brackets.
void FillChampionPage(Session& session);
// The notes on the champion record's fields (see PageNotes).
std::vector<std::string> ChampionPageNotes(const Session& session);
// Reads rank r (1..10) into the buffer, puts it into its page line and into `shown`, the list as
// the page shows it. Ranks past the end of a short file leave the buffer as it was, so their
// lines repeat the rank before.
void FillTopTenRank(Session& session, RecordFile& top_ten, int rank, TopTenList& shown);
// Its first half: rank r read into `entry` and copied into its place in `shown`.
void ReadShownTopTenRank(RecordFile& top_ten, int rank, TopTenEntry& entry, TopTenList& shown);
// The notes on the fields of the list as the page shows it (see PageNotes), for the ranks the
// open file holds.
std::vector<std::string> TopTenPageNotes(RecordFile& top_ten, const TopTenList& shown);

}  // namespace kvmaint

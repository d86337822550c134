#pragma once

#include <string>
#include <vector>

#include "app/session.h"
#include "data/record_file.h"

namespace kvmaint {

// Reads the champion record and puts it into the page's brackets.
void FillChampionPage(Session& session);
// The notes on the champion record's fields (see PageNotes).
std::vector<std::string> ChampionPageNotes(const Session& session);
// Reads rank r (1..10) into the buffer, puts it into its page line and into `shown`, the list as
// the page shows it. Ranks past the end of a short file leave the buffer as it was, so their
// lines repeat the rank before.
void FillTopTenRank(Session& session, RecordFile& top_ten, int rank, TopTenList& shown);
// The notes on the fields of the list as the page shows it (see PageNotes), for the ranks the
// open file holds.
std::vector<std::string> TopTenPageNotes(RecordFile& top_ten, const TopTenList& shown);

}  // namespace kvmaint

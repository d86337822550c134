#pragma once

#include "app/session.h"
#include "data/record_file.h"

namespace kvmaint {

// Reads the champion record and puts it into the page's brackets.
void FillChampionPage(Session& session);
// Reads rank r (1..10) into the buffer and puts it into its page line. Ranks past the end of a
// short file leave the buffer as it was, so their lines repeat the rank before.
void FillTopTenRank(Session& session, RecordFile& top_ten, int rank);

}  // namespace kvmaint

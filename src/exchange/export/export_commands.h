#pragma once

#include <string_view>

#include "app/session.h"

namespace kvmaint {

void FillUserTemplate(ExchangePage& page);
void FillChampionTemplate(ExchangePage& page);
void FillTopTenTemplate(ExchangePage& page);

// EXPORT with a player's name: the player's 53-line page into EXPORT.TXT.
void ExportUser(Session& session, std::string_view name);
// EXPORT CHAMPION: the champion record's 49-line page into EXPORT.TXT.
void ExportChampions(Session& session);
// EXPORT TOP-TEN: the ten ranks' 23-line page into EXPORT.TXT.
void ExportTopTen(Session& session);

}  // namespace kvmaint

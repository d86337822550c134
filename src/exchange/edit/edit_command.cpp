/*
 * Defines the three functions that the command table's EDIT row names.
 */
#include "exchange/edit/edit_command.h"

namespace kvmaint {

void EditUser(Session&, std::string_view) {}
void EditChampions(Session&) {}
void EditTopTen(Session&) {}

}  // namespace kvmaint

/*
 * Supplies an editor whose Edit returns at once, leaving the file untouched.
 */
#include "platform/editor.h"

namespace kvmaint {

namespace {
class SystemEditor : public Editor {
 public:
  void Edit(const std::string&) override {}
};
}  // namespace

std::unique_ptr<Editor> MakeSystemEditor(Console&) {
  return std::make_unique<SystemEditor>();
}

}  // namespace kvmaint

#include "not_supported.h"
#include "platform/editor.h"

namespace kvmaint {

namespace {

class SystemEditor : public Editor {
 public:
  void Edit(const std::string& path) override { throw NotSupportedYet("edit", path); }
};

}  // namespace

std::unique_ptr<Editor> MakeSystemEditor(Console& /*console*/) {
  return std::make_unique<SystemEditor>();
}

PrivateFile::PrivateFile() {
  throw NotSupportedYet("create a private file in", "the temporary folder");
}

PrivateFile::~PrivateFile() = default;

void PrivateFile::Keep() {}

}  // namespace kvmaint

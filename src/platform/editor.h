#pragma once

#include <memory>
#include <string>

#include "platform/console.h"

namespace kvmaint {

// The operator's text editor, run on a file outside the game folder.
class Editor {
 public:
  virtual ~Editor() = default;
  // Runs the editor on `path` and waits for it; throws Failure when it cannot start or does not
  // end with status 0.
  virtual void Edit(const std::string& path) = 0;
};

std::unique_ptr<Editor> MakeSystemEditor(Console& console);

}  // namespace kvmaint

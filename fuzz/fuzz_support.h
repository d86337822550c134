#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "memory_file_system.h"
#include "platform/editor.h"
#include "run/session.h"

namespace kvmaint::fuzzing {

// A broken property is a finding like a crash: libFuzzer keeps the input that broke it.
void Require(bool holds, std::string_view property);

class NoEditor : public Editor {
 public:
  void Edit(const std::string& path) override;
};

// Runs `command` on a session over `fs` whose keys are `keys`; answers the console output.
std::string RunSession(MemoryFileSystem& fs, const std::string& keys,
                       const std::function<void(Session&)>& command);

}  // namespace kvmaint::fuzzing

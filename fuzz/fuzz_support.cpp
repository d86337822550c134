/*
 * Holds what the fuzz targets share: a check that aborts the process when a property fails, an
 * editor that refuses to work, and a runner that gives one command a fresh session over a caller's
 * folder and returns what it printed.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/failure.h"
#include "support/fake_console.h"

namespace kvmaint::fuzzing {

void Require(bool holds, std::string_view property) {
  if (!holds) {
    // The length is passed along because a string_view need not end in a NUL.
    std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(property.size()),
                 property.data());
    std::abort();
  }
}

void NoEditor::Edit(const std::string&) {
  throw Failure("no editor while fuzzing");
}

std::string RunSession(MemoryFileSystem& fs, const std::string& keys,
                       const std::function<void(Session&)>& command) {
  testing::FakeConsole console(keys);
  NoEditor editor;
  Session session{fs, console, editor, {}, {}, {}, {}, 0x07};
  command(session);
  return console.out();
}

}  // namespace kvmaint::fuzzing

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
  // end with status 0. While it runs, the terminal is in its ordinary mode and SIGINT and SIGQUIT
  // are left to the editor; a SIGTERM or SIGHUP is passed on to it (to the shell that runs it, for
  // a shell command) and, once it has ended, ends the tool too.
  virtual void Edit(const std::string& path) = 0;
};

// $VISUAL, else $EDITOR, else vi. A value holding blanks, quotes or other shell characters is run
// as sh -c '<value> "$@"' <value> <file>; a plain value is the program itself, run directly.
std::unique_ptr<Editor> MakeSystemEditor(Console& console);

// A new file of the operator's own for the editor to work on, outside the game folder: mode 0600,
// in $TMPDIR, else /tmp. It is removed when the object goes, and also when SIGHUP, SIGINT,
// SIGQUIT or SIGTERM ends the run first, unless it is kept. One at a time: the signal handlers
// share its path.
class PrivateFile {
 public:
  PrivateFile();
  ~PrivateFile();
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;

  const std::string& path() const { return path_; }
  // The folder that holds it and its name there.
  const std::string& folder() const { return folder_; }
  const std::string& name() const { return name_; }
  // Leaves the file in place when the object goes.
  void Keep();

 private:
  std::string folder_;
  std::string name_;
  std::string path_;
};

}  // namespace kvmaint

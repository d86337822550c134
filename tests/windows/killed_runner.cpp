// A run of the tool that is killed just before one of its file operations, for the tests of
// what a crash leaves: nothing of it runs after that point, as when the task manager or a power
// cut ends it.
//   kvmaint_killed_runner <folder> <k> <refused> <keys> <argument>...
// <refused> names what the folder refuses: "l" its links, "x" the exchange of two names, "f" its
// own lock; <keys> answer the run's question. Killed, it ends with exit code 9; a run that ends
// before operation <k> ends with 86.

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "platform/failure.h"
#include "support/fake_console.h"
#include "support/faulty_file_system.h"
#include "windows/windows_text.h"

namespace {

constexpr UINT kKilled = 9;
constexpr int kNotKilled = 86;

class NoEditor : public kvmaint::Editor {
 public:
  void Edit(const std::string&) override { throw kvmaint::Failure("no editor in this run"); }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fputs("usage: kvmaint_killed_runner <folder> <k> <refused> <keys> <argument>...\n",
               stderr);
    return 2;
  }
  const std::string folder = kvmaint::Utf8Text(argv[1]);
  const int k = std::stoi(kvmaint::Utf8Text(argv[2]));
  const std::string refused = kvmaint::Utf8Text(argv[3]);
  const std::string keys = kvmaint::Utf8Text(argv[4]);
  std::vector<std::string> arguments;
  for (int i = 5; i < argc; ++i) {
    arguments.push_back(kvmaint::Utf8Text(argv[i]));
  }
  kvmaint::testing::FaultyFileSystem::Options options;
  options.refuse_links = refused.find('l') != std::string::npos;
  options.refuse_exchange = refused.find('x') != std::string::npos;
  options.refuse_locks = refused.find('f') != std::string::npos;
  options.on_operation = [k](int n) {
    if (n == k) {
      ::TerminateProcess(::GetCurrentProcess(), kKilled);
    }
  };
  try {
    kvmaint::testing::FaultyFileSystem fs(kvmaint::MakeRealFileSystem(folder), options);
    kvmaint::testing::FakeConsole console(keys);
    NoEditor editor;
    kvmaint::RunKvmaint(arguments, fs, console, editor);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
  return kNotKilled;
}

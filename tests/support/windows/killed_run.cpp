/*
 * Runs a helper program in the folder, handing it the run's settings and arguments on its command
 * line, and tells from its exit code whether it was killed.
 */
#include "support/killed_run.h"

#include <windows.h>

#include "windows/child_process.h"

namespace kvmaint::testing {

namespace {

// The exit code the helper program is killed with (tests/windows/killed_runner.cpp).
constexpr DWORD kKilled = 9;

}  // namespace

KilledRun RunKilledAt(const TempFolder& folder, const std::vector<std::string>& arguments, int k,
                      FaultyFileSystem::Options options, const std::string& keys) {
  // One letter for each refusal, in this order: links and locks refused give "lf", none an empty
  // word.
  std::wstring refused;
  if (options.refuse_links) {
    refused += L"l";
  }
  if (options.refuse_exchange) {
    refused += L"x";
  }
  if (options.refuse_locks) {
    refused += L"f";
  }
  std::wstring command = Quoted(Wide(KVMAINT_KILLED_RUNNER)) + L" " + Quoted(Wide(folder.path())) +
                         L" " + std::to_wstring(k) + L" " + Quoted(refused) + L" " +
                         Quoted(Wide(keys));
  for (const std::string& argument : arguments) {
    command += L" " + Quoted(Wide(argument));
  }
  const ChildEnd end = RunChild(command, Wide(folder.path()));
  // Any other exit code counts as not killed; the text keeps the code for either outcome.
  return {end.status == kKilled, "exit code " + std::to_string(end.status) + ": " + end.err};
}

}  // namespace kvmaint::testing

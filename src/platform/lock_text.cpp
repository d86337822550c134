#include <exception>

#include "platform/lock_holder.h"

namespace kvmaint {

namespace {

constexpr std::string_view kLockFileHead = "kvmaint folder lock";

}  // namespace

std::string LockFileText(const ProcessIdentity& owner, std::string_view line_end) {
  std::string text(kLockFileHead);
  text += line_end;
  text += "host ";
  text += owner.host;
  text += line_end;
  text += "pid ";
  text += std::to_string(owner.pid);
  text += line_end;
  text += "started ";
  text += std::to_string(owner.started);
  text += line_end;
  return text;
}

std::optional<ProcessIdentity> ReadLockFileText(std::string_view text) {
  ProcessIdentity owner;
  bool head = false, host = false, pid = false, started = false;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      break;  // not written yet: "started 17" may be the start of a longer number
    }
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (!head) {
      if (line != kLockFileHead) {
        return std::nullopt;
      }
      head = true;
      continue;
    }
    const size_t blank = line.find(' ');
    const std::string_view key = line.substr(0, blank);
    const std::string value(blank == std::string_view::npos ? "" : line.substr(blank + 1));
    try {
      if (key == "host") {
        owner.host = value;
        host = true;
      } else if (key == "pid") {
        owner.pid = std::stoll(value);
        pid = owner.pid > 0;
      } else if (key == "started") {
        owner.started = std::stoll(value);
        started = true;
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (!host || !pid || !started) {
    return std::nullopt;
  }
  return owner;
}

}  // namespace kvmaint

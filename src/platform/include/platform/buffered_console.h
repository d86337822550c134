#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"

namespace kvmaint {

// What the system consoles of both systems share: standard output kept in a buffer until a
// flush, a key's wait or a full buffer; the first failure of a write kept, thrown unless held,
// and nothing written after it; and the console that lives finished by exit() too, so that
// the terminal is given back however the run ends.
class BufferedConsole : public Console {
 public:
  void Write(std::string_view bytes) override;
  void Flush() override;
  void HoldOutputFailures() override;
  void ReleaseOutputFailures() override;

 protected:
  BufferedConsole();

  // The console's end: from its destructor and from the exit hook, so it must be idempotent.
  virtual void Finish() = 0;
  // Writes the bytes to standard output as the system takes them: 0, or the errno of the
  // failure.
  virtual int PutToSystem(std::string_view bytes) = 0;
  // The terminal as the run found it, its mode and colours; the run takes it no more.
  virtual void EndTerminalUse() = 0;

  // Writes to standard output; a failure is kept, the terminal given back, and thrown unless
  // held. Nothing is written after one, or after standard output's close.
  void Put(std::string_view bytes);
  // Writes what the buffer holds, where nothing has failed and standard output is open.
  void PutBuffered();
  void Fail(int error);
  // Throws the failure kept, unless held; true when there is one (held), and nothing to write.
  bool ThrowIfFailed() const;

  // The end of the constructor: this is the console the exit hook finishes.
  void BecomeLive();
  // From Finish: the exit hook has nothing left to finish.
  void EndLive();

  int failure() const { return failure_; }
  bool closed() const { return closed_; }
  void MarkClosed() { closed_ = true; }

 private:
  static void FinishLiveConsole();

  std::string buffer_;
  int failure_ = 0;      // the errno of standard output's failure
  int held_ = 0;         // HoldOutputFailures not yet released
  bool closed_ = false;  // standard output, by Close
};

}  // namespace kvmaint

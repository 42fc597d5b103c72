// Ending the program from anywhere: EndProgram unwinds to main() (or to the
// test fixture), which closes the socket and returns the status. Nothing
// below main() calls exit().
#pragma once

#include <exception>

namespace platform {

class ProgramEnded : public std::exception {
 public:
  explicit ProgramEnded(int status) : status_(status) {}
  int Status() const { return status_; }
  const char* what() const noexcept override { return "program ended"; }

 private:
  int status_;
};

[[noreturn]] inline void EndProgram(int status = 0) {
  throw ProgramEnded(status);
}

// One step of a routine that goes on with its next step after a failing one
// (the settlement, the boss key): a failure ends only this step; the end of
// the program still goes through.
template <typename Fn>
void ResumeStep(Fn&& fn) {
  try {
    fn();
  } catch (const ProgramEnded&) {
    throw;
  } catch (const std::exception&) {
  }
}

}  // namespace platform

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "msg/rtf_text.h"

namespace vestrim::msg {

// The stack of RTF group states, stored as runs of equal neighbouring
// levels. Opening a group costs nothing until its state comes to differ from
// its parent's, so memory grows with the state changes a body makes, not with
// how deep it nests: a body of nothing but "{" holds one run. No depth limit
// is needed. A deque, so growing never copies the runs already stored.
class RtfGroupStack {
 public:
  RtfGroupStack() : runs_(1) {}

  const RtfGroupState& current() const { return runs_.back().state; }

  // "{": a copy of the current state becomes the current group.
  void open() {
    Run& top = runs_.back();
    if (top.repeats == UINT32_MAX) {
      runs_.push_back(Run{top.state, 0});
    } else {
      ++top.repeats;
    }
  }

  // "}": the current group ends; ending the last one leaves the base state.
  void close() {
    Run& top = runs_.back();
    if (top.repeats > 0) {
      --top.repeats;
    } else if (runs_.size() > 1) {
      runs_.pop_back();
    } else {
      top = Run{};
    }
  }

  void set_current(const RtfGroupState& state) {
    Run& top = runs_.back();
    if (top.state == state) return;
    if (top.repeats == 0) {
      top.state = state;
    } else {
      --top.repeats;
      runs_.push_back(Run{state, 0});
    }
  }

  // How many distinct runs are stored (for tests of the memory bound).
  std::size_t stored_runs() const { return runs_.size(); }

 private:
  struct Run {
    RtfGroupState state;
    std::uint32_t repeats = 0;  // further levels above the first with this state
  };
  std::deque<Run> runs_;
};

}  // namespace vestrim::msg

#pragma once
// The order in which a window with a web view closes. A view destroyed at once ends the page before
// it has stored what it keeps for leaving (on pagehide, or visibilitychange to hidden), so the page
// is first hidden and unloaded (`leave`), and the window goes (`destroy`) once the blank page has
// loaded or the wait for it ran out, whichever is first. A window whose view is not made yet goes at once.
#include <functional>
#include <utility>

namespace tavrin::shell::windows_desktop {

class PageLeaving {
public:
    PageLeaving(std::function<void()> leave, std::function<void()> destroy)
        : leave_(std::move(leave)), destroy_(std::move(destroy)) {}

    // A close asked for; one while the page is leaving changes nothing.
    void close(bool has_view) {
        if (state_ != State::open) return;
        if (!has_view) return finish();
        state_ = State::leaving;
        leave_();
    }

    // The blank page loaded, or the wait for it ran out.
    void left() {
        if (state_ == State::leaving) finish();
    }

    bool leaving() const { return state_ == State::leaving; }

private:
    enum class State { open, leaving, gone };

    void finish() {
        state_ = State::gone;
        destroy_();
    }

    std::function<void()> leave_;
    std::function<void()> destroy_;
    State state_ = State::open;
};

}  // namespace tavrin::shell::windows_desktop

// The editors' undo and redo: a bounded history of snapshots of the edited object, each the
// object written in its own file format into memory, so going back never touches a file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>

/// Ctrl+Z and Ctrl+Y, as the console delivers them.
inline constexpr unsigned char UNDO_KEY = 26;
inline constexpr unsigned char REDO_KEY = 25;
inline bool is_history_key(unsigned char c) {
    return c == UNDO_KEY || c == REDO_KEY;
}

/// One state of the edited object, and a note the editor keeps with it (what was selected):
/// the note comes back with the state but a different note alone is no change.
struct UndoStep {
    std::string state;
    std::string note;
};

/// Snapshots before each change (undo) and after each undone one (redo). An editor records
/// the state before a change once the change is made; undo hands back the newest recorded
/// state and keeps the present one for redo. A new change clears what could be redone.
class UndoHistory {
  public:
    /// Steps kept; the oldest are dropped beyond it.
    static constexpr std::size_t DEFAULT_STEPS = 200;

    explicit UndoHistory(std::size_t max_steps = DEFAULT_STEPS) : max_steps_(max_steps) {}

    /// A change led from `before` to the state `now`; nothing is recorded when the two states
    /// are the same. True when a step was recorded.
    bool record(UndoStep before, const std::string& now);
    /// The step to go back to from `now`, which becomes the newest redo step; empty when
    /// there is nothing to undo.
    std::optional<UndoStep> undo(UndoStep now);
    /// The step to go forward to from `now`, which becomes the newest undo step; empty when
    /// there is nothing to redo.
    std::optional<UndoStep> redo(UndoStep now);
    /// Forgets every step.
    void clear();

    std::size_t undo_steps() const { return undo_.size(); }
    std::size_t redo_steps() const { return redo_.size(); }

  private:
    void push_undo(UndoStep step);

    std::size_t max_steps_;
    std::deque<UndoStep> undo_;  ///< oldest first
    std::deque<UndoStep> redo_;  ///< oldest first
};

/// What `write` puts into a stream, as text; `ok` false when it reported a failure (non-zero).
std::string write_to_text(const std::function<int(std::FILE*)>& write, bool* ok = nullptr);
/// Runs `read` on a stream over `text`; what it returns (3 when no stream could be opened).
int read_from_text(const std::string& text, const std::function<int(std::FILE*)>& read);

/// Reverses a list linked through `next`. A reader puts each object it reads at the head of
/// its list, so a list written from its head reads back reversed; reversing restores it.
template <class T, class Base = T>
void reverse_list(T*& head) {
    T* done = nullptr;
    while (head != nullptr) {
        T* rest = static_cast<T*>(head->next);
        head->next = static_cast<Base*>(done);
        done = head;
        head = rest;
    }
    head = done;
}

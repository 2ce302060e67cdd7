// The editors' undo history and the in-memory streams their snapshots are written to.
#include "main/undo_history.h"

#include <cstdlib>
#include <utility>

bool UndoHistory::record(UndoStep before, const std::string& now) {
    if (before.state == now) return false;
    // The limit is applied inside `push_undo`, so recording at the limit drops the oldest step.
    push_undo(std::move(before));
    redo_.clear();
    return true;
}

std::optional<UndoStep> UndoHistory::undo(UndoStep now) {
    if (undo_.empty()) return std::nullopt;
    UndoStep back = std::move(undo_.back());
    undo_.pop_back();
    // No trimming is needed: `redo_` grows only by a step `undo_` has just given up, so the two
    // together stay within the limit.
    redo_.push_back(std::move(now));
    return back;
}

std::optional<UndoStep> UndoHistory::redo(UndoStep now) {
    if (redo_.empty()) return std::nullopt;
    UndoStep forward = std::move(redo_.back());
    redo_.pop_back();
    // Calling `record` here would clear the steps still waiting to be redone.
    push_undo(std::move(now));
    return forward;
}

void UndoHistory::clear() {
    undo_.clear();
    redo_.clear();
}

void UndoHistory::push_undo(UndoStep step) {
    // With a limit of 200, the 201st step pushes out the oldest; with a limit of 0 the new step
    // itself is dropped.
    undo_.push_back(std::move(step));
    while (undo_.size() > max_steps_) undo_.pop_front();
}

std::string write_to_text(const std::function<int(std::FILE*)>& write, bool* ok) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* fp = open_memstream(&buffer, &size);
    if (fp == nullptr) {
        if (ok) *ok = false;
        return {};
    }
    const int r = write(fp);
    // `buffer` and `size` are only sure to be current after a flush or close, so the text is
    // copied after this.
    const bool closed = std::fclose(fp) == 0;
    std::string text(buffer != nullptr ? buffer : "", size);
    // The stream leaves its malloc'ed buffer to the caller.
    std::free(buffer);
    if (ok) *ok = r == 0 && closed;
    return text;
}

int read_from_text(const std::string& text, const std::function<int(std::FILE*)>& read) {
    // fmemopen refuses an empty buffer; an empty text reads as an empty stream all the same.
    static char empty[1] = {'\n'};
    std::FILE* fp = text.empty() ? fmemopen(empty, 1, "r")
                                 : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (fp == nullptr) return 3;
    const int r = read(fp);
    std::fclose(fp);
    return r;
}

// Keyword files: the word reader, the keyword test, the bad-command report and the writer
// shared by every reader and writer of drawings, board objects, beasts, design glyphs and
// scenarios.
#pragma once

#include <cstdio>

#include "platform/paths.h"

namespace kw {

/// Reads the next whitespace-separated word of `fp` into `buf` (`size` bytes, at least 1).
/// A word longer than size - 1 characters is cut and the rest of it consumed: one word in
/// the file stays one word read, so the tail of an overlong word can never be taken for a
/// keyword by a reader that skips words it does not know. The white space that ended the
/// word is left unread. False at end of file (`buf` then empty).
bool read_word(std::FILE* fp, char* buf, int size);

/// As read_word; `cut` tells whether the word was longer than the buffer.
bool read_word(std::FILE* fp, char* buf, int size, bool& cut);

/// True when `word` is exactly `keyword`.
bool is_word(const char* word, const char* keyword);

/// True when `word` begins with "end": an end tag other than the one a reader expects.
bool is_end_tag(const char* word);

/// Reports a word a reader does not know on the error stream: "`who`: Bad command [word]",
/// with "(odd end tag)" after `who` when the word begins with "end". `who` names the reader
/// without the colon, as "BoardO::read_file".
void report_bad_command(const char* who, const char* word);

/// Reads a file name that a section refers to. A name holding white space is written in
/// double quotes (see name_needs_quotes); any other name is a plain word. A word that opens a
/// quote but does not close it before the end of its line is taken as a plain word, as files
/// written before names were quoted hold it. False at end of file, or after a message naming
/// `who` when the name does not fit in `size` bytes.
bool read_name(std::FILE* fp, char* buf, int size, const char* who);

/// True when a name must be written in quotes to read back as one name: it holds white space
/// or begins with a double quote.
bool name_needs_quotes(const char* name);

/// True when a name can be written so that read_name gives it back: a name that needs quotes
/// must not hold a double quote or a line break of its own.
bool name_writable(const char* name);

/// One line of a word and numbers, put together with to_chars: the characters printf's "%ld"
/// and "%.Ng" write, several times faster (most of a running beast's text is such lines).
class Line {
  public:
    /// Starts the line with `word` (shorter than the line's room).
    void start(const char* word);
    /// " v" as "%ld" writes it.
    void whole(long v);
    /// " v" with `digits` significant digits, as "%.{digits}g" writes it.
    void number(double v, int digits);
    /// Ends the line with a line break and gives its text.
    const char* end();

  private:
    char* limit() { return buf_ + sizeof buf_ - 2; }
    char buf_[256];
    char* end_ = buf_;
};

/// Writes keyword lines to a stream and remembers the first failure. After a failure every
/// later write is skipped, so a section stops at its first failed line and the caller checks
/// once at the end.
class Writer {
  public:
    explicit Writer(std::FILE* fp) : fp_(fp) {}

    /// fprintf to the stream unless an earlier write failed. False once any write failed.
    bool put(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    /// Writes the text of `line` (ended with Line::end) unless an earlier write failed.
    bool put_line(const char* text);

    /// Writes "`keyword` name\n" with the name quoted when it must be. A name that cannot be
    /// written so that it reads back is refused with a message naming `who` (and the reason
    /// handed to paths::set_save_error for the save dialog's warning), and counts as a failed
    /// write.
    bool name_line(const char* keyword, const char* name, const char* who);

    /// Runs `write` (a section writer returning 0 on success) unless a write failed already,
    /// and keeps its failure.
    template <class F>
    bool part(F&& write) {
        if (ok_ && write(fp_) != 0) ok_ = false;
        return ok_;
    }

    /// False once any write failed.
    bool ok() const { return ok_; }
    /// The file result of the writes so far.
    int result() const { return ok_ ? FILE_OK : FILE_BAD; }

  private:
    std::FILE* fp_;
    bool ok_ = true;
};

/// Saves a whole keyword file through paths::save_file: the kind's magic word line `header`,
/// then the section that `write(fp)` writes (0 on success). FILE_OK when saved.
template <class F>
int save_file(const char* fname, const char* header, F&& write) {
    return paths::save_file(fname, [&](std::FILE* fp) {
        Writer out(fp);
        out.put("%s", header);
        out.part(write);
        return out.result();
    });
}

}  // namespace kw

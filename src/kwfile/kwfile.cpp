#include "kwfile/kwfile.h"

#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <string>

namespace kw {

namespace {

/// Skips white space; the first other character, or EOF.
int skip_space(std::FILE* fp) {
    int c;
    do {
        c = std::fgetc(fp);
    } while (c != EOF && std::isspace(c));
    return c;
}

/// Appends characters from `c` up to the next white space into buf at n; the character that
/// ended the word, or EOF.
int read_rest(std::FILE* fp, int c, char* buf, int size, int& n, bool& cut) {
    while (c != EOF && !std::isspace(c)) {
        if (n < size - 1) {
            buf[n++] = static_cast<char>(c);
        } else {
            cut = true;
        }
        c = std::fgetc(fp);
    }
    return c;
}

/// Reads a name after its opening quote. The quote closes at the next double quote that white
/// space or the end of the file follows. A word whose quote does not close before the end of
/// its line is the plain word an older writer wrote: it is read up to its first white space,
/// and the rest of that line (which such a reader took for further words) is dropped.
std::string read_quoted(std::FILE* fp) {
    std::string inside;
    int c = std::fgetc(fp);
    while (c != EOF && c != '\n' && c != '"') {
        inside += static_cast<char>(c);
        c = std::fgetc(fp);
    }
    if (c == '"') {
        c = std::fgetc(fp);
        if (c == EOF || std::isspace(c)) {
            if (c != EOF) std::ungetc(c, fp);
            return inside;
        }
        // A plain word that holds quotes of its own.
        std::string word = '"' + inside + '"';
        while (c != EOF && !std::isspace(c)) {
            word += static_cast<char>(c);
            c = std::fgetc(fp);
        }
        if (c != EOF) std::ungetc(c, fp);
        return word;
    }
    if (c != EOF) std::ungetc(c, fp);
    std::string word = '"' + inside;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::isspace(static_cast<unsigned char>(word[i]))) return word.substr(0, i);
    }
    return word;
}

}  // namespace

bool read_word(std::FILE* fp, char* buf, int size, bool& cut) {
    cut = false;
    int c = skip_space(fp);
    int n = 0;
    if (c == EOF) {
        buf[0] = '\0';
        return false;
    }
    c = read_rest(fp, c, buf, size, n, cut);
    if (c != EOF) std::ungetc(c, fp);
    buf[n] = '\0';
    return true;
}

bool read_word(std::FILE* fp, char* buf, int size) {
    bool cut;
    return read_word(fp, buf, size, cut);
}

bool is_word(const char* word, const char* keyword) {
    return std::strcmp(word, keyword) == 0;
}

bool is_end_tag(const char* word) {
    return std::strncmp(word, "end", 3) == 0;
}

void report_bad_command(const char* who, const char* word) {
    // The message has always been "%s: Bad command [%s]\n" with the reader's name and a colon
    // (and the end-tag note) as its first part.
    if (is_end_tag(word)) {
        std::fprintf(stderr, "%s: (odd end tag): Bad command [%s]\n", who, word);
    } else {
        std::fprintf(stderr, "%s:: Bad command [%s]\n", who, word);
    }
}

bool read_name(std::FILE* fp, char* buf, int size, const char* who) {
    const int c = skip_space(fp);
    if (c == EOF) {
        buf[0] = '\0';
        return false;
    }
    std::string name;
    if (c == '"') {
        name = read_quoted(fp);
    } else {
        std::ungetc(c, fp);
        bool cut = false;
        read_word(fp, buf, size, cut);
        if (!cut) return true;
        name = buf;
        name += "...";
    }
    if (name.size() < static_cast<std::size_t>(size)) {
        std::memcpy(buf, name.c_str(), name.size() + 1);
        return true;
    }
    buf[0] = '\0';
    std::fprintf(stderr, "\a%s: the file name [%s] is longer than %d characters\n", who,
                 name.c_str(), size - 1);
    return false;
}

bool name_needs_quotes(const char* name) {
    if (name[0] == '"') return true;
    for (const char* p = name; *p != '\0'; ++p) {
        if (std::isspace(static_cast<unsigned char>(*p))) return true;
    }
    return false;
}

bool name_writable(const char* name) {
    if (!name_needs_quotes(name)) return true;
    return std::strpbrk(name, "\"\n\r") == nullptr;
}

void Line::start(const char* word) {
    const std::size_t n = std::strlen(word);
    std::memcpy(buf_, word, n);
    end_ = buf_ + n;
}

void Line::whole(long v) {
    *end_++ = ' ';
    end_ = std::to_chars(end_, limit(), v).ptr;
}

void Line::number(double v, int digits) {
    *end_++ = ' ';
    end_ = std::to_chars(end_, limit(), v, std::chars_format::general, digits).ptr;
}

const char* Line::end() {
    *end_++ = '\n';
    *end_ = '\0';
    return buf_;
}

bool Writer::put_line(const char* text) {
    if (ok_ && std::fputs(text, fp_) < 0) ok_ = false;
    return ok_;
}

bool Writer::put(const char* fmt, ...) {
    if (!ok_) return false;
    std::va_list args;
    va_start(args, fmt);
    const int r = std::vfprintf(fp_, fmt, args);
    va_end(args);
    if (r < 0) ok_ = false;
    return ok_;
}

bool Writer::name_line(const char* keyword, const char* name, const char* who) {
    if (!ok_) return false;
    if (!name_writable(name)) {
        std::fprintf(stderr,
                     "\a%s: the file name [%s] holds a double quote or a line break together "
                     "with spaces, and would not read back\n",
                     who, name);
        paths::set_save_error("A name holds both a quote and a space");
        ok_ = false;
        return false;
    }
    if (name_needs_quotes(name)) return put("%s \"%s\"\n", keyword, name);
    return put("%s %s\n", keyword, name);
}

}  // namespace kw

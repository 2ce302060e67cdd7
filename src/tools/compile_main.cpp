// vorlan-compile: compiles the design of each beast file named on the command line into its
// brain with the program's own compiler and writes the file back, so that the brain stored
// in the file is exactly what the design makes. Used to build the sample beasts.
#include <cstdio>
#include <cstring>

#include "beast/beast.h"

namespace {

/// Reverses a design list in place.
template <typename Glyph>
Glyph* reversed(Glyph* head) {
    Glyph* out = nullptr;
    while (head) {
        Glyph* next = static_cast<Glyph*>(head->next);
        head->next = out;
        out = head;
        head = next;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc < 2 ? stderr : stdout,
                     "usage: vorlan-compile FILE.BST...\n"
                     "Compiles each beast's design and writes the beast file back with its "
                     "brain.\n");
        return argc < 2 ? 2 : 0;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        Beast b;
        if (b.read_file(argv[i], 0) != 0) {
            std::fprintf(stderr, "%s: cannot read the beast file\n", argv[i]);
            status = 1;
            continue;
        }
        if (b.compile_design() != 0) {
            std::fprintf(stderr, "%s: the design does not compile\n", argv[i]);
            status = 1;
            continue;
        }
        // The reader builds each design list by putting every glyph first, so a list comes back
        // reversed. Writing the lists reversed makes the file read back in the order the brain
        // was compiled from, so compiling the design as read gives the stored brain again.
        b.n_design = reversed(b.n_design);
        b.c_design = reversed(b.c_design);
        if (b.write_file(argv[i], 1) != 0) {
            std::fprintf(stderr, "%s: cannot write the beast file\n", argv[i]);
            status = 1;
            continue;
        }
        std::printf("%s: %d neurons\n", argv[i], static_cast<int>(b.ncount));
    }
    return status;
}

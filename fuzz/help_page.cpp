// The help viewer's page parser on arbitrary page text: tags "<L target text>" and
// "<G name>", tabs, long lines, too many links, bad tags. The page is written as a help topic
// in a scratch main directory and shown through help_core, as a link or the program would.
// No page may crash, hang or touch memory out of bounds. The headless backend gets no input,
// so the viewer (or the warning about a bad page) ends the call by ScriptEnded once it waits.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "window/global.h"

namespace {

std::string page_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::set_backend(std::make_unique<host::HeadlessBackend>());
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    char dir[] = "/tmp/vorlan-fuzz-help-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    std::snprintf(maindir, sizeof maindir, "%s", dir);
    const std::string help_dir = std::string(dir) + "/help";
    if (mkdir(help_dir.c_str(), 0700) != 0) std::abort();
    // A picture a page may name, so "<G rock>" draws something.
    const std::string rock = help_dir + "/rock";
    std::FILE* fp = std::fopen(rock.c_str(), "w");
    if (!fp) std::abort();
    std::fputs("glyphfile\nnp 3 xyc 0 0 15 xyc 1 0 -2 xyc 1 1 -2\nendglyph\n", fp);
    std::fclose(fp);
    page_path = help_dir + "/page";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* fp = std::fopen(page_path.c_str(), "w");
    if (!fp) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, fp) != size) std::abort();
    if (std::fclose(fp) != 0) std::abort();
    char next[64];
    try {
        help_core("page", next, 1);
    } catch (const host::ScriptEnded&) {
        // The page was drawn and the viewer (or its warning) waited for the user.
    }
    return 0;
}

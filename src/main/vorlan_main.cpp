// Program entry: everything but the choice of the window system lives in the main library,
// so the tests can run it without one.
#include "main/app.h"
#include "platform/sdl/sdl_backend.h"

int main(int argc, char** argv) {
    return vorlan_main(argc, argv, make_sdl_backend);
}

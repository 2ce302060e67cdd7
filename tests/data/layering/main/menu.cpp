// SDL outside the platform backend.
#include <SDL2/SDL.h>

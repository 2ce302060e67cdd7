// SDL2 backend: written by the platform work.

# The layering of the sources: which parts each part's files include. This list is the one
# place the edges are written: the layering test (scripts/check_layering.cmake) reads the
# #include lines of src/ and fails on any other edge and on a listed edge no file uses, and
# src/CMakeLists.txt links each part's library to the libraries of the parts it lists.
#
# A part is a folder of src/, except three pieces that stand apart: boardo/vector.h (rays,
# distances and the random source, used by the canvas), platform/paths.h (the path mapping the
# installer shares) and platform/sdl/ (the one place that may include SDL).
# Dependencies run platform <- window <- model (neuron, kwfile, boardo, nglyph, beast, scena)
# <- main, tools (the tools stand beside main, not on it).
set(VORLAN_LAYER_paths "")
set(VORLAN_LAYER_vector "")
set(VORLAN_LAYER_platform paths)
set(VORLAN_LAYER_sdl platform)
set(VORLAN_LAYER_window platform paths vector)
set(VORLAN_LAYER_neuron "")
set(VORLAN_LAYER_kwfile paths)
set(VORLAN_LAYER_boardo window kwfile vector platform paths)
set(VORLAN_LAYER_nglyph window kwfile vector platform paths)
# Beasts sense and act in their scene through the World of the board-object level, which the
# scenario implements.
set(VORLAN_LAYER_beast boardo nglyph neuron kwfile window vector platform paths)
set(VORLAN_LAYER_scena beast boardo kwfile window vector platform paths)
# main's entry file (vorlan_main.cpp) starts the SDL backend; the program links it, the library
# of main does not.
set(VORLAN_LAYER_main sdl scena beast boardo nglyph window vector platform)
set(VORLAN_LAYER_tools scena beast kwfile window vector platform paths)
set(VORLAN_LAYER_install paths)
# Only these parts may include SDL headers.
set(VORLAN_SDL_PARTS sdl)

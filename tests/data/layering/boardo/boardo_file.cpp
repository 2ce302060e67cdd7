// A board object climbing out of its folder into the scene: "../" must not hide the edge.
#include "../scena/scena.h"
// The same folder climb to a part boardo may use is allowed.
#include "../window/window.h"

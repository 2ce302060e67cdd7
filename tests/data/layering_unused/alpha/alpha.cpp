// Uses beta only.
#include "beta/beta.h"

// The toolkit reaching into the model.
#include "boardo/boardo.h"
#include "platform/graphics.h"

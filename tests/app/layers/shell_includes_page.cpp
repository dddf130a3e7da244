// A shell file that reaches up into a page: the layer check of the build must refuse it.
#include "app/shell/line_model.h"

#include "app/pages/grouped_lines.h"
#include "app/services/vpn.h"

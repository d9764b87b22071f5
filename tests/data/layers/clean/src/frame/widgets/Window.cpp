#include "../../page/widgets/View.h"
#include "frame/widgets/Window.h"

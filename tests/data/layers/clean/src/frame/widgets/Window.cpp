#include "frame/widgets/Window.h"
#include "../../page/widgets/View.h"

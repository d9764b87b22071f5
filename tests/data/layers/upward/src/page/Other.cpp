#include "../frame/Commands.h"

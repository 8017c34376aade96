#include "wiki/wikirouter.h"

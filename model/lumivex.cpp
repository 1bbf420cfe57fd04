#include "lumivex.h"

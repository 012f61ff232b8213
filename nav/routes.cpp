#include "nav/routes.h"

uint8_t g_route_edit_mode;

/*
 * Transponder globals start at zero, mode OFF; xpdr_send has an empty body.
 */
#include "unitdata/transponder.h"

uint8_t g_xpdr_mode;
uint8_t g_xpdr_reply;
uint8_t g_xpdr_ident;
uint8_t g_xpdr_send_count;

void xpdr_send() {}

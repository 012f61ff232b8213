/*
 * Both alarm words live here; as globals they start with no alarm set.
 */
#include "unitdata/alarm_words.h"

uint32_t g_alarm_flags;
uint32_t g_alarm_ack;

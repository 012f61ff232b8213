// The main display: the unit's home screen with its nine pages.
#pragma once

void scr_main_display();

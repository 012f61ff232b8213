// The flight display pages: the primary flight display over the full width (page 0) or narrowed
// to the left 340 columns (pages 1 and 2), and the information page (page 8).
#pragma once

void scr_pfd_full();
void scr_pfd_split();
void scr_info_display();
// The checklist of page 8, the selected line in red.
void scr_info_checklist_text();

// The set-up dialogs keep the pixel boxes made for the original's 8-point font. Where Qt's font
// and style need more room for a caption, every box and the dialog with them grow right and down
// by the same factors, so the arrangement stays as it was drawn.
#pragma once

class QWidget;

// Form's controls are placed for a client area of Width x Height; fits them and fixes the size.
void ComFitDialog(QWidget &Form, int Width, int Height);

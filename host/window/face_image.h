// The picture of the unit's face, a JPEG compiled into the program and decoded with libjpeg.
#pragma once
#include <QImage>

// The decoded picture, or a null image when the data is not a JPEG libjpeg can read.
QImage face_image_load();

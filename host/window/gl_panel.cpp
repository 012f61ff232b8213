/*
 * Makes the panel an OpenGL surface and repaints it whenever it is exposed.
 */
#include "host/window/gl_panel.h"

TGLPanel::TGLPanel()
{
    setSurfaceType(QSurface::OpenGLSurface);
}

void TGLPanel::exposeEvent(QExposeEvent *)
{
    if (isExposed() && OnPaint)
        OnPaint();
}

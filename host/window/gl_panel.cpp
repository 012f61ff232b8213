#include "host/window/gl_panel.h"

TGLPanel::TGLPanel(QWidget *parent) : QOpenGLWidget(parent) {}

void TGLPanel::initializeGL()
{
    if (OnCreateContext)
        OnCreateContext();
}

void TGLPanel::resizeGL(int w, int h)
{
    if (OnResize)
        OnResize(w, h);
}

void TGLPanel::paintGL()
{
    if (OnPaint)
        OnPaint();
}

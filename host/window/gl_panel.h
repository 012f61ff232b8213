// Panel1: the unit's display, an OpenGL surface whose three stages the main window handles.
#pragma once
#include <functional>

#include <QOpenGLWidget>

class TGLPanel : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TGLPanel(QWidget *parent);

    std::function<void()> OnCreateContext;
    std::function<void(int, int)> OnResize;
    std::function<void()> OnPaint;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
};

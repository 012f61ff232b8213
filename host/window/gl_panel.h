// Panel1's surface: a native OpenGL window of its own inside the form. The main loop draws and
// swaps it directly, so a new frame never makes the toolkit compose the whole form again.
#pragma once
#include <functional>

#include <QWindow>

class TGLPanel : public QWindow {
    Q_OBJECT
public:
    TGLPanel();

    // The window system uncovered the panel: the last frame goes up again.
    std::function<void()> OnPaint;

protected:
    void exposeEvent(QExposeEvent *e) override;
};

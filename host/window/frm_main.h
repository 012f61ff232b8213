// TfrmMain: the simulator's main window. It stands in for the unit's hardware: the OpenGL panel
// plays the display, click areas over the pictured keys and the rotary buttons make key events,
// and the tabbed panel holds the simulated sensor controls.
#pragma once
#include <cstdint>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QMainWindow>

class QCloseEvent;
class QLabel;
class QOpenGLContext;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QCheckBox;
class QTabWidget;
class QTimer;
class TGLPanel;
struct ControlDef;

// A picture area that reacts to clicks; paints nothing of its own.
class TClickArea : public QWidget {
    Q_OBJECT
public:
    explicit TClickArea(QWidget *parent) : QWidget(parent) {}
signals:
    void clicked();
protected:
    void mousePressEvent(class QMouseEvent *e) override;
    void mouseReleaseEvent(class QMouseEvent *e) override;
private:
    bool FPressed = false;
};

// Shape1: the alarm lamp, a filled circle.
class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget *parent) : QWidget(parent) {}
    void SetBrushColor(QColor colour);
    QColor BrushColor() const { return FBrush; }
protected:
    void paintEvent(class QPaintEvent *e) override;
private:
    QColor FBrush = QColor(128, 0, 0);
};

// Where the fixed-size form goes on a screen's free area: centred, but never with its top-left
// corner (menu, alarm lamp, power buttons) off that area.
QPoint form_position(const QRect &available, const QSize &frame);

class TfrmMain : public QMainWindow, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // developer_tools shows the buttons the form keeps hidden: the serial connect and disconnect
    // buttons, the nav-database tools and "Icons". A rendering context that cannot be made is
    // written to standard error, and told in a box too when context_box is set and the platform
    // shows windows.
    explicit TfrmMain(QWidget *parent = nullptr, bool developer_tools = false, bool context_box = true);
    ~TfrmMain() override;

    // Shows g_frame_buffer on the panel: expands it through the palette, draws and swaps.
    void PresentFrame();

    // Frames swapped onto the panel by the loop, and repaints of the last one on expose.
    uint64_t FramesPresented() const { return FPresented; }
    uint64_t FramesPainted() const { return FPainted; }
    bool ContextOk() const { return FContextOk; }

    QWidget *Panel1;              // the panel's place in the form
    TGLPanel *PanelSurface() const { return FPanelSurface; }

public slots:
    void Button1Click();     // "&On"
    void Button2Click();     // "&Off"
    void Button3Click();     // rotary '+'
    void Button4Click();     // rotary '-'
    void Button6Click();     // "All" (hidden nav-database tool)
    void Button7Click();     // "In Long" (hidden)
    void Button8Click();     // "Internal Memory" (hidden)
    void Button9Click();     // "Search" (hidden)
    void BitBtn1Click();     // "Icons" (hidden)
    void Button11Click();    // "&AHRS Connect" (hidden)
    void Button5Click();     // "&GPS Connect" (hidden)
    void Button12Click();    // "&Disconnect" (hidden)
    void Exit1Click();
    void Image2Click();
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image7Click();
    void Image8Click();
    void Timer1Timer();

public:
    // One change handler a bar, as the form names them.
#define EFIS_SCROLLBAR_SLOT(n) void ScrollBar##n##Change();
    EFIS_SCROLLBAR_SLOT(1) EFIS_SCROLLBAR_SLOT(2) EFIS_SCROLLBAR_SLOT(3) EFIS_SCROLLBAR_SLOT(4)
    EFIS_SCROLLBAR_SLOT(5) EFIS_SCROLLBAR_SLOT(6) EFIS_SCROLLBAR_SLOT(7) EFIS_SCROLLBAR_SLOT(8)
    EFIS_SCROLLBAR_SLOT(9) EFIS_SCROLLBAR_SLOT(10) EFIS_SCROLLBAR_SLOT(11) EFIS_SCROLLBAR_SLOT(12)
    EFIS_SCROLLBAR_SLOT(13) EFIS_SCROLLBAR_SLOT(14) EFIS_SCROLLBAR_SLOT(15) EFIS_SCROLLBAR_SLOT(16)
    EFIS_SCROLLBAR_SLOT(17) EFIS_SCROLLBAR_SLOT(18) EFIS_SCROLLBAR_SLOT(19) EFIS_SCROLLBAR_SLOT(20)
    EFIS_SCROLLBAR_SLOT(21) EFIS_SCROLLBAR_SLOT(22) EFIS_SCROLLBAR_SLOT(23) EFIS_SCROLLBAR_SLOT(24)
    EFIS_SCROLLBAR_SLOT(25) EFIS_SCROLLBAR_SLOT(26) EFIS_SCROLLBAR_SLOT(27) EFIS_SCROLLBAR_SLOT(28)
    EFIS_SCROLLBAR_SLOT(29) EFIS_SCROLLBAR_SLOT(30) EFIS_SCROLLBAR_SLOT(31) EFIS_SCROLLBAR_SLOT(32)
    EFIS_SCROLLBAR_SLOT(33) EFIS_SCROLLBAR_SLOT(34) EFIS_SCROLLBAR_SLOT(35) EFIS_SCROLLBAR_SLOT(36)
    EFIS_SCROLLBAR_SLOT(37) EFIS_SCROLLBAR_SLOT(38) EFIS_SCROLLBAR_SLOT(39) EFIS_SCROLLBAR_SLOT(40)
    EFIS_SCROLLBAR_SLOT(41) EFIS_SCROLLBAR_SLOT(42) EFIS_SCROLLBAR_SLOT(43)
#undef EFIS_SCROLLBAR_SLOT

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;
    void WindowGone();
    bool RenderFrame();

    void FormCreate();
    void FormClose(QCloseEvent *e);
    void FormDestroy();
    void SetupPixelFormat();
    void CreateRenderingContext();
    void ContextFailed(const char *message);
    void FormResize(int width, int height);
    void FormPaint();
    void DrawFrameBuffer();

    void BuildFace(QWidget *client);
    void BuildSensorTabs(bool developer_tools);
    QWidget *BuildControlRow(QWidget *parent, const ControlDef &c, int x, int y, int width);
    void ScrollBarChange(const char *name);
    void SyncFromUnit();
    void SyncMemo();

    QWidget *FClient;
    QLabel *Image1;
    TShape *Shape1;
    TClickArea *Image2, *Image3, *Image4, *Image5, *Image7, *Image8;
    QPushButton *Button1, *Button2, *Button3, *Button4;
    QTabWidget *PageControl1;
    QPlainTextEdit *Memo1;
    QTimer *Timer1;

    struct ValueLabel {
        QLabel *label;
        const ControlDef *control;
    };
    std::vector<ValueLabel> FValueLabels;

    TGLPanel *FPanelSurface;
    QOpenGLContext *FContext = nullptr;
    bool FContextBox;              // a context that cannot be made is also told in a box
    std::vector<uint32_t> FRgba;   // the frame through the palette, as the texture takes it
    unsigned FTexture = 0;
    bool FTextureDirty = false;
    bool FContextOk = false;
    bool FSurfaceGone = false;     // the window system destroyed the form's window
    uint64_t FPresented = 0;
    uint64_t FPainted = 0;
    uint64_t FMemoSerial = 0;
};

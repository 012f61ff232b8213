#include "host/window/frm_main.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>

#include "display/screen.h"
#include "gfx/draw.h"
#include "host/core/controls.h"
#include "host/core/host.h"
#include "host/core/navdb_tools.h"
#include "host/core/palette.h"
#include "host/core/serial_link.h"
#include "host/core/timer_tick.h"
#include "host/window/face_image.h"
#include "host/window/gl_panel.h"
#include "host/window/toolkit_start.h"
#include "host/window/window_layout.h"
#include "serial/qt_dispatch.h"

namespace {

// The status bar takes the client area's bottom rows.
constexpr int STATUS_HEIGHT = 19;

const QColor LAMP_RED(255, 0, 0);
const QColor LAMP_MAROON(128, 0, 0);

TfrmMain *s_form;

void front_present()
{
    if (s_form)
        s_form->PresentFrame();
}

void front_process_messages(bool)
{
    QCoreApplication::processEvents();
}

const HostFrontEnd kFront = {front_present, front_process_messages};

QLabel *make_label(QWidget *parent, const QString &text, const QRect &r, Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

} // namespace

QPoint form_position(const QRect &available, const QSize &frame)
{
    QRect r(QPoint(0, 0), frame);
    r.moveCenter(available.center());
    return {std::max(r.left(), available.left()), std::max(r.top(), available.top())};
}

void TClickArea::mousePressEvent(QMouseEvent *e)
{
    FPressed = e->button() == Qt::LeftButton;
}

void TClickArea::mouseReleaseEvent(QMouseEvent *e)
{
    bool click = FPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    FPressed = false;
    if (click)
        emit clicked();
}

void TShape::SetBrushColor(QColor colour)
{
    if (colour == FBrush)
        return;
    FBrush = colour;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(FBrush, 1));
    p.setBrush(FBrush);
    p.drawEllipse(QRectF(0.5, 0.5, width() - 1, height() - 1));
}

TfrmMain::TfrmMain(QWidget *parent, bool developer_tools, bool context_box)
    : QMainWindow(parent), FContextBox(context_box), FRgba(GFX_PIXELS, g_palette_rgba[0])
{
    s_form = this;
    setWindowTitle(QString::fromStdString(host_caption()));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);

    auto *file = menuBar()->addMenu("&File");
    connect(file->addAction("&Exit"), &QAction::triggered, this, &TfrmMain::Exit1Click);

    FClient = new QWidget(this);
    FClient->setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT - STATUS_HEIGHT);
    setCentralWidget(FClient);
    statusBar()->setObjectName("StatusBar1");
    statusBar()->setFixedHeight(STATUS_HEIGHT);
    statusBar()->setSizeGripEnabled(false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    BuildFace(FClient);
    BuildSensorTabs(developer_tools);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(TIMER_TICK_MS);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    host_ticks_restart();
    Timer1->start();

    // Serial events reach the main thread through this window's event loop; what the port
    // reports goes to the application's exception display.
    auto *dispatcher = new TQtComDispatcher(this);
    connect(dispatcher, &TQtComDispatcher::exceptionRaised, this,
            [this](const QString &message) { QMessageBox::critical(this, QApplication::applicationName(), message); });

    FormCreate();
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(form_position(screen->availableGeometry(), frameGeometry().size()));
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TfrmMain::~TfrmMain()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
    FormDestroy();
    s_form = nullptr;
}

void TfrmMain::BuildFace(QWidget *client)
{
    Image1 = new QLabel(client);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, 550, 477);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(face_image_load()));

    FPanelSurface = new TGLPanel;
    FPanelSurface->resize(PANEL_WIDTH, PANEL_HEIGHT);   // created at its size, drawn at it from the first frame
    FPanelSurface->OnPaint = [this] { FormPaint(); };
    Panel1 = QWidget::createWindowContainer(FPanelSurface, client);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(PANEL_LEFT, PANEL_TOP, PANEL_WIDTH, PANEL_HEIGHT);

    Shape1 = new TShape(client);
    Shape1->setObjectName("Shape1");
    Shape1->setGeometry(48, 16, 25, 25);

    struct Key {
        TClickArea *&area;
        const char *name;
        int x;
        void (TfrmMain::*click)();
    };
    const Key keys[] = {
        {Image2, "Image2", 24, &TfrmMain::Image2Click}, {Image3, "Image3", 104, &TfrmMain::Image3Click},
        {Image4, "Image4", 184, &TfrmMain::Image4Click}, {Image5, "Image5", 264, &TfrmMain::Image5Click},
        {Image7, "Image7", 344, &TfrmMain::Image7Click},
    };
    for (const auto &k : keys) {
        k.area = new TClickArea(client);
        k.area->setObjectName(k.name);
        k.area->setGeometry(k.x, 416, 41, 41);
        connect(k.area, &TClickArea::clicked, this, k.click);
    }
    Image8 = new TClickArea(client);
    Image8->setObjectName("Image8");
    Image8->setGeometry(464, 400, 49, 49);
    connect(Image8, &TClickArea::clicked, this, &TfrmMain::Image8Click);

    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(16);
    struct Button {
        QPushButton *&button;
        const char *name;
        const char *text;
        QRect geometry;
        void (TfrmMain::*click)();
        bool bold;
    };
    const Button buttons[] = {
        {Button1, "Button1", "&On", QRect(344, 16, 75, 25), &TfrmMain::Button1Click, false},
        {Button2, "Button2", "&Off", QRect(440, 16, 75, 25), &TfrmMain::Button2Click, false},
        {Button3, "Button3", "+", QRect(456, 448, 25, 25), &TfrmMain::Button3Click, true},
        {Button4, "Button4", "-", QRect(496, 448, 27, 25), &TfrmMain::Button4Click, true},
    };
    for (const auto &b : buttons) {
        b.button = new QPushButton(b.text, client);
        b.button->setObjectName(b.name);
        b.button->setGeometry(b.geometry);
        b.button->setFocusPolicy(Qt::NoFocus);
        if (b.bold)
            b.button->setFont(bold);
        connect(b.button, &QPushButton::clicked, this, b.click);
    }
    // "&On" and "&Off" share their letter. The toolkit takes a shared one as ambiguous and, as
    // neither button takes the focus, does nothing; as in a dialog the first of the two takes it,
    // and "&Off" keeps its underline without a key of its own.
    Button2->setShortcut(QKeySequence());
}

// The sensor controls come from the host core's table; each tab sheet stacks its group boxes,
// in two columns where one would not hold them.
void TfrmMain::BuildSensorTabs(bool developer_tools)
{
    PageControl1 = new QTabWidget(FClient);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(552, 0, 513, 473);

    constexpr int ROW = 22, GROUP_TOP = 20, GROUP_BOTTOM = 8, GAP = 6, MARGIN = 6;
    const int sheet_width = 513 - 8;
    const int sheet_height = 473 - 30;

    auto add_sheet = [this](const char *caption) {
        auto *sheet = new QWidget;
        PageControl1->addTab(sheet, caption);
        return sheet;
    };

    const char *tabs[] = {"AHRS&&Compass", "Flight Instruments/GPS", "EMS", "GPS", "CO Guardian"};
    for (const char *tab : tabs) {
        QWidget *sheet = add_sheet(tab);
        if (std::string(tab) == "GPS") {
            Memo1 = new QPlainTextEdit(sheet);
            Memo1->setObjectName("Memo1");
            Memo1->setReadOnly(true);
            Memo1->setMaximumBlockCount(int(HOST_MEMO_MAX_LINES));
            Memo1->setGeometry(MARGIN, MARGIN, sheet_width - 2 * MARGIN, sheet_height - 2 * MARGIN);
            continue;
        }
        // Groups of this tab in table order; controls outside a group box form one plain group.
        struct Group {
            std::string caption;
            std::vector<const ControlDef *> controls;
        };
        std::vector<Group> groups;
        for (const auto &c : host_controls()) {
            if (std::string(c.tab) != tab)
                continue;
            if (groups.empty() || groups.back().caption != c.group)
                groups.push_back({c.group, {}});
            groups.back().controls.push_back(&c);
        }
        auto height_of = [&](const Group &g) {
            int rows = int(g.controls.size()) * ROW;
            return g.caption.empty() ? rows : GROUP_TOP + rows + GROUP_BOTTOM;
        };
        int total = 0;
        for (const auto &g : groups)
            total += height_of(g) + GAP;
        int columns = total > sheet_height ? 2 : 1;
        int column_width = (sheet_width - MARGIN * (columns + 1)) / columns;
        std::vector<int> next_y(size_t(columns), MARGIN);
        for (const auto &g : groups) {
            size_t col = size_t(std::min_element(next_y.begin(), next_y.end()) - next_y.begin());
            int x = MARGIN + int(col) * (column_width + MARGIN), y = next_y[col];
            QWidget *parent = sheet;
            int row_x = x, row_y = y, row_width = column_width;
            if (!g.caption.empty()) {
                auto *box = new QGroupBox(QString::fromUtf8(g.caption.c_str()), sheet);
                box->setGeometry(x, y, column_width, height_of(g));
                parent = box;
                row_x = 0;
                row_y = GROUP_TOP;
            }
            for (const ControlDef *c : g.controls) {
                BuildControlRow(parent, *c, row_x, row_y, row_width);
                row_y += ROW;
            }
            next_y[col] += height_of(g) + GAP;
        }
    }

    // The developer tools are hidden in the form unless asked for: the serial connect buttons at
    // the foot of the first sheet, the nav-database tools above them, "Icons" under the display.
    QWidget *first = PageControl1->widget(0);
    const int serial_y = sheet_height - MARGIN - 25, tools_y = sheet_height - MARGIN - 55;
    struct Button {
        const char *name;
        const char *text;
        QWidget *parent;
        QRect place;
        void (TfrmMain::*click)();
    };
    const Button buttons[] = {
        {"Button11", "&AHRS Connect", first, {MARGIN, serial_y, 95, 25}, &TfrmMain::Button11Click},
        {"Button5", "&GPS Connect", first, {MARGIN + 100, serial_y, 95, 25}, &TfrmMain::Button5Click},
        {"Button12", "&Disconnect", first, {MARGIN + 200, serial_y, 95, 25}, &TfrmMain::Button12Click},
        {"Button6", "All", first, {MARGIN, tools_y, 95, 25}, &TfrmMain::Button6Click},
        {"Button7", "In Long", first, {MARGIN + 100, tools_y, 95, 25}, &TfrmMain::Button7Click},
        {"Button8", "Internal Memory", first, {MARGIN + 200, tools_y, 95, 25}, &TfrmMain::Button8Click},
        {"Button9", "Search", first, {MARGIN + 300, tools_y, 95, 25}, &TfrmMain::Button9Click},
        {"BitBtn1", "Icons", FClient, {152, 336, 75, 25}, &TfrmMain::BitBtn1Click},
    };
    for (const auto &b : buttons) {
        auto *button = new QPushButton(b.text, b.parent);
        button->setObjectName(b.name);
        button->setGeometry(b.place);
        button->setVisible(developer_tools);
        connect(button, &QPushButton::clicked, this, b.click);
    }
}

QWidget *TfrmMain::BuildControlRow(QWidget *parent, const ControlDef &c, int x, int y, int width)
{
    constexpr int PAD = 8, BAR_HEIGHT = 17;
    if (c.kind == ControlKind::CHECK_BOX) {
        auto *box = new QCheckBox(c.caption, parent);
        box->setObjectName(c.name);
        box->setGeometry(x + PAD, y, width - 2 * PAD, 20);
        box->setChecked(host_checkbox(c.name));
        connect(box, &QCheckBox::toggled, this, [name = c.name](bool on) { host_control_set(name, on ? 1 : 0); });
        return box;
    }
    const int caption_width = width > 300 ? 100 : 78;
    const int value_width = width > 300 ? 84 : 46;
    make_label(parent, c.caption, QRect(x + PAD, y, caption_width, 20));
    auto *bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(c.name);
    bar->setGeometry(x + PAD + caption_width, y + 2, width - 2 * PAD - caption_width - value_width - 4, BAR_HEIGHT);
    bar->setRange(c.min, c.max);
    bar->setSingleStep(c.step);
    bar->setPageStep(std::max<int32_t>(c.step, (c.max - c.min) / 20 / c.step * c.step));
    bar->setValue(host_control_position(c.name).value_or(c.initial));
    auto *value = make_label(parent, QString(), QRect(x + width - PAD - value_width, y, value_width, 20));
    value->setObjectName(c.label);
    value->setText(QString::fromStdString(host_control_label(c.label).value_or("")));
    FValueLabels.push_back({value, &c});

#define EFIS_CONNECT(n) \
    if (std::string(c.name) == "ScrollBar" #n) \
        connect(bar, &QScrollBar::valueChanged, this, &TfrmMain::ScrollBar##n##Change);
    EFIS_CONNECT(1) EFIS_CONNECT(2) EFIS_CONNECT(3) EFIS_CONNECT(4) EFIS_CONNECT(5) EFIS_CONNECT(6)
    EFIS_CONNECT(7) EFIS_CONNECT(8) EFIS_CONNECT(9) EFIS_CONNECT(10) EFIS_CONNECT(11) EFIS_CONNECT(12)
    EFIS_CONNECT(13) EFIS_CONNECT(14) EFIS_CONNECT(15) EFIS_CONNECT(16) EFIS_CONNECT(17) EFIS_CONNECT(18)
    EFIS_CONNECT(19) EFIS_CONNECT(20) EFIS_CONNECT(21) EFIS_CONNECT(22) EFIS_CONNECT(23) EFIS_CONNECT(24)
    EFIS_CONNECT(25) EFIS_CONNECT(26) EFIS_CONNECT(27) EFIS_CONNECT(28) EFIS_CONNECT(29) EFIS_CONNECT(30)
    EFIS_CONNECT(31) EFIS_CONNECT(32) EFIS_CONNECT(33) EFIS_CONNECT(34) EFIS_CONNECT(35) EFIS_CONNECT(36)
    EFIS_CONNECT(37) EFIS_CONNECT(38) EFIS_CONNECT(39) EFIS_CONNECT(40) EFIS_CONNECT(41) EFIS_CONNECT(42)
    EFIS_CONNECT(43)
#undef EFIS_CONNECT
    return bar;
}

// Every bar's handler: the host core stores the raw input and the label text; the window shows
// what changed (the rotor bar also sets the caption).
void TfrmMain::ScrollBarChange(const char *name)
{
    auto *bar = FClient->findChild<QScrollBar *>(name);
    if (bar)
        host_control_set(name, bar->value());
    SyncFromUnit();
}

#define EFIS_SCROLLBAR_HANDLER(n) \
    void TfrmMain::ScrollBar##n##Change() { ScrollBarChange("ScrollBar" #n); }
EFIS_SCROLLBAR_HANDLER(1) EFIS_SCROLLBAR_HANDLER(2) EFIS_SCROLLBAR_HANDLER(3) EFIS_SCROLLBAR_HANDLER(4)
EFIS_SCROLLBAR_HANDLER(5) EFIS_SCROLLBAR_HANDLER(6) EFIS_SCROLLBAR_HANDLER(7) EFIS_SCROLLBAR_HANDLER(8)
EFIS_SCROLLBAR_HANDLER(9) EFIS_SCROLLBAR_HANDLER(10) EFIS_SCROLLBAR_HANDLER(11) EFIS_SCROLLBAR_HANDLER(12)
EFIS_SCROLLBAR_HANDLER(13) EFIS_SCROLLBAR_HANDLER(14) EFIS_SCROLLBAR_HANDLER(15) EFIS_SCROLLBAR_HANDLER(16)
EFIS_SCROLLBAR_HANDLER(17) EFIS_SCROLLBAR_HANDLER(18) EFIS_SCROLLBAR_HANDLER(19) EFIS_SCROLLBAR_HANDLER(20)
EFIS_SCROLLBAR_HANDLER(21) EFIS_SCROLLBAR_HANDLER(22) EFIS_SCROLLBAR_HANDLER(23) EFIS_SCROLLBAR_HANDLER(24)
EFIS_SCROLLBAR_HANDLER(25) EFIS_SCROLLBAR_HANDLER(26) EFIS_SCROLLBAR_HANDLER(27) EFIS_SCROLLBAR_HANDLER(28)
EFIS_SCROLLBAR_HANDLER(29) EFIS_SCROLLBAR_HANDLER(30) EFIS_SCROLLBAR_HANDLER(31) EFIS_SCROLLBAR_HANDLER(32)
EFIS_SCROLLBAR_HANDLER(33) EFIS_SCROLLBAR_HANDLER(34) EFIS_SCROLLBAR_HANDLER(35) EFIS_SCROLLBAR_HANDLER(36)
EFIS_SCROLLBAR_HANDLER(37) EFIS_SCROLLBAR_HANDLER(38) EFIS_SCROLLBAR_HANDLER(39) EFIS_SCROLLBAR_HANDLER(40)
EFIS_SCROLLBAR_HANDLER(41) EFIS_SCROLLBAR_HANDLER(42) EFIS_SCROLLBAR_HANDLER(43)
#undef EFIS_SCROLLBAR_HANDLER

// Labels, caption and lamp follow what the unit and the handlers left in the host core.
void TfrmMain::SyncFromUnit()
{
    for (const auto &v : FValueLabels) {
        QString text = QString::fromStdString(host_control_label(v.control->label).value_or(""));
        if (v.label->text() != text)
            v.label->setText(text);
    }
    QString caption = QString::fromStdString(host_caption());
    if (windowTitle() != caption)
        setWindowTitle(caption);
    Shape1->SetBrushColor(host_alarm_lamp_red() ? LAMP_RED : LAMP_MAROON);
    SyncMemo();
}

// New lines go to the widget in one piece; a sentence's own CR or LF ends its line and adds no
// empty one.
void TfrmMain::SyncMemo()
{
    uint64_t serial = host_memo_serial();
    if (serial == FMemoSerial)
        return;
    const auto &lines = host_memo_lines();
    uint64_t fresh = std::min<uint64_t>(serial - FMemoSerial, lines.size());
    if (fresh == lines.size())
        Memo1->clear();
    QStringList text;
    for (size_t i = lines.size() - size_t(fresh); i < lines.size(); i++) {
        std::string_view line = lines[i];
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        text << QString::fromUtf8(line.data(), qsizetype(line.size()));
    }
    Memo1->appendPlainText(text.join('\n'));
    FMemoSerial = serial;
}

// The panel's own window comes first, in the pixel format; the context is made current on it.
void TfrmMain::FormCreate()
{
    SetupPixelFormat();
    FPanelSurface->create();
    CreateRenderingContext();
    host_create(&kFront);   // frame buffer, the firmware's host services, the first screen
}

void TfrmMain::FormDestroy()
{
    if (FContext && FContextOk && !FSurfaceGone && FContext->makeCurrent(FPanelSurface)) {
        glDeleteTextures(1, &FTexture);
        FContext->doneCurrent();
    }
    delete FContext;
    FContext = nullptr;
    FTexture = 0;
    host_destroy();
}

// Standard error keeps the message where no box can be seen or answered.
void TfrmMain::ContextFailed(const char *message)
{
    std::fprintf(stderr, "efis-sim: %s\n", message);
    if (FContextBox && toolkit_shows_windows())
        QMessageBox::critical(this, windowTitle(), message);
}

// A double-buffered RGBA surface without depth, stencil or alpha; presentation never waits for
// the display's refresh.
void TfrmMain::SetupPixelFormat()
{
    QSurfaceFormat format = FPanelSurface->requestedFormat();
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSwapInterval(0);
    FPanelSurface->setFormat(format);
}

void TfrmMain::CreateRenderingContext()
{
    FContext = new QOpenGLContext(this);
    FContext->setFormat(FPanelSurface->requestedFormat());
    if (!FContext->create()) {
        ContextFailed("Creating Rendering Context failed.");
        return;
    }
    if (!FContext->makeCurrent(FPanelSurface)) {
        ContextFailed("MakeCurrent of rendering context failed.");
        return;
    }
    FContextOk = true;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glGenTextures(1, &FTexture);
    glBindTexture(GL_TEXTURE_2D, FTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GFX_WIDTH, GFX_HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE, FRgba.data());
}

// The frame covers the panel's top 272 rows in device pixels, one frame pixel a panel pixel at
// scale 1; the projection puts frame row 0 at the top. Every draw applies it, so a new size or
// scale needs nothing else.
void TfrmMain::FormResize(int width, int height)
{
    const qreal dpr = FPanelSurface->devicePixelRatio();
    const int device_width = int(width * dpr + 0.5), device_height = int(height * dpr + 0.5);
    const int frame_height = int(GFX_HEIGHT * dpr + 0.5);
    glViewport(0, device_height - frame_height, device_width, frame_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, GFX_WIDTH, GFX_HEIGHT, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A native window keeps no picture of its own: what the window system uncovers is drawn again
// from the last frame, and swapped, or it would stay blank.
void TfrmMain::FormPaint()
{
    if (RenderFrame())
        FPainted++;
}

// The last frame onto the panel; false when there is nothing to draw on.
bool TfrmMain::RenderFrame()
{
    if (!FContextOk || FSurfaceGone || !FPanelSurface->isExposed() || !FContext->makeCurrent(FPanelSurface))
        return false;
    FormResize(FPanelSurface->width(), FPanelSurface->height());
    // Opaque: under Wayland the panel's buffer has an alpha channel whatever its format asks,
    // and the compositor would show the face through the row below the frame.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawFrameBuffer();
    FContext->swapBuffers(FPanelSurface);
    return true;
}

// One textured quad: the last presented frame, uploaded only when a new one came.
void TfrmMain::DrawFrameBuffer()
{
    glBindTexture(GL_TEXTURE_2D, FTexture);
    if (FTextureDirty) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GFX_WIDTH, GFX_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, FRgba.data());
        FTextureDirty = false;
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(GFX_WIDTH, 0);
    glTexCoord2f(1, 1);
    glVertex2f(GFX_WIDTH, GFX_HEIGHT);
    glTexCoord2f(0, 1);
    glVertex2f(0, GFX_HEIGHT);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void TfrmMain::PresentFrame()
{
    const uint8_t *src = g_frame_buffer;
    if (src) {
        uint32_t *dst = FRgba.data();
        for (int i = 0; i < GFX_PIXELS; i++)
            dst[i] = g_palette_rgba[src[i]];
        FTextureDirty = true;
    }
    if (RenderFrame())
        FPresented++;
    SyncFromUnit();
}

void TfrmMain::Button1Click()
{
    host_run();   // returns at once while the unit already runs
}

void TfrmMain::Button2Click()
{
    host_request_power_off();
}

void TfrmMain::Button6Click()
{
    navdb_tool_all();
    SyncMemo();
}

void TfrmMain::Button7Click()
{
    navdb_tool_in_long();
    SyncMemo();
}

void TfrmMain::Button8Click()
{
    navdb_tool_internal_memory();
    SyncMemo();
}

void TfrmMain::Button9Click()
{
    navdb_tool_search();
    SyncMemo();
}

void TfrmMain::BitBtn1Click()
{
    navdb_tool_icons();
    SyncMemo();
}

void TfrmMain::Button11Click()
{
    host_serial_ahrs_connect();
}

void TfrmMain::Button5Click()
{
    host_serial_gps_connect();
}

void TfrmMain::Button12Click()
{
    host_serial_disconnect();
}

// The application ends once the main loop, if one runs, has returned to it.
void TfrmMain::Exit1Click()
{
    host_request_quit();
    hide();
    QCoreApplication::quit();
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    FormClose(e);
}

// The window goes at once; the main loop inside the "&On" click ends on its next pass and the
// application, its last window closed, ends after it.
void TfrmMain::FormClose(QCloseEvent *e)
{
    host_request_quit();
    e->accept();
}

// A window destroyed from outside (a tool that kills X windows) sends no close request; only
// the server's notice tells that the form has gone.
bool TfrmMain::nativeEventFilter(const QByteArray &type, void *message, qintptr *)
{
    if (type != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
        reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == internalWinId())
        WindowGone();
    return false;
}

void TfrmMain::WindowGone()
{
    FSurfaceGone = true;
    host_request_quit();
    QCoreApplication::quit();
}

void TfrmMain::Image2Click() { host_key_click(KEY_SOFT1); }
void TfrmMain::Image3Click() { host_key_click(KEY_SOFT2); }
void TfrmMain::Image4Click() { host_key_click(KEY_SOFT3); }
void TfrmMain::Image5Click() { host_key_click(KEY_SOFT4); }
void TfrmMain::Image7Click() { host_key_click(KEY_SOFT5); }
void TfrmMain::Image8Click() { host_key_click(KEY_PUSH); }
void TfrmMain::Button3Click() { host_key_click(KEY_PLUS); }
void TfrmMain::Button4Click() { host_key_click(KEY_MINUS); }

// The timer event comes late whenever the loop is busy; every tick due by then runs.
void TfrmMain::Timer1Timer()
{
    host_ticks_run_due();
    SyncMemo();   // the tick echoes the altitude-output sentence
}

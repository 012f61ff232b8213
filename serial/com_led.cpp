/*
 * Draws a status lamp that follows one signal of a linked port. The chosen TComLedSignal decides
 * which single link event drives SignalChange, or RingDetect for the ring signal. RingDetect
 * lights the lamp and starts a one-second timer that puts it out. Every state change goes through
 * SetStateInternal, which reports it and schedules a repaint. Built-in kinds get glyphs from
 * ComLedGlyph on first paint, and lkCustom takes the user's.
 */
#include "serial/com_led.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

QPixmap ComLedGlyph(TLedKind Kind, bool On)
{
    static const uint32_t kLit[] = {0xFF2020, 0x20E020, 0x3060FF, 0xFFE020, 0xD040FF, 0xFFFFC0};
    // Any other kind gets a null pixmap, which paintEvent treats as not yet loaded.
    if (Kind < lkRedLight || Kind > lkBulb)
        return QPixmap();
    const QColor lit{QRgb(kLit[Kind])};   // 0x00RRGGBB, drawn opaque
    // darker(350) divides the brightness by 3.5 for the unlit lamp.
    const QColor colour = On ? lit : lit.darker(350);
    QPixmap glyph(15, 15);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight's centre lies above and left of the middle of the 15-pixel glyph.
    QRadialGradient shine(5.5, 5.5, 8);
    shine.setColorAt(0, On ? colour.lighter(160) : colour.lighter(130));
    shine.setColorAt(1, colour);
    p.setBrush(shine);
    p.setPen(QColor(40, 40, 40));
    // A bulb is a smaller circle with a grey base below it; the other kinds are one circle.
    if (Kind == lkBulb) {
        p.drawEllipse(QRectF(2.5, 0.5, 10, 10));
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(5, 10.5, 5, 4));
    } else {
        p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
    }
    return glyph;
}

TComLed::TComLed(QWidget *parent) : QWidget(parent), TComponent(nullptr), FComLink(std::make_unique<TComLink>())
{
    resize(25, 25);
    // The connection event drives the lamp until SetLedSignal binds another.
    FComLink->OnConn = [this](TObject *s, bool on) { SignalChange(s, on); };
    FRingTimer.setInterval(1000);
    // Repeating, but DoTimer stops it on its first timeout, so the lamp goes out one second after
    // the last ring; each ring restarts the count.
    FRingTimer.setSingleShot(false);
    connect(&FRingTimer, &QTimer::timeout, this, [this] { DoTimer(); });
}

TComLed::~TComLed()
{
    FRingTimer.stop();
    SetComPort(nullptr);
}

void TComLed::SetComPort(TComPort *Value)
{
    if (Value == FComPort)
        return;
    ComRelinkPort(this, FComPort, FComLink.get(), Value);
    // Linking to a connected port outside design and loading shows the signal's current state at
    // once; unlinking puts the lamp out.
    if (FComPort) {
        if (FComPort->Connected() && !Designing() && !Loading())
            SetStateInternal(IsStateOn() ? lsOn : lsOff);
    } else {
        SetStateInternal(lsOff);
    }
}

void TComLed::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && FComPort && AComponent == FComPort)
        SetComPort(nullptr);
}

bool TComLed::IsStateOn()
{
    if (!FComPort)
        return false;
    // Line signals count only while the port is connected; any other signal, such as ring, Rx or
    // Tx, reads as off.
    switch (FLedSignal) {
    case lsConn: return FComPort->Connected();
    case lsCTS: return FComPort->Connected() && FComPort->Signals().Contains(csCTS);
    case lsDSR: return FComPort->Connected() && FComPort->Signals().Contains(csDSR);
    case lsRLSD: return FComPort->Connected() && FComPort->Signals().Contains(csRLSD);
    default: return false;
    }
}

void TComLed::SetLedSignal(TComLedSignal Value)
{
    if (Value == FLedSignal)
        return;
    FLedSignal = Value;
    // Every link event is cleared first, so that only the chosen signal drives the lamp.
    TComLink &l = *FComLink;
    l.OnConn = nullptr;
    l.OnCTSChange = nullptr;
    l.OnDSRChange = nullptr;
    l.OnRLSDChange = nullptr;
    l.OnRing = nullptr;
    l.OnTx = nullptr;
    l.OnRx = nullptr;
    auto change = [this](TObject *s, bool on) { SignalChange(s, on); };
    switch (FLedSignal) {
    case lsConn: l.OnConn = change; break;
    case lsCTS: l.OnCTSChange = change; break;
    case lsDSR: l.OnDSRChange = change; break;
    case lsRLSD: l.OnRLSDChange = change; break;
    case lsRing: l.OnRing = [this](TObject *s) { RingDetect(s); }; break;
    case lsRx: l.OnRx = change; break;
    case lsTx: l.OnTx = change; break;
    }
}

void TComLed::SignalChange(TObject *, bool OnOff)
{
    SetStateInternal(OnOff ? lsOn : lsOff);
    // Shown at once; the lamp must not wait for the next pass of the event loop.
    if (isVisible())
        repaint();
}

void TComLed::RingDetect(TObject *)
{
    FRingTimer.start();
    SetStateInternal(lsOn);
}

void TComLed::DoTimer()
{
    FRingTimer.stop();
    SetStateInternal(lsOff);
}

void TComLed::SetStateInternal(TLedState Value)
{
    FState = Value;
    // While loading, the state is set but OnChange is not raised.
    if (!Loading())
        DoChange(FState);
    update();
}

void TComLed::SetState(TLedState Value)
{
    // A linked lamp's state comes from the port; setting it by hand throws CE_LED_STATE.
    if (FComPort)
        throw EComPort(CE_LED_STATE);
    SetStateInternal(Value);
}

void TComLed::DoChange(TLedState AState)
{
    if (OnChange)
        OnChange(this, AState);
}

void TComLed::LoadGlyphs()
{
    // Custom glyphs come only from SetGlyphOn and SetGlyphOff, so they are never redrawn here.
    if (FKind == lkCustom)
        return;
    FGlyphOn = ComLedGlyph(FKind, true);
    FGlyphOff = ComLedGlyph(FKind, false);
}

void TComLed::SetKind(TLedKind Value)
{
    if (Value == FKind)
        return;
    FKind = Value;
    LoadGlyphs();
    update();
}

void TComLed::SetGlyphOn(const QPixmap &Value)
{
    // Ignored unless Kind is lkCustom.
    if (FKind != lkCustom)
        return;
    FGlyphOn = Value;
    update();
}

void TComLed::SetGlyphOff(const QPixmap &Value)
{
    if (FKind != lkCustom)
        return;
    FGlyphOff = Value;
    update();
}

void TComLed::paintEvent(QPaintEvent *)
{
    // Built-in glyphs are drawn on first paint; a custom lamp missing a glyph paints with whatever
    // it has.
    if (FGlyphOn.isNull() || FGlyphOff.isNull())
        LoadGlyphs();
    // A disabled lamp always shows the off glyph, whatever its state.
    const QPixmap &glyph = isEnabled() && FState == lsOn ? FGlyphOn : FGlyphOff;
    QPainter p(this);
    // Centred, but held at the top left when the widget is smaller than the glyph, e.g. a 25x25
    // widget and a 15x15 glyph give x = y = 5.
    const int x = std::max(0, (width() - glyph.width()) / 2);
    const int y = std::max(0, (height() - glyph.height()) / 2);
    p.drawPixmap(x, y, glyph);
}

void TComLed::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Enabling or disabling changes which glyph shows, so the lamp is repainted.
    if (event->type() == QEvent::EnabledChange)
        update();
}

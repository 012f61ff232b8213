// A signal lamp: shows one line or activity signal of a port (open, CTS, DSR, RLSD, ring, receive
// or transmit), following the port through a TComLink; without a port the program switches it.
#pragma once
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "serial/serial_port.h"

enum TLedKind { lkRedLight, lkGreenLight, lkBlueLight, lkYellowLight, lkPurpleLight, lkBulb, lkCustom };
enum TComLedSignal { lsConn, lsCTS, lsDSR, lsRLSD, lsRing, lsRx, lsTx };
enum TLedState { lsOff, lsOn };
using TLedStateEvent = std::function<void(TObject *Sender, TLedState AState)>;

class TComLed : public QWidget, public TComponent {
    Q_OBJECT
public:
    explicit TComLed(QWidget *parent = nullptr);
    ~TComLed() override;

    TComPort *ComPort() const { return static_cast<TComPort *>(FComPort); }
    void SetComPort(TComPort *Value);
    TComLedSignal LedSignal() const { return FLedSignal; }
    void SetLedSignal(TComLedSignal Value);
    TLedKind Kind() const { return FKind; }
    void SetKind(TLedKind Value);
    TLedState State() const { return FState; }
    void SetState(TLedState Value);   // raises code 19 while a port drives the lamp
    const QPixmap &GlyphOn() const { return FGlyphOn; }
    void SetGlyphOn(const QPixmap &Value);    // only for lkCustom
    const QPixmap &GlyphOff() const { return FGlyphOff; }
    void SetGlyphOff(const QPixmap &Value);   // only for lkCustom
    int32_t RingDuration() const { return FRingTimer.interval(); }
    void SetRingDuration(int32_t Value) { FRingTimer.setInterval(Value); }

    // True when the bound port's signal is on now.
    bool IsStateOn();

    TLedStateEvent OnChange;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void DoChange(TLedState AState);

private:
    void SignalChange(TObject *Sender, bool OnOff);
    void RingDetect(TObject *Sender);
    void DoTimer();
    void SetStateInternal(TLedState Value);
    void LoadGlyphs();

    TCustomComPort *FComPort = nullptr;
    TComLedSignal FLedSignal = lsConn;
    TLedKind FKind = lkRedLight;
    TLedState FState = lsOff;
    QPixmap FGlyphOff, FGlyphOn;
    std::unique_ptr<TComLink> FComLink;
    QTimer FRingTimer;
};

// The built-in lamp pictures, 15 x 15 with a transparent surround.
QPixmap ComLedGlyph(TLedKind Kind, bool On);

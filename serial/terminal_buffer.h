// The character cells and tab stops of one terminal control, and the cell-level operations of the
// terminal. After changing cells it tells its view which cells to repaint or that it scrolled.
// Positions are 1-based (column x, row y); anything outside the buffer is ignored or reads empty.
#pragma once
#include <cstdint>
#include <vector>

#include "serial/com_types.h"

// One cell; a cleared cell is all zero and character 0 is never drawn.
struct TComTermChar {
    uint8_t Ch = 0;
    uint32_t FrontColor = 0;   // 0x00RRGGBB
    uint32_t BackColor = 0;
    bool Underline = false;
};

// What the buffer needs of its terminal.
class TComTermView {
public:
    virtual ~TComTermView() = default;
    virtual int32_t Columns() const = 0;
    virtual int32_t Rows() const = 0;
    // Repaint the cells left..right, top..bottom (buffer positions).
    virtual void InvalidatePortion(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) = 0;
    // The whole buffer moved by one row: Up after ScrollDown, down after ScrollUp.
    virtual void ScrollCells(bool Up) = 0;
};

class TComTermBuffer : public TObject {
public:
    explicit TComTermBuffer(TComTermView *ATerminal) : FTerminal(ATerminal) {}

    // Takes the terminal's current size; every cell and tab stop is cleared, with a stop at
    // columns 1, 9, 17, ...
    void Init();
    void SetChar(int32_t X, int32_t Y, const TComTermChar &Ch);
    TComTermChar GetChar(int32_t X, int32_t Y) const;
    void ScrollDown();   // text moves up one row, the last row comes in empty
    void ScrollUp();     // text moves down one row, the first row comes in empty
    void EraseLine(int32_t X, int32_t Y);
    void EraseScreen(int32_t X, int32_t Y);
    bool GetTab(int32_t X) const;
    void SetTab(int32_t X, bool On);
    int32_t NextTab(int32_t X) const;   // 0 when no stop from X on
    void ClearAllTabs();
    int32_t GetLineLength(int32_t Y) const;
    int32_t GetLastLine() const;

    int32_t Columns() const { return FColumns; }
    int32_t Rows() const { return FRows; }

private:
    bool inside(int32_t X, int32_t Y) const { return X >= 1 && X <= FColumns && Y >= 1 && Y <= FRows; }
    TComTermChar &cell(int32_t X, int32_t Y) { return FBuffer[size_t((Y - 1) * FColumns + (X - 1))]; }
    const TComTermChar &cell(int32_t X, int32_t Y) const { return FBuffer[size_t((Y - 1) * FColumns + (X - 1))]; }

    TComTermView *FTerminal;
    std::vector<TComTermChar> FBuffer;
    std::vector<bool> FTabs;
    // The size the cells were made for; the terminal's may change before the next Init.
    int32_t FColumns = 0;
    int32_t FRows = 0;
};

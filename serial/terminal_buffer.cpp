/*
 * Keeps a row-major grid of cells and a tab-stop row, sized by Init from the terminal view. Every
 * reader and writer checks positions against the size of the last Init, so nothing runs outside
 * the vectors. Scroll and erase change the cells first and then tell the view which cells to
 * repaint or that they scrolled.
 */
#include "serial/terminal_buffer.h"

#include <algorithm>

void TComTermBuffer::Init()
{
    FColumns = std::max(0, FTerminal->Columns());
    FRows = std::max(0, FTerminal->Rows());
    // Negative view sizes become 0, so Columns() * Rows() cells are made; 0 in either gives an
    // empty buffer.
    FBuffer.assign(size_t(FColumns) * size_t(FRows), TComTermChar{});
    FTabs.assign(size_t(FColumns), false);
    // With 20 columns this sets stops at 1, 9 and 17.
    for (int32_t x = 1; x <= FColumns; x += 8)
        FTabs[size_t(x - 1)] = true;
}

void TComTermBuffer::SetChar(int32_t X, int32_t Y, const TComTermChar &Ch)
{
    if (inside(X, Y))
        cell(X, Y) = Ch;
}

TComTermChar TComTermBuffer::GetChar(int32_t X, int32_t Y) const
{
    return inside(X, Y) ? cell(X, Y) : TComTermChar{};
}

void TComTermBuffer::ScrollDown()
{
    if (FRows < 1)
        return;
    // Rows 2..last move onto rows 1..last-1. On 80x24 that copies 1840 cells, then the last 80 are
    // cleared.
    std::copy(FBuffer.begin() + FColumns, FBuffer.end(), FBuffer.begin());
    std::fill(FBuffer.end() - FColumns, FBuffer.end(), TComTermChar{});
    FTerminal->ScrollCells(true);
}

void TComTermBuffer::ScrollUp()
{
    if (FRows < 1)
        return;
    std::copy_backward(FBuffer.begin(), FBuffer.end() - FColumns, FBuffer.end());
    std::fill(FBuffer.begin(), FBuffer.begin() + FColumns, TComTermChar{});
    FTerminal->ScrollCells(false);
}

void TComTermBuffer::EraseLine(int32_t X, int32_t Y)
{
    // An X below 1 erases from column 1. An X past the last column erases nothing.
    if (Y < 1 || Y > FRows || X > FColumns)
        return;
    X = std::max(X, 1);
    for (int32_t x = X; x <= FColumns; x++)
        cell(x, Y) = TComTermChar{};
    FTerminal->InvalidatePortion(X, Y, FColumns, Y);
}

void TComTermBuffer::EraseScreen(int32_t X, int32_t Y)
{
    if (Y > FRows || FColumns < 1)
        return;
    // Any Y above the first row erases the whole screen.
    if (Y < 1) {
        X = 1;
        Y = 1;
    }
    // X = FColumns+1 starts the fill at the next row's first cell. With 10 columns, X=11 and Y=2
    // start at index 20, so row 2 is kept.
    X = std::clamp(X, 1, FColumns + 1);
    std::fill(FBuffer.begin() + (Y - 1) * FColumns + (X - 1), FBuffer.end(), TComTermChar{});
    if (X <= FColumns)
        FTerminal->InvalidatePortion(X, Y, FColumns, Y);
    if (Y < FRows)
        FTerminal->InvalidatePortion(1, Y + 1, FColumns, FRows);
}

bool TComTermBuffer::GetTab(int32_t X) const
{
    return X >= 1 && X <= FColumns && FTabs[size_t(X - 1)];
}

void TComTermBuffer::SetTab(int32_t X, bool On)
{
    if (X >= 1 && X <= FColumns)
        FTabs[size_t(X - 1)] = On;
}

int32_t TComTermBuffer::NextTab(int32_t X) const
{
    for (int32_t x = std::max(X, 1); x <= FColumns; x++)
        if (FTabs[size_t(x - 1)])
            return x;
    return 0;
}

void TComTermBuffer::ClearAllTabs()
{
    std::fill(FTabs.begin(), FTabs.end(), false);
}

int32_t TComTermBuffer::GetLineLength(int32_t Y) const
{
    if (Y < 1 || Y > FRows)
        return 0;
    // Only Ch counts, so a cell with colours but character 0 counts as empty.
    for (int32_t x = FColumns; x >= 1; x--)
        if (cell(x, Y).Ch != 0)
            return x;
    return 0;
}

int32_t TComTermBuffer::GetLastLine() const
{
    for (int32_t y = FRows; y >= 1; y--)
        if (GetLineLength(y) > 0)
            return y;
    return 0;
}

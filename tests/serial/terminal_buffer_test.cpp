// The terminal's cell buffer: tab stops, line lengths, scrolling, erasing and what it repaints.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "serial/terminal_buffer.h"

namespace {

struct Rect {
    int32_t left, top, right, bottom;
    bool operator==(const Rect &) const = default;
};

class FakeView : public TComTermView {
public:
    FakeView(int32_t cols, int32_t rows) : cols_(cols), rows_(rows) {}
    int32_t Columns() const override { return cols_; }
    int32_t Rows() const override { return rows_; }
    void InvalidatePortion(int32_t l, int32_t t, int32_t r, int32_t b) override { repainted.push_back({l, t, r, b}); }
    void ScrollCells(bool up) override { scrolls.push_back(up); }
    int32_t cols_, rows_;
    std::vector<Rect> repainted;
    std::vector<bool> scrolls;
};

// Builds a cell whose only varying field is Ch; the other fields are the same for every cell made
// here.
TComTermChar ch(char c)
{
    return TComTermChar{uint8_t(c), 0xFFFFFF, 0, false};
}

class TermBufferTest : public ::testing::Test {
protected:
    // Init runs at once, because the buffer takes the view's size only then and holds no cells
    // before it.
    void make(int32_t cols = 80, int32_t rows = 24)
    {
        view = std::make_unique<FakeView>(cols, rows);
        buf = std::make_unique<TComTermBuffer>(view.get());
        buf->Init();
    }
    // Every row y holds its own letter in every column.
    void fill()
    {
        // Row 1 gets 'A', row 10 'J', row 23 'W' and row 24 'X'; the % 26 starts the alphabet
        // again past row 26.
        for (int32_t y = 1; y <= buf->Rows(); y++)
            for (int32_t x = 1; x <= buf->Columns(); x++)
                buf->SetChar(x, y, ch(char('A' + (y - 1) % 26)));
    }
    std::unique_ptr<FakeView> view;
    std::unique_ptr<TComTermBuffer> buf;
};

} // namespace

TEST_F(TermBufferTest, TabStopsEveryEighthColumnFromOne)
{
    struct Case { int32_t cols, from, next; };
    // Stops lie at 1, 9, 17, ... 73, and NextTab gives the first stop at or after its column, so 1
    // gives 1 and 73 gives 73. From 74 the next stop is 81, which is past 80 columns and gives 0
    // but is valid with 81 columns. Column 0 gives 1 and column 200 gives 0.
    const Case cases[] = {{80, 2, 9}, {80, 1, 1}, {80, 73, 73}, {80, 74, 0}, {81, 74, 81}, {80, 0, 1}, {80, 200, 0}};
    for (auto c : cases) {
        make(c.cols);
        EXPECT_EQ(buf->NextTab(c.from), c.next) << c.cols << " columns, from " << c.from;
    }
    make();
    // A stop added at 5 comes before the default one at 9.
    buf->SetTab(5, true);
    EXPECT_EQ(buf->NextTab(2), 5);
    EXPECT_TRUE(buf->GetTab(5));
    buf->ClearAllTabs();
    EXPECT_EQ(buf->NextTab(1), 0);
    EXPECT_FALSE(buf->GetTab(1));
}

TEST_F(TermBufferTest, LineLengthIsTheLastUsedColumn)
{
    make();
    EXPECT_EQ(buf->GetLineLength(1), 0);
    EXPECT_EQ(buf->GetLastLine(), 0);
    buf->SetChar(1, 1, ch('A'));
    buf->SetChar(2, 1, ch('B'));
    EXPECT_EQ(buf->GetLineLength(1), 2);
    // The length is the highest column written, not a count of cells: one character at column 80
    // makes row 5 80 long.
    buf->SetChar(80, 5, ch('Z'));
    EXPECT_EQ(buf->GetLineLength(5), 80);
    EXPECT_EQ(buf->GetLastLine(), 5);
}

TEST_F(TermBufferTest, ScrollDownLosesTheFirstRowAndClearsTheLast)
{
    make();
    fill();
    // Every row moves up one, so row 2's 'B' is now row 1 and row 24's 'X' is now row 23; the view
    // gets true.
    buf->ScrollDown();
    EXPECT_EQ(buf->GetChar(1, 1).Ch, 'B');
    EXPECT_EQ(buf->GetChar(80, 23).Ch, 'X');
    EXPECT_EQ(buf->GetLineLength(24), 0);
    EXPECT_EQ(view->scrolls, std::vector<bool>{true});
}

TEST_F(TermBufferTest, ScrollUpLosesTheLastRowAndClearsTheFirst)
{
    make();
    fill();
    // Every row moves down one, so 'A' goes to row 2 and row 23's 'W' to row 24; the view gets
    // false.
    buf->ScrollUp();
    EXPECT_EQ(buf->GetLineLength(1), 0);
    EXPECT_EQ(buf->GetChar(1, 2).Ch, 'A');
    EXPECT_EQ(buf->GetChar(80, 24).Ch, 'W');
    EXPECT_EQ(view->scrolls, std::vector<bool>{false});
}

TEST_F(TermBufferTest, EraseScreenClearsFromThePositionAndRepaintsExactlyThat)
{
    make();
    fill();
    // Row 10 keeps columns 1 to 39 and rows 11 to 24 are emptied, so row 10 becomes the last used
    // row. Only those cells are repainted, as two rectangles.
    buf->EraseScreen(40, 10);
    EXPECT_EQ(buf->GetLineLength(10), 39);
    EXPECT_EQ(buf->GetChar(39, 10).Ch, 'J');
    EXPECT_EQ(buf->GetLastLine(), 10);
    EXPECT_EQ(buf->GetLineLength(9), 80);
    const std::vector<Rect> expected = {{40, 10, 80, 10}, {1, 11, 80, 24}};
    EXPECT_EQ(view->repainted, expected);
}

TEST_F(TermBufferTest, EraseLineClearsToTheEndOfTheRow)
{
    make();
    fill();
    buf->EraseLine(5, 3);
    EXPECT_EQ(buf->GetLineLength(3), 4);
    EXPECT_EQ(buf->GetLineLength(4), 80);
    EXPECT_EQ(view->repainted, (std::vector<Rect>{{5, 3, 80, 3}}));
}

TEST_F(TermBufferTest, PositionsOutsideTheBufferAreIgnored)
{
    make();
    fill();
    // Column 0, column 81, row 0, row 25 and far-off points: writes there are dropped and reads
    // give a zero character.
    const int32_t bad[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 25}, {-5, -5}, {1000, 1000}};
    for (auto p : bad) {
        buf->SetChar(p[0], p[1], ch('?'));
        EXPECT_EQ(buf->GetChar(p[0], p[1]).Ch, 0) << p[0] << "," << p[1];
    }
    for (int32_t x : {0, 81, -5, 1000}) {
        buf->SetTab(x, true);
        EXPECT_FALSE(buf->GetTab(x)) << "column " << x;
    }
    buf->EraseLine(81, 1);
    buf->EraseLine(1, 0);
    buf->EraseLine(1, 25);
    EXPECT_EQ(buf->GetLineLength(0), 0);
    EXPECT_EQ(buf->GetLineLength(25), 0);
    EXPECT_EQ(buf->GetLineLength(1), 80);
    EXPECT_EQ(buf->GetLastLine(), 24);
    // A position past the end clears nothing, while one before the start clears every row.
    buf->EraseScreen(500, 30);
    EXPECT_EQ(buf->GetLastLine(), 24);
    buf->EraseScreen(-3, -3);
    EXPECT_EQ(buf->GetLastLine(), 0);
}

TEST_F(TermBufferTest, ResizingTakesTheTerminalsNewSizeAndClearsEverything)
{
    make();
    fill();
    view->cols_ = 132;
    view->rows_ = 30;
    // Until Init the buffer keeps the size its cells were made for.
    EXPECT_EQ(buf->GetChar(100, 1).Ch, 0);
    // The write to row 30 is dropped, so the last used row stays 24.
    buf->SetChar(100, 30, ch('X'));
    EXPECT_EQ(buf->GetLastLine(), 24);
    buf->Init();
    EXPECT_EQ(buf->Columns(), 132);
    EXPECT_EQ(buf->Rows(), 30);
    EXPECT_EQ(buf->GetLastLine(), 0);
    buf->SetChar(132, 30, ch('X'));
    EXPECT_EQ(buf->GetLineLength(30), 132);
    // Stops lie at 121 and 129, so from 122 the next one is 129, which fits inside 132 columns.
    EXPECT_EQ(buf->NextTab(122), 129);
}

TEST_F(TermBufferTest, ABufferWithoutCellsDoesNothing)
{
    // Without Init the buffer has no cells, and every call must then do nothing, not even report a
    // scroll.
    view = std::make_unique<FakeView>(80, 24);
    buf = std::make_unique<TComTermBuffer>(view.get());
    buf->SetChar(1, 1, ch('A'));
    buf->ScrollDown();
    buf->ScrollUp();
    buf->EraseScreen(1, 1);
    buf->EraseLine(1, 1);
    EXPECT_EQ(buf->GetChar(1, 1).Ch, 0);
    EXPECT_EQ(buf->NextTab(1), 0);
    EXPECT_EQ(buf->GetLastLine(), 0);
    EXPECT_TRUE(view->scrolls.empty());
}

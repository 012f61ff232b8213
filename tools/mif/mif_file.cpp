/*
 * Encodes palette-index images as MIF bytes and checks MIF bytes for well-formedness. The layout
 * is a 4-byte header with little-endian width and height, then packets for each row: a count byte
 * n with its top bit clear is followed by n literal indices, while 0x80 | n is followed by one
 * index repeated n times. mif_encode collects pixels as pending literals and flushes them whenever
 * a run of three or more begins and at each row's end. mif_check walks the same packets row by
 * row.
 */
#include "tools/mif/mif_file.h"

namespace {

// Splits n literal bytes into packets of at most MIF_MAX_PACKET; for example, 300 bytes become
// packets of 127, 127 and 46, and an n of 0 writes nothing.
void put_literal(std::vector<uint8_t> &out, const uint8_t *p, int n)
{
    while (n > 0) {
        int k = n < MIF_MAX_PACKET ? n : MIF_MAX_PACKET;
        out.push_back(uint8_t(k));
        out.insert(out.end(), p, p + k);
        p += k;
        n -= k;
    }
}

} // namespace

std::vector<uint8_t> mif_encode(int width, int height, const std::vector<uint8_t> &pixels)
{
    std::vector<uint8_t> out = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
    for (int y = 0; y < height; y++) {
        const uint8_t *row = &pixels[size_t(y) * size_t(width)];
        int literal_start = 0;
        int x = 0;
        while (x < width) {
            int run = 1;
            // A run stops at the row's end, at 127 pixels, or at the first different index.
            while (x + run < width && run < MIF_MAX_PACKET && row[x + run] == row[x])
                run++;
            if (run >= 3) {
                put_literal(out, row + literal_start, x - literal_start);
                out.push_back(uint8_t(0x80 | run));
                out.push_back(row[x]);
                x += run;
                literal_start = x;
            } else {
                x += run;
            }
        }
        // Flushing here keeps every packet within its row.
        put_literal(out, row + literal_start, width - literal_start);
    }
    return out;
}

std::string mif_check(const std::vector<uint8_t> &mif)
{
    if (mif.size() < 4)
        return "shorter than its header";
    int width = mif[0] | mif[1] << 8, height = mif[2] | mif[3] << 8;
    if (width < 1 || width > MIF_MAX_WIDTH || height < 1 || height > MIF_MAX_HEIGHT)
        return "size " + std::to_string(width) + " x " + std::to_string(height) + " outside 1..480 x 1..272";
    size_t at = 4;
    for (int r = 0; r < height; r++) {
        int c = 0;
        do {
            if (at >= mif.size())
                return "ends in row " + std::to_string(r);
            uint8_t n = mif[at++];
            // A run packet carries a single data byte, whatever its count.
            size_t data = (n & 0x80) ? 1 : n;
            if (at + data > mif.size())
                return "ends inside a packet in row " + std::to_string(r);
            at += data;
            // The row's column advances by the packet's low 7 bits for both kinds of packet; the
            // row is complete once it reaches width.
            c += n & 0x7F;
        } while (c < width);
    }
    if (at != mif.size())
        return std::to_string(mif.size() - at) + " bytes after the last row";
    return {};
}

// facegen: draws the picture of the unit's face that the simulator window shows behind its
// display panel and key click areas, and writes it as a JPEG.
//
//   facegen OUTPUT.jpg
//
// Every place below is the window's layout: the display opening lies exactly under the panel,
// the pictured keys and the knob under their click areas. Shapes are signed-distance functions
// sampled 4 x 4 times a pixel, lit from the top left.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "common/output_files.h"
#include "common/tool_io.h"

namespace {

constexpr int W = 550, H = 477;
constexpr int SAMPLES = 4;
constexpr double PI = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};

Rgb operator*(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }
Rgb grey(double v) { return {v, v, v}; }

std::vector<Rgb> s_image(size_t(W) * H, grey(0));

// Distance to a rounded rectangle (x, y, w, h, corner radius); negative inside.
double rounded_rect(double px, double py, double x, double y, double w, double h, double r)
{
    double cx = x + w / 2, cy = y + h / 2;
    double qx = std::fabs(px - cx) - (w / 2 - r), qy = std::fabs(py - cy) - (h / 2 - r);
    double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - r;
}

double circle(double px, double py, double cx, double cy, double r)
{
    return std::hypot(px - cx, py - cy) - r;
}

using Sdf = std::function<double(double, double)>;
using Shade = std::function<Rgb(double, double, double)>;   // x, y, distance

// Paints `shade` over every part of the box (x0, y0)-(x1, y1) that lies inside `sdf`.
void fill(int x0, int y0, int x1, int y1, const Sdf &sdf, const Shade &shade)
{
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, W), y1 = std::min(y1, H);
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            int inside = 0;
            for (int sy = 0; sy < SAMPLES; sy++)
                for (int sx = 0; sx < SAMPLES; sx++)
                    if (sdf(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES) < 0)
                        inside++;
            if (!inside)
                continue;
            double cx = x + 0.5, cy = y + 0.5;
            Rgb &p = s_image[size_t(y) * W + size_t(x)];
            p = mix(p, shade(cx, cy, sdf(cx, cy)), double(inside) / (SAMPLES * SAMPLES));
        }
}

// How much a surface tilted along the shape's edge faces the light (top left): -1..1.
double edge_light(const Sdf &sdf, double x, double y)
{
    double gx = sdf(x + 0.5, y) - sdf(x - 0.5, y), gy = sdf(x, y + 0.5) - sdf(x, y - 0.5);
    double len = std::hypot(gx, gy);
    if (len < 1e-9)
        return 0;
    return -(gx * -0.7071 + gy * -0.7071) / len;
}

// A small, stable grain so the bezel looks moulded rather than flat.
double grain(int x, int y)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double(h >> 16 & 0xff) / 255.0 - 0.5;
}

const Rgb BEZEL = grey(0.205);

void draw_bezel()
{
    auto body = [](double x, double y) { return rounded_rect(x, y, 0, 0, W, H, 16); };
    fill(0, 0, W, H, body, [&](double x, double y, double d) {
        Rgb c = BEZEL + grey(0.012 * grain(int(x), int(y)));
        c = c * (1.0 - 0.06 * (y / H));   // a touch darker towards the bottom
        if (d > -5)                        // raised outer rim
            c = c + grey(0.07 * edge_light(body, x, y) * (1 + d / 5));
        return c;
    });
}

// A recessed opening: an inner chamfer lit from the bottom right, then the opening's own fill.
void recess(double x, double y, double w, double h, double r, double chamfer, const Shade &inner)
{
    auto outer = [=](double px, double py) { return rounded_rect(px, py, x - chamfer, y - chamfer, w + 2 * chamfer, h + 2 * chamfer, r + chamfer); };
    fill(int(x - chamfer - 1), int(y - chamfer - 1), int(x + w + chamfer + 2), int(y + h + chamfer + 2), outer,
         [&](double px, double py, double) { return grey(0.11) + grey(-0.07 * edge_light(outer, px, py)); });
    auto opening = [=](double px, double py) { return rounded_rect(px, py, x, y, w, h, r); };
    fill(int(x - 1), int(y - 1), int(x + w + 2), int(y + h + 2), opening, inner);
}

void draw_display_opening()
{
    // The panel covers (34, 65) 480 x 273 exactly; the glass edge shows only around it.
    recess(34, 65, 480, 273, 0.5, 6, [](double, double, double) { return grey(0.0); });
}

void draw_key(double x, double y)
{
    constexpr double SIZE = 41;
    recess(x, y, SIZE, SIZE, 7, 3, [](double, double, double) { return grey(0.05); });
    auto cap = [=](double px, double py) { return rounded_rect(px, py, x + 2, y + 2, SIZE - 4, SIZE - 4, 6); };
    fill(int(x), int(y), int(x + SIZE + 1), int(y + SIZE + 1), cap, [&](double px, double py, double d) {
        double t = (py - y) / SIZE;
        Rgb c = mix(grey(0.33), grey(0.21), t);
        if (d > -3.5)
            c = c + grey(0.10 * edge_light(cap, px, py) * (1 + d / 3.5));
        // A shallow dish in the middle of the cap catches the light at its lower edge.
        double dish = circle(px, py, x + SIZE / 2, y + SIZE / 2, 12);
        if (dish < 0)
            c = c + grey(-0.025 * (py - (y + SIZE / 2)) / 12 - 0.01);
        return c;
    });
}

void draw_knob(double x, double y)
{
    constexpr double SIZE = 49;
    double cx = x + SIZE / 2, cy = y + SIZE / 2, r = SIZE / 2;
    auto well = [=](double px, double py) { return circle(px, py, cx, cy, r + 3); };
    fill(int(x - 4), int(y - 4), int(x + SIZE + 5), int(y + SIZE + 5), well,
         [&](double px, double py, double) { return grey(0.06) + grey(-0.05 * edge_light(well, px, py)); });
    // Knurled skirt: fine ridges round the rim.
    auto skirt = [=](double px, double py) { return circle(px, py, cx, cy, r - 0.5); };
    fill(int(x), int(y), int(x + SIZE + 1), int(y + SIZE + 1), skirt, [&](double px, double py, double) {
        double a = std::atan2(py - cy, px - cx);
        double ridge = std::cos(a * 40);
        double side = -std::cos(a + PI / 4);   // lit from the top left
        return grey(0.17 + 0.05 * ridge + 0.05 * side);
    });
    // Cap: a brushed top, lighter towards the light.
    auto cap = [=](double px, double py) { return circle(px, py, cx, cy, r - 6); };
    fill(int(x), int(y), int(x + SIZE + 1), int(y + SIZE + 1), cap, [&](double px, double py, double d) {
        double t = ((px - cx) + (py - cy)) / (2 * r);
        Rgb c = grey(0.27 - 0.08 * t);
        double ring = std::sin(std::hypot(px - cx, py - cy) * 2.1);
        c = c + grey(0.008 * ring);
        if (d > -2)
            c = c + grey(0.08 * edge_light(cap, px, py) * (1 + d / 2));
        return c;
    });
    // Index dot.
    auto dot = [=](double px, double py) { return circle(px, py, cx, cy - r + 11, 1.8); };
    fill(int(cx - 4), int(cy - r + 6), int(cx + 5), int(cy - r + 16), dot,
         [](double, double, double) { return grey(0.72); });
}

void draw_screw(double cx, double cy)
{
    constexpr double R = 5.5;
    auto head = [=](double px, double py) { return circle(px, py, cx, cy, R); };
    fill(int(cx - R - 2), int(cy - R - 2), int(cx + R + 3), int(cy + R + 3), head, [&](double px, double py, double d) {
        double t = ((px - cx) + (py - cy)) / (2 * R);
        Rgb c = grey(0.36 - 0.14 * t);
        if (d > -1.2)
            c = c + grey(0.08 * edge_light(head, px, py));
        return c;
    });
    // Cross recess, turned a little as screws are.
    for (double a : {0.35, 0.35 + PI / 2}) {
        double ux = std::cos(a), uy = std::sin(a);
        auto slot = [=](double px, double py) {
            double along = (px - cx) * ux + (py - cy) * uy, across = -(px - cx) * uy + (py - cy) * ux;
            return std::max(std::fabs(along) - 3.6, std::fabs(across) - 0.7);
        };
        fill(int(cx - R), int(cy - R), int(cx + R + 1), int(cy + R + 1), slot,
             [](double, double, double) { return grey(0.08); });
    }
}

void draw_lamp_ring(double x, double y, double size)
{
    double cx = x + size / 2, cy = y + size / 2;
    auto ring = [=](double px, double py) { return circle(px, py, cx, cy, size / 2 + 3); };
    fill(int(x - 4), int(y - 4), int(x + size + 5), int(y + size + 5), ring, [&](double px, double py, double) {
        return grey(0.30) + grey(0.10 * edge_light(ring, px, py));
    });
    recess(x + 1, y + 1, size - 2, size - 2, size / 2 - 1, 1.5, [](double, double, double) { return grey(0.12); });
}

std::string jpeg_bytes()
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = W;
    cinfo.image_height = H;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(W) * 3);
    auto byte = [](double v) { return uint8_t(std::clamp(v * 255.0 + 0.5, 0.0, 255.0)); };
    while (cinfo.next_scanline < cinfo.image_height) {
        const Rgb *src = &s_image[size_t(cinfo.next_scanline) * W];
        for (int x = 0; x < W; x++) {
            row[size_t(x) * 3] = byte(src[x].r);
            row[size_t(x) * 3 + 1] = byte(src[x].g);
            row[size_t(x) * 3 + 2] = byte(src[x].b);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args = tool_arguments(argc, argv, "usage: facegen OUTPUT.jpg\n", 1, 1);
    draw_bezel();
    draw_display_opening();
    for (int x : {24, 104, 184, 264, 344})
        draw_key(x, 416);
    draw_knob(464, 400);
    draw_lamp_ring(48, 16, 25);
    for (auto [x, y] : {std::pair{14.0, 14.0}, {536.0, 14.0}, {14.0, 463.0}, {536.0, 463.0}})
        draw_screw(x, y);
    const std::string error = write_outputs({file_output(args[0], jpeg_bytes())});
    if (!error.empty()) {
        print_failure("facegen", error);
        return 1;
    }
    return 0;
}

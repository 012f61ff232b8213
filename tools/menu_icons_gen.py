#!/usr/bin/env python3
"""Writes menus/images/*.mif: the pictures of the main menu, the EMS set-up menu, the message
boxes and the confirmation screens (50 x 50, the manifold picture 50 x 42), as MIF images
(width, height, run-length packets). The build embeds every menus/images/NAME.mif as
`g_NAME_mif` (menus/menu_images.h).

Each picture is drawn here with a few shapes on a palette-index canvas; the images are the truth
the firmware draws, this script is the truth the images come from.

Usage: tools/menu_icons_gen.py menus/images
"""
import ctypes
import errno
import math
import os
import stat
import struct
import sys

SIZE = 50

# Palette indices (host/core/palette.cpp): basic set, colour cube, greys, extras.
BLACK, WHITE, RED, GREEN, YELLOW, CYAN = 0, 15, 247, 252, 249, 251
GREY, DARK_GREY, LIGHT_GREY = 8, 7, 250
BROWN = 253


def cube(r, g, b):
    """Index of a colour-cube entry; r is one of 14 levels, g of 5, b of 3 (level indices)."""
    return 16 + r * 15 + g * 3 + b - 1


SKY = cube(0, 2, 2)        # 0x0080ff
NAVY = cube(0, 1, 1)       # 0x004080
ORANGE = cube(13, 2, 0)    # 0xff8000
DARK_RED = cube(8, 0, 0)   # 0xa00000


class Canvas:
    def __init__(self, width=SIZE, height=SIZE):
        self.width, self.height = width, height
        self.px = [[BLACK] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def fill(self, inside, c):
        """Every pixel whose centre satisfies inside(x, y)."""
        for y in range(self.height):
            for x in range(self.width):
                if inside(x + 0.5, y + 0.5):
                    self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c, w=1):
        self.rect(x0, y0, x1, y0 + w - 1, c)
        self.rect(x0, y1 - w + 1, x1, y1, c)
        self.rect(x0, y0, x0 + w - 1, y1, c)
        self.rect(x1 - w + 1, y0, x1, y1, c)

    def disc(self, cx, cy, r, c):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c)

    def ring(self, cx, cy, r, w, c):
        self.fill(lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c)

    def arc(self, cx, cy, r0, r1, a0, a1, c):
        """The band between radii r0 and r1 from angle a0 to a1, in degrees clockwise from east;
        a0 above a1 goes across east."""
        def inside(x, y):
            if not r0 ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 ** 2:
                return False
            a = math.degrees(math.atan2(y - cy, x - cx)) % 360
            return a0 <= a <= a1 if a0 <= a1 else a >= a0 or a <= a1
        self.fill(inside, c)

    def line(self, x0, y0, x1, y1, c, w=1.0):
        """A segment of width w between pixel centres."""
        def inside(x, y):
            dx, dy = x1 - x0, y1 - y0
            px, py = x - 0.5 - x0, y - 0.5 - y0
            t = max(0.0, min(1.0, (px * dx + py * dy) / float(dx * dx + dy * dy or 1)))
            ex, ey = px - t * dx, py - t * dy
            return ex * ex + ey * ey <= (w / 2.0) ** 2
        self.fill(inside, c)

    def polygon(self, pts, c):
        def inside(x, y):
            x -= 0.5
            y -= 0.5
            n, odd = len(pts), False
            for i in range(n):
                (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    odd = not odd
            return odd
        self.fill(inside, c)


def icon_msg(k):
    # Information: a white "i" in a blue disc.
    k.disc(25, 25, 24, SKY)
    k.ring(25, 25, 24, 2, WHITE)
    k.disc(25, 13, 4, WHITE)
    k.rect(21, 20, 28, 22, WHITE)
    k.rect(23, 20, 28, 37, WHITE)
    k.rect(20, 37, 31, 40, WHITE)


def icon_confirm(k):
    # Question: a black "?" in a yellow disc.
    k.disc(25, 25, 24, YELLOW)
    k.ring(25, 25, 24, 2, WHITE)
    k.fill(lambda x, y: 7.5 ** 2 <= (x - 25) ** 2 + (y - 17) ** 2 <= 12 ** 2 and
           not (y > 17 and x < 25), BLACK)
    k.rect(22, 27, 28, 32, BLACK)
    k.disc(25, 40, 3.6, BLACK)


def icon_flight_log(k):
    # An open log book with ruled pages and a red ribbon.
    k.polygon([(3, 10), (24, 7), (24, 44), (3, 46)], WHITE)
    k.polygon([(26, 7), (47, 10), (47, 46), (26, 44)], WHITE)
    k.rect(24, 7, 25, 45, GREY)
    for y in range(16, 42, 5):
        k.line(7, y, 20, y - 1, GREY)
        k.line(30, y - 1, 43, y, GREY)
    k.rect(36, 2, 39, 18, RED)
    k.polygon([(36, 18), (39, 18), (37.5, 15)], WHITE)


def icon_waypoint(k):
    # A map pin over its ground ellipse.
    k.fill(lambda x, y: ((x - 25) / 16.0) ** 2 + ((y - 44) / 4.0) ** 2 <= 1, DARK_GREY)
    k.polygon([(13, 22), (37, 22), (25, 45)], RED)
    k.disc(25, 18, 13, RED)
    k.disc(25, 18, 5, WHITE)


def icon_route(k):
    # Legs between three waypoints to a chequered flag.
    pts = [(6, 42), (19, 20), (33, 34)]
    for a, b in zip(pts, pts[1:] + [(43, 12)]):
        k.line(a[0], a[1], b[0], b[1], WHITE, 2.2)
    for x, y in pts:
        k.disc(x + 0.5, y + 0.5, 4.5, CYAN)
    k.rect(42, 3, 43, 20, WHITE)
    for i in range(3):
        for j in range(2):
            k.rect(30 + 4 * i, 3 + 4 * j, 33 + 4 * i, 6 + 4 * j, WHITE if (i + j) % 2 else RED)


def icon_efis(k):
    # An attitude indicator: sky over ground, pitch lines and the yellow aircraft.
    k.fill(lambda x, y: (x - 25) ** 2 + (y - 25) ** 2 <= 23 ** 2, SKY)
    k.fill(lambda x, y: (x - 25) ** 2 + (y - 25) ** 2 <= 23 ** 2 and y > 27 + (x - 25) * 0.25, BROWN)
    k.line(2, 22, 48, 33, WHITE, 1.5)
    for dy, half in ((-8, 5), (-15, 8), (8, 5)):
        k.line(25 - half, 26 + dy - half * 0.25, 25 + half, 26 + dy + half * 0.25, WHITE)
    k.ring(25, 25, 24, 2, WHITE)
    k.rect(9, 25, 19, 27, YELLOW)
    k.rect(31, 25, 41, 27, YELLOW)
    k.rect(24, 25, 26, 27, YELLOW)


def icon_ems(k):
    # A round engine gauge: ticks, red top of the range and the needle.
    k.ring(25, 27, 22, 2, WHITE)
    for a in range(135, 406, 30):
        r = math.radians(a)
        k.line(25 + 15 * math.cos(r), 27 + 15 * math.sin(r), 25 + 19 * math.cos(r), 27 + 19 * math.sin(r),
               RED if a >= 345 else WHITE, 1.6)
    k.arc(25, 27, 16, 18.5, 300, 45, RED)
    k.line(25, 27, 36, 15, ORANGE, 2.5)
    k.disc(25, 27, 3.5, GREY)


def icon_compass(k):
    # A compass rose: cardinal ticks and a needle with its north end red.
    k.ring(25, 25, 23, 2, WHITE)
    for a in range(0, 360, 30):
        r = math.radians(a)
        ln = 6 if a % 90 == 0 else 3
        k.line(25 + (21 - ln) * math.cos(r), 25 + (21 - ln) * math.sin(r), 25 + 21 * math.cos(r),
               25 + 21 * math.sin(r), WHITE, 1.5)
    k.polygon([(25, 6), (30, 25), (20, 25)], RED)
    k.polygon([(25, 44), (30, 25), (20, 25)], WHITE)
    k.disc(25, 25, 2.5, GREY)


def icon_horizon(k):
    # A banked horizon in a square window with the fixed aircraft reference.
    k.rect(2, 2, 47, 47, SKY)
    k.polygon([(2, 33), (47, 17), (47, 47), (2, 47)], BROWN)
    k.line(2, 33, 47, 17, WHITE, 2)
    k.frame(1, 1, 48, 48, WHITE, 2)
    k.rect(10, 24, 20, 26, YELLOW)
    k.rect(30, 24, 40, 26, YELLOW)
    k.disc(25, 25, 2.5, YELLOW)


def icon_gps(k):
    # A satellite: body, two panels and its signal arcs.
    k.polygon([(25, 13), (35, 23), (25, 33), (15, 23)], LIGHT_GREY)
    for (ax, ay), (bx, by) in (((17, 21), (5, 9)), ((33, 25), (45, 37))):
        k.line(ax, ay, bx, by, WHITE, 1)
    k.polygon([(3, 13), (9, 7), (17, 15), (11, 21)], NAVY)
    k.polygon([(33, 29), (39, 23), (47, 31), (41, 37)], NAVY)
    k.line(6, 10, 14, 18, SKY)
    k.line(36, 26, 44, 34, SKY)
    for r in (8, 13):
        k.fill(lambda x, y, r=r: (r - 1.6) ** 2 <= (x - 25) ** 2 + (y - 33) ** 2 <= r * r and
               y > 33 and abs(x - 25) < (y - 33) * 1.1, GREEN)


def icon_timers(k):
    # A stopwatch: crown, case and hand.
    k.rect(21, 1, 29, 4, WHITE)
    k.rect(24, 4, 26, 8, WHITE)
    k.line(39, 9, 43, 5, WHITE, 3)
    k.disc(25, 28, 20, WHITE)
    k.disc(25, 28, 17, BLACK)
    for a in range(0, 360, 30):
        r = math.radians(a)
        k.line(25 + 13 * math.cos(r), 28 + 13 * math.sin(r), 25 + 16 * math.cos(r), 28 + 16 * math.sin(r),
               WHITE, 1.4)
    k.line(25, 28, 33, 18, RED, 2.2)
    k.disc(25, 28, 2.5, RED)


def icon_data_rec(k):
    # A memory card with its gold contacts and a red record dot.
    k.polygon([(10, 4), (33, 4), (41, 12), (41, 46), (10, 46)], GREY)
    k.polygon([(12, 6), (32, 6), (39, 13), (39, 44), (12, 44)], DARK_GREY)
    for i in range(5):
        k.rect(14 + 5 * i, 8, 16 + 5 * i, 15, YELLOW)
    k.disc(25, 32, 7, RED)


def icon_display(k):
    # A screen on its stand, a small horizon on it.
    k.rect(2, 6, 47, 37, WHITE)
    k.rect(5, 9, 44, 34, SKY)
    k.rect(5, 23, 44, 34, BROWN)
    k.rect(5, 22, 44, 22, WHITE)
    k.rect(22, 38, 27, 42, GREY)
    k.rect(14, 43, 35, 45, GREY)


def icon_transponder(k):
    # A transponder box with its code window and radio waves from the antenna.
    k.rect(3, 22, 46, 46, GREY)
    k.rect(6, 26, 31, 35, BLACK)
    for i in range(4):
        k.rect(8 + 6 * i, 28, 11 + 6 * i, 33, GREEN)
    k.disc(39, 31, 3.5, WHITE)
    k.rect(7, 39, 42, 42, DARK_GREY)
    k.rect(24, 8, 25, 21, WHITE)
    for r in (6, 11, 16):
        k.fill(lambda x, y, r=r: (r - 1.6) ** 2 <= (x - 24.5) ** 2 + (y - 8) ** 2 <= r * r and
               abs(y - 8) < abs(x - 24.5) * 0.9, WHITE)


def icon_adc_values(k):
    # Bars of a chart standing on their axes.
    k.rect(4, 4, 5, 45, WHITE)
    k.rect(4, 44, 46, 45, WHITE)
    for i, h in enumerate((14, 26, 19, 34, 9)):
        k.rect(9 + 8 * i, 43 - h, 14 + 8 * i, 43, (GREEN, CYAN, GREEN, YELLOW, GREEN)[i])


def icon_rpm(k):
    # A two-blade propeller on its spinner, with the arc of its turning.
    k.fill(lambda x, y: 21 ** 2 <= (x - 25) ** 2 + (y - 25) ** 2 <= 23 ** 2 and
           not (x > 25 and y < 25), GREY)
    k.polygon([(40, 8), (44, 12), (28, 29), (22, 23)], WHITE)
    k.polygon([(10, 42), (6, 38), (22, 21), (28, 27)], WHITE)
    k.polygon([(39, 4), (46, 11), (44, 13), (37, 6)], YELLOW)
    k.polygon([(11, 46), (4, 39), (6, 37), (13, 44)], YELLOW)
    k.disc(25, 25, 5.5, RED)
    k.polygon([(47, 20), (41, 25), (38, 17)], GREY)


def icon_fuel(k):
    # A fuel can with its spout and a drop.
    k.polygon([(6, 14), (14, 6), (38, 6), (38, 47), (6, 47)], RED)
    k.frame(6, 6, 38, 47, WHITE)
    k.rect(17, 10, 32, 13, BLACK)
    k.line(9, 20, 34, 44, DARK_RED, 3)
    k.line(34, 20, 9, 44, DARK_RED, 3)
    k.line(38, 12, 45, 5, GREY, 3)
    k.fill(lambda x, y: (x - 45) ** 2 + (y - 27) ** 2 <= 3.5 ** 2 or
           (y < 27 and abs(x - 45) < (y - 20) * 0.5), SKY)


def icon_manifold(k):
    # An intake manifold: the plenum and four runners down to the engine.
    k.rect(2, 4, 47, 14, LIGHT_GREY)
    k.frame(2, 4, 47, 14, WHITE)
    for i in range(4):
        x = 6 + 11 * i
        k.rect(x, 15, x + 6, 33, LIGHT_GREY)
        k.rect(x - 2, 33, x + 8, 36, WHITE)
    k.rect(2, 38, 47, 41, GREY)
    k.disc(25, 9, 3, SKY)


def icon_gauge(k):
    # A round instrument: green band, yellow and red ends and the needle.
    k.ring(25, 26, 23, 2, WHITE)
    for a0, a1, c in ((135, 170, RED), (170, 200, YELLOW), (200, 320, GREEN), (320, 360, YELLOW),
                      (0, 45, RED)):
        k.arc(25, 26, 15, 19, a0, a1, c)
    k.line(25, 26, 14, 13, WHITE, 2.5)
    k.disc(25, 26, 3.5, GREY)


def icon_current(k):
    # A lightning bolt in a ring: the current sensor.
    k.ring(25, 25, 23, 2, WHITE)
    k.polygon([(29, 5), (13, 28), (23, 28), (19, 45), (37, 20), (27, 20), (33, 5)], YELLOW)


def icon_altitude(k):
    # An altimeter: dial with its numerals' ticks, long and short hands.
    k.ring(25, 25, 23, 2, WHITE)
    for a in range(0, 360, 36):
        r = math.radians(a - 90)
        k.line(25 + 16 * math.cos(r), 25 + 16 * math.sin(r), 25 + 20 * math.cos(r), 25 + 20 * math.sin(r),
               WHITE, 1.6)
    k.line(25, 25, 25, 8, WHITE, 2.2)
    k.line(25, 25, 35, 31, YELLOW, 3)
    k.disc(25, 25, 2.5, GREY)


def icon_asi(k):
    # An airspeed dial: green and yellow arcs, a red line and the needle.
    k.ring(25, 25, 23, 2, WHITE)
    k.arc(25, 25, 17, 20, 120, 300, GREEN)
    k.arc(25, 25, 17, 20, 300, 350, YELLOW)
    k.line(25 + 16 * math.cos(math.radians(352)), 25 + 16 * math.sin(math.radians(352)),
           25 + 21 * math.cos(math.radians(352)), 25 + 21 * math.sin(math.radians(352)), RED, 2)
    k.line(25, 25, 13, 12, WHITE, 2.2)
    k.disc(25, 25, 2.5, GREY)


def icon_vsi(k):
    # Vertical speed: a climb arrow over a descent arrow beside a scale.
    k.rect(6, 4, 7, 46, WHITE)
    for y in range(4, 47, 7):
        k.rect(8, y, 11, y, WHITE)
    k.polygon([(30, 3), (42, 17), (34, 17), (34, 23), (26, 23), (26, 17), (18, 17)], GREEN)
    k.polygon([(30, 47), (42, 33), (34, 33), (34, 27), (26, 27), (26, 33), (18, 33)], RED)


def icon_volts(k):
    # A battery with its terminals and plus and minus signs.
    k.rect(3, 13, 46, 43, GREY)
    k.rect(6, 16, 43, 40, DARK_GREY)
    k.rect(9, 8, 16, 12, WHITE)
    k.rect(33, 8, 40, 12, WHITE)
    k.rect(10, 27, 18, 29, RED)
    k.rect(13, 24, 15, 32, RED)
    k.rect(31, 27, 39, 29, WHITE)


def icon_oat(k):
    # A thermometer: tube with its scale and a red bulb.
    k.disc(25, 39, 8, WHITE)
    k.rect(20, 3, 30, 36, WHITE)
    k.disc(25, 39, 6, RED)
    k.rect(23, 12, 27, 36, RED)
    for y in range(8, 34, 5):
        k.rect(32, y, 36, y, WHITE)


ICONS = [
    ("msg_icon", icon_msg),
    ("confirm_icon", icon_confirm),
    ("icon_flight_log", icon_flight_log),
    ("icon_waypoint", icon_waypoint),
    ("icon_route", icon_route),
    ("icon_efis", icon_efis),
    ("icon_ems", icon_ems),
    ("icon_compass", icon_compass),
    ("icon_horizon", icon_horizon),
    ("icon_gps", icon_gps),
    ("icon_timers", icon_timers),
    ("icon_data_rec", icon_data_rec),
    ("icon_display", icon_display),
    ("icon_transponder", icon_transponder),
    ("icon_adc_values", icon_adc_values),
    ("icon_rpm", icon_rpm),
    ("icon_fuel", icon_fuel),
    ("icon_manifold", icon_manifold),
    ("icon_gauge", icon_gauge),
    ("icon_current", icon_current),
    ("icon_altitude", icon_altitude),
    ("icon_asi", icon_asi),
    ("icon_vsi", icon_vsi),
    ("icon_volts", icon_volts),
    ("icon_oat", icon_oat),
]

# Pictures other than 50 x 50: (width, height).
SIZES = {"icon_manifold": (50, 42)}


def encode_mif(px):
    """Header, then each row as packets that end at the row's end: runs of three or more equal
    pixels as run packets, the rest as literals."""
    width, height = len(px[0]), len(px)
    out = [width & 0xff, width >> 8, height & 0xff, height >> 8]
    for row in px:
        x, literal = 0, []

        def flush():
            while literal:
                chunk = literal[:127]
                del literal[:127]
                out.append(len(chunk))
                out.extend(chunk)

        while x < width:
            n = 1
            while x + n < width and row[x + n] == row[x] and n < 127:
                n += 1
            if n >= 3:
                flush()
                out += [0x80 | n, row[x]]
            else:
                literal.extend(row[x:x + n])
            x += n
        flush()
    return out


def create_temporary(path):
    """A new, empty file beside `path` that nothing else uses, created exclusively so that no
    file of the user's is ever overwritten, and the descriptor it was created through. The
    temporary is written through that descriptor and never opened again by name: in a folder
    another user may write, the name can be made a link to any file the moment after it is made.
    It is owner-only until it takes its final identity, so that nobody else opens it meanwhile and
    keeps a descriptor that reads what goes into it later."""
    for attempt in range(100):
        name = path + b".%d-%d.part" % (os.getpid(), attempt)
        try:
            return os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o600), name
        except FileExistsError:
            continue
    raise FileExistsError(errno.EEXIST, os.strerror(errno.EEXIST), path)


ACCESS_ACL = "system.posix_acl_access"
DEFAULT_ACL = "system.posix_acl_default"
ACL_USER_OBJ, ACL_GROUP_OBJ, ACL_MASK, ACL_OTHER = 0x01, 0x04, 0x10, 0x20


# What a file system that fixes every file's mode and owner by itself answers a change of either
# (FAT or exFAT mounted for everybody, a FUSE driver without chmod or chown): for a file the script
# made itself that is no failure, and the file keeps what that file system gives every file.
FIXED_BY_FILE_SYSTEM = (errno.EPERM, errno.ENOSYS, errno.ENOTSUP, errno.EOPNOTSUPP)


def set_mode(fd, mode):
    """os.fchmod of a file the script made, where a file system that fixes modes is no failure."""
    try:
        os.fchmod(fd, mode)
    except OSError as e:
        if e.errno not in FIXED_BY_FILE_SYSTEM:
            raise


def take_new_mode(fd, folder, umask):
    """Gives the temporary open at `fd`, made owner-only in `folder`, the permission bits a file
    made anew there gets, as the C++ tools' temporaries get them: those the folder's default ACL
    grants (its owner's, mask's or else owning group's and others' entries; the umask has no say
    there), else 0666 less the umask."""
    try:
        acl = os.getxattr(folder or b".", DEFAULT_ACL)
    except OSError as e:
        if e.errno not in (errno.ENODATA, errno.ENOTSUP):
            raise
        set_mode(fd, 0o666 & ~umask)
        return
    entries = {tag: perm & 7 for tag, perm, _ in struct.iter_unpack("<HHI", acl[4:4 + (len(acl) - 4) // 8 * 8])}
    group = entries.get(ACL_MASK, entries.get(ACL_GROUP_OBJ, 0))
    set_mode(fd, 0o666 & (entries.get(ACL_USER_OBJ, 0) << 6 | group << 3 | entries.get(ACL_OTHER, 0)))


def take_over(fd, old_path, old):
    """Gives the temporary open at `fd` what the file `old_path` (whose os.stat result is `old`)
    holds besides its bytes, as the C++ tools' temporaries get it: its owner and group where this
    user may set them, its extended attributes with its ACL, and its permission bits, never the
    set-id ones, each where the file system does not fix it by itself. The owner comes first, as a
    change of owner drops a file's capabilities."""
    try:
        os.fchown(fd, old.st_uid, old.st_gid)
    except OSError as e:
        if e.errno not in FIXED_BY_FILE_SYSTEM:
            raise
        try:
            os.fchown(fd, -1, old.st_gid)   # a user may still give it another group of their own
        except OSError as e:
            if e.errno not in FIXED_BY_FILE_SYSTEM:
                raise
    try:
        names = os.listxattr(old_path, follow_symlinks=False)
    except OSError as e:
        if e.errno != errno.ENOTSUP:
            raise
        names = []   # a file system without extended attributes: there are none to keep
    for name in names:
        try:
            os.setxattr(fd, name, os.getxattr(old_path, name, follow_symlinks=False))
        except OSError as e:
            # Removed in the meantime, or a security label this user may not set.
            if e.errno not in (errno.ENODATA, errno.EPERM):
                raise
    if ACCESS_ACL not in names:
        # The folder's default ACL gave the new file one that the old file has not.
        try:
            os.removexattr(fd, ACCESS_ACL)
        except OSError as e:
            if e.errno not in (errno.ENODATA, errno.ENOTSUP):
                raise
    set_mode(fd, old.st_mode & 0o777)


def file_id(st):
    return st.st_dev, st.st_ino


def is_file(name, file):
    """Whether `name` is still the file whose file_id is `file`; False where nothing is there, and
    any other failure to look is raised with its reason."""
    try:
        return file_id(os.lstat(name)) == file
    except FileNotFoundError:
        return False


def sync_folder(path):
    """Makes the rename to `path` last through a power cut."""
    fd = os.open(os.path.dirname(path) or b".", os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        os.fsync(fd)
    except OSError as e:
        # A file system that cannot sync a folder has nothing of it waiting to be written.
        if e.errno != errno.EINVAL:
            raise
    finally:
        os.close(fd)


PROC_SUPER_MAGIC = 0x9fa0
_libc = ctypes.CDLL(None, use_errno=True)
_libc.statfs.argtypes = [ctypes.c_char_p, ctypes.c_void_p]


def is_descriptor_link(link):
    """Whether `link` lives in a folder of procfs, where a link (/proc/self/fd/N, reached as
    /dev/stdout or /dev/fd/N) stands for an open descriptor: what it reads as ("pipe:[N]", a file's
    name, "NAME (deleted)") is no path to make a file beside."""
    found = ctypes.create_string_buffer(256)   # struct statfs and to spare; its f_type comes first
    if _libc.statfs(os.path.dirname(link) or b".", found) != 0:
        return False
    return ctypes.c_long.from_buffer(found).value == PROC_SUPER_MAGIC


def own_descriptor(name):
    """The descriptor of this program's own that `name` stands for, or None: an entry of its
    descriptor folder (/proc/PID/fd, reached as /proc/self/fd, /dev/fd or /proc/thread-self/fd).
    Opening such a name again would start a new file description: it would empty what the shell's
    `>>` keeps and write at offset 0 under what the program has printed. Another program's
    descriptor is none of ours. The name need not exist: a descriptor that is not open is the
    write's EBADF."""
    number = os.path.basename(name)
    if not number.isdigit() or len(number) > 9 or (number.startswith(b"0") and number != b"0"):
        return None   # procfs names a descriptor by its number alone
    folder = os.path.realpath(os.path.dirname(name) or b".")
    if folder not in (os.path.realpath(b"/proc/self/fd"), os.path.realpath(b"/proc/thread-self/fd")):
        return None
    return int(number)


def destination(path):
    """Where an output goes, as the C++ tools decide it: (name, replace, old status, descriptor).
    One of this program's own descriptors is written to itself. A link is followed and stays; a
    regular file (or none yet) at its end is replaced by a temporary renamed over it when it is
    the very file the name given opens; anything else (a device, a FIFO, another program's
    descriptor) is written through by the name given, as cp does, so that a pipe gets the bytes
    and a file keeps its inode. Only "no such file" means nothing there: any other failure to look
    (EIO, EACCES) may hide the old file, and is raised with its reason."""
    try:
        given = os.stat(path)
    except FileNotFoundError:
        given = None
    at = path
    for _ in range(40):   # the system's own limit of links in a row
        descriptor = own_descriptor(at)
        if descriptor is not None:
            return path, False, None, descriptor
        # A resolved name that is not the file the name given opens is no name of it (a
        # descriptor's "pipe:[N]" or "NAME (deleted)"): a file made or replaced there would miss
        # what is written to the descriptor. Where no link was followed the two are one name, and
        # a difference is only another program's rename between the looks.
        followed = at != path
        try:
            st = os.lstat(at)
        except FileNotFoundError:
            if followed and given:
                return path, False, None, None
            return at, True, None, None   # nothing there yet, or a folder on the way missing: the temporary says why
        if not stat.S_ISLNK(st.st_mode):
            if stat.S_ISREG(st.st_mode) and (not followed or (
                    given and (given.st_dev, given.st_ino) == (st.st_dev, st.st_ino))):
                return at, True, st, None
            return path, False, None, None
        if is_descriptor_link(at):
            return path, False, None, None
        try:
            target = os.readlink(at)
        except OSError:
            break
        at = os.path.join(os.path.dirname(at), target)
    return path, False, None, None   # a loop of links: the write through it fails with the system's reason


def write_descriptor(fd, data):
    """Writes `data` to this program's own descriptor `fd` in its own mode and at its own offset
    (the shell's `>` from the start, `>>` appended, `<>` over the old bytes from where it stands),
    after what the program has printed so far. A standard output that cannot be flushed keeps its
    bytes, and the script's end, which flushes it again, says so."""
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except OSError:
            pass
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def printable_text(data):
    """The bytes `data` as they may reach a terminal in a message, as the C++ tools show them:
    printable ASCII and whole UTF-8 characters as they are, a backslash doubled, every other byte
    (controls, escapes, broken UTF-8) as \\xHH. A name's bytes are taken as the system gave them,
    UTF-8 or not, under every locale."""
    shown, i = [], 0
    while i < len(data):
        lead = data[i]
        if 0x20 <= lead < 0x7f:
            shown.append(b"\\\\" if lead == 0x5c else data[i:i + 1])
            i += 1
            continue
        length = 4 if lead >= 0xf0 else 3 if lead >= 0xe0 else 2 if lead >= 0xc0 else 0
        try:
            # The strict decoder refuses overlong forms, surrogates and code points past U+10FFFF.
            char = data[i:i + length].decode("utf-8") if length else ""
        except UnicodeDecodeError:
            char = ""
        if char >= "\xa0":   # U+0080..U+009F are controls too
            shown.append(data[i:i + length])
            i += length
        else:
            shown.append(b"\\x%02x" % lead)
            i += 1
    return b"".join(shown)


def arguments():
    """The arguments after the script's name as the system gave them, bytes: a name need not be
    text in the locale's encoding (a UTF-8 folder name under EUC-JP decodes to characters that
    encoding cannot take back), and sys.argv holds them decoded."""
    count = len(sys.argv) - 1
    try:
        with open("/proc/self/cmdline", "rb") as f:
            given = f.read().split(b"\0")[:-1]
        if len(given) >= count:
            return given[len(given) - count:]
    except OSError:
        pass
    return [os.fsencode(a) for a in sys.argv[1:]]


def standard_output_failed(error):
    """Ends the script as every program of the project ends on a standard output that could not
    take its bytes: the system's reason and status 1, never Python's own report at its exit (which
    would try the same bytes again and end with 120)."""
    reason = (error.strerror or str(error)).encode("ascii", "backslashreplace")
    sys.stderr.buffer.write(b"menu_icons_gen.py: cannot write standard output: " + reason + b"\n")
    sys.stderr.buffer.flush()
    os._exit(1)


def main():
    usage = "usage: tools/menu_icons_gen.py [OUT_DIR]   (default menus/images)"
    args = arguments()
    # The first argument that begins with '-' decides; a folder of such a name is given as ./-name.
    option = next((a for a in args if a.startswith(b"-")), None)
    if option in (b"--help", b"-h"):
        try:
            print(usage)
        except OSError as e:   # unbuffered (PYTHONUNBUFFERED), the print itself fails
            standard_output_failed(e)
        return 0
    # An empty name (an unset shell variable) would put the icons into the working folder.
    if option is not None or len(args) > 1 or b"" in args:
        print(usage, file=sys.stderr)
        return 2
    out_dir = args[0] if args else b"menus/images"
    images = []
    for name, draw in ICONS:
        k = Canvas(*SIZES.get(name, (SIZE, SIZE)))
        draw(k)
        images.append((os.path.join(out_dir, name.encode() + b".mif"), bytes(encode_mif(k.px))))
    # Every image is written whole and synced beside its final name first, so a failed run changes
    # nothing. A missing folder is refused, not made, as the other tools do.
    # Only the temporaries this run made are ever removed, each known by its file: another program
    # may have put something else under its name.
    renames = []
    made = {}   # a temporary's name: its (device, inode)
    # A descriptor of each temporary, open until its rename is checked: a file that another program
    # removes meanwhile keeps its inode, so that no file it makes in its place can take the same one.
    held = []
    # Read by setting it and putting it back, before anything is made: the script has no other
    # thread that could make a file meanwhile.
    umask = os.umask(0o077)
    os.umask(umask)
    try:
        for path, data in images:
            final, replace, old, descriptor = destination(path)
            if descriptor is not None:
                # Gone out once written, as down a pipe: a later failure cannot take it back.
                write_descriptor(descriptor, data)
                continue
            if replace:
                fd, part = create_temporary(final)
                made[part] = file_id(os.fstat(fd))
                held.append(os.dup(fd))
                out = open(fd, "wb")
            else:
                out = open(path, "wb")
            with out:
                if old is not None:
                    take_over(out.fileno(), final, old)
                elif replace:
                    take_new_mode(out.fileno(), os.path.dirname(final), umask)
                out.write(data)
                out.flush()
                if replace:
                    os.fsync(out.fileno())
            if replace:
                renames.append((part, final, path))
        replaced = OSError(None, "its temporary was replaced by another program")
        for part, final, path in renames:
            if not is_file(part, made[part]):
                # Renamed into place, that would be the output, and not what was written.
                raise replaced
        for part, final, path in renames:
            os.replace(part, final)
            # The rename moves whatever stands at the temporary's name by then: a swap after the
            # look above has put another program's file in the output's place.
            if not is_file(final, made.pop(part)):
                raise replaced
        synced = set()
        for part, final, path in renames:
            if os.path.dirname(final) not in synced:
                sync_folder(final)
                synced.add(os.path.dirname(final))
    except OSError as e:
        for part, file in made.items():
            try:
                if is_file(part, file):
                    os.remove(part)
            except OSError:
                pass   # one that cannot be looked at or removed stays; the first failure is told
        reason = (e.strerror or str(e)).encode("ascii", "backslashreplace")
        sys.stderr.buffer.write(b"menu_icons_gen.py: cannot write " + printable_text(path) + b": " + reason + b"\n")
        sys.stderr.buffer.flush()
        return 1
    finally:
        for fd in held:
            os.close(fd)
    return 0


if __name__ == "__main__":
    status = main()
    try:
        sys.stdout.flush()
    except OSError as e:
        standard_output_failed(e)
    sys.exit(status)

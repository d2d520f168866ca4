#!/usr/bin/python3
"""An independent pass search on python3-sgp4, for the pass tests.

Usage: reference_passes.py LINE1 LINE2 LAT LON ALT_M FROM_UNIX SECONDS MIN_ELEVATION
Prints one line per pass: AOS, TCA and LOS (seconds since 1970) and the
maximum elevation. Scans every 5 seconds, bisects each crossing and narrows the peak
by ternary search; the look angles are worked out here, from first principles.
"""
import math
import sys

from sgp4.api import Satrec

A = 6378.137
F = 1 / 298.257223563


def gmst(unix):
    t = (unix / 86400.0 + 2440587.5 - 2451545.0) / 36525.0
    seconds = 67310.54841 + (876600.0 * 3600 + 8640184.812866) * t + 0.093104 * t * t - 6.2e-6 * t ** 3
    return math.radians((seconds % 86400.0) / 240.0)


def site_vector(lat, lon, alt_m):
    phi, lam = math.radians(lat), math.radians(lon)
    e2 = F * (2 - F)
    n = A / math.sqrt(1 - e2 * math.sin(phi) ** 2)
    h = alt_m / 1000.0
    return ((n + h) * math.cos(phi) * math.cos(lam), (n + h) * math.cos(phi) * math.sin(lam),
            (n * (1 - e2) + h) * math.sin(phi)), phi, lam


def main():
    line1, line2 = sys.argv[1], sys.argv[2]
    lat, lon, alt, start, span, minimum = (float(a) for a in sys.argv[3:9])
    sat = Satrec.twoline2rv(line1, line2)
    (sx, sy, sz), phi, lam = site_vector(lat, lon, alt)
    epoch_unix = (sat.jdsatepoch - 2440587.5) * 86400.0 + sat.jdsatepochF * 86400.0

    def elevation(unix):
        error, r, _ = sat.sgp4_tsince((unix - epoch_unix) / 60.0)
        if error:
            raise SystemExit('sgp4 error %d at %f' % (error, unix))
        g = gmst(unix)
        x = math.cos(g) * r[0] + math.sin(g) * r[1]
        y = -math.sin(g) * r[0] + math.cos(g) * r[1]
        dx, dy, dz = x - sx, y - sy, r[2] - sz
        up = (math.cos(phi) * math.cos(lam) * dx + math.cos(phi) * math.sin(lam) * dy + math.sin(phi) * dz)
        return math.degrees(math.asin(up / math.sqrt(dx * dx + dy * dy + dz * dz))) - minimum

    def crossing(a, b):
        rising = elevation(a) < 0
        while b - a > 0.01:
            mid = (a + b) / 2
            if (elevation(mid) >= 0) == rising:
                b = mid
            else:
                a = mid
        return b if rising else a

    def peak(a, b):
        while b - a > 0.01:
            m1, m2 = a + (b - a) / 3, b - (b - a) / 3
            if elevation(m1) < elevation(m2):
                a = m1
            else:
                b = m2
        return (a + b) / 2

    step = 5.0
    t = start
    while elevation(t) >= 0:
        t -= step
    h = elevation(t)
    aos = None
    best = None
    while True:
        nt = t + step
        nh = elevation(nt)
        if h < 0 <= nh:
            aos, best = crossing(t, nt), nt
        if aos is not None and nh >= 0 and elevation(best) < nh:
            best = nt
        if aos is not None and h >= 0 > nh:
            los = crossing(t, nt)
            top = peak(max(aos, best - step), min(los, best + step))
            if los >= start and aos <= start + span:
                print('%.3f %.3f %.3f %.4f' % (aos, top, los, elevation(top) + minimum))
            aos = None
        t, h = nt, nh
        if t > start + span and aos is None:
            break


main()

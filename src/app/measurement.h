#pragma once
// The measurement record: one per measurement, tagged with its type. The record always holds
// metric values (%, L/cm, degrees, µm, µm²); the unit mode only changes what is displayed.

#include <array>
#include <cstdint>
#include <string_view>

namespace taviron {

// Measurement types. The numeric values are stored in the database and sent to network clients
// (as the letter 'A' + value), so the order must never change.
enum MType : uint8_t {
    MT_NONE = 0,
    MT_LAMSWSI = 1,
    MT_LAMSMG = 2,
    MT_LAMSDOT = 3,
    MT_LAMSLINE = 4,
    MT_PLATEDOT = 5,
    MT_PLATESDOT = 6,
    MT_NXPixel = 7,
    MT_NXBURL = 8,
    MT_PLATELINE = 9,
    MT_PLATEWSI = 10,
    MT_PLATEWSIAREA = 11,
    MT_PLATEMG = 12,
    MT_FILMDOT = 13,
    MT_FILMCLUSTER = 14,
    MT_FILMSDOT = 15,
    MT_FILMLINE = 16,
    MT_CALDOT = 17,
    MT_END = 18, // end marker, never stored
};

constexpr int MTypeCount = MT_END + 1;

// Fixed display names used by reports, exports and the database window.
inline constexpr std::array<std::string_view, MTypeCount> MTYPENAMES = {
    "NONE",
    "MASK PIXELPATTERN",
    "MASK LINEPATTERN",
    "MASK DOT AREA",
    "MASK LINE WIDTH",
    "PLATE DOT AREA",
    "PLATE DOT AREA ST",
    "PLATE PIXEL",
    "PLATE BURL",
    "PLATE LINE WIDTH",
    "PLATE PIXELPATTERN",
    "PLATE PATTERN AREA",
    "PLATE LINEPATTERN",
    "FILM DOT AREA",
    "FILM DOT CLUSTER",
    "FILM MINI DOTS",
    "FILM LINE WIDTH",
    "CALIBRATION",
    "INVALID",
};

// A type read from outside (database, file) may hold any byte; anything past the end marker is
// treated as the end marker.
constexpr MType toMType(int v) {
    return (v < 0 || v > MT_END) ? MT_END : static_cast<MType>(v);
}

// Display name of a type; "INVALID" for a value outside the table.
constexpr std::string_view mtypeName(int v) {
    return MTYPENAMES[toMType(v)];
}

// Letter that starts the network result line: 'A' for MT_NONE, 'B' for MT_LAMSWSI, ...
constexpr char resultLetter(MType t) {
    return static_cast<char>('A' + toMType(t));
}

// The measurement record. Fields a type does not produce stay 0.
struct TMessung {
    MType aType = MT_NONE;
    double DotArea = 0;    // % (0..100): dot area, structure area or line structure share
    double LCM = 0;        // screen ruling, lines per cm
    double Alpha = 0;      // screen angle, degrees
    double EdgeFaktor = 0; // edge length relative to the circle of equal area, x 100
    double LineWidth = 0;  // µm
    double LineTol = 0;    // µm (± spread); % line structure share for MT_PLATEMG
    double Freq1 = 0;      // lines per cm
    double Freq2 = 0;      // lines per cm
    double Periode1 = 0;   // µm
    double Periode2 = 0;   // µm
    double DiamAvg = 0;    // µm, diameter of the circle of equal area
    double DiamG = 0;      // µm, dots larger than average + tolerance
    double DiamK = 0;      // µm, dots smaller than average - tolerance
    double StdDevDiam = 0; // µm
    double SizeAvg = 0;    // µm²
    double SizeG = 0;      // µm²
    double SizeK = 0;      // µm²
    double StdDevSize = 0; // µm²
    double DSTol = 0;      // %, tolerance separating the G and K classes
    double LineLenght = 0; // line length parameter of a line measurement
    int32_t CountAvg = 0;
    int32_t CountG = 0;
    int32_t CountK = 0;

    // Clears to all zeros, type MT_NONE (before each analysis and each image load).
    void clear() { *this = TMessung{}; }

    bool operator==(const TMessung&) const = default;
};

} // namespace taviron

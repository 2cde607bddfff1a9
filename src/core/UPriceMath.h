#pragma once
// Rounding of prices and figures: to n decimals, halves to the even
// neighbour, computed as nearbyint(x * 10^n) / 10^n so that a value exactly on
// a grid point stays on it.

// False when the scale or the result would not be finite (server data may
// carry any digits); Out is then left alone.
bool TryRoundDecimals(double Value, int Digits, double& Out);

// Rounded value; the value itself when it cannot be rounded.
double RoundDecimals(double Value, int Digits);

// Nearest integer, halves to even; false for a non-finite value or one
// outside the 32-bit range.
bool TryRoundToInt(double Value, int& Out);

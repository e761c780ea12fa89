/*
 * Formats the number of combinations and their estimated size for a length. The size is rounded in
 * 128-bit integer arithmetic, so the digits follow the double's exact binary value.
 */
#include "statisticstext.h"

#include "combination/estimate.h"

#include <cmath>

namespace texts {

namespace {

__extension__ using Wide = unsigned __int128;

// round(|value| * 100) with ties away from zero, computed exactly.
Wide hundredthsRoundedHalfUp(double magnitude)
{
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    // magnitude = mantissa * 2^shift with a 53-bit integer mantissa
    const auto mantissa = static_cast<Wide>(std::ldexp(fraction, 53));
    const int shift = exponent - 53;
    // The mantissa times 100 stays below 2^60, and values under 2^100 shift left by at most 47
    // bits, so 128 bits hold the result.
    const Wide scaled = mantissa * 100;
    if (shift >= 0)
        return scaled << shift;
    // So small a value rounds to 0 anyway, and returning here keeps the shifts below the type's
    // width.
    if (shift <= -120)
        return 0;
    const int right = -shift;
    // Adding half before the shift rounds ties up: 1.625 scales to 162.5 and becomes 163.
    const Wide half = static_cast<Wide>(1) << (right - 1);
    return (scaled + half) >> right;
}

std::string toDecimal(Wide value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

} // namespace

std::string formatTwoDecimals(double value, const std::string& decimalSeparator)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Beyond 2^100 the exact product no longer fits; such values never reach a label.
    if (std::fabs(value) >= 0x1p100)
        return std::to_string(value);
    const Wide hundredths = hundredthsRoundedHalfUp(std::fabs(value));
    // A negative value that rounds to zero loses its sign: -0.001 gives "0" and "00", not "-0" and
    // "00".
    std::string text = (std::signbit(value) && hundredths != 0) ? "-" : "";
    text += toDecimal(hundredths / 100);
    text += decimalSeparator;
    const int cents = static_cast<int>(hundredths % 100);
    text += static_cast<char>('0' + cents / 10);
    text += static_cast<char>('0' + cents % 10);
    return text;
}

std::string statisticsText(int length, const std::string& decimalSeparator, const std::string& lineBreak)
{
    const combination::Estimate estimate = combination::estimateOutput(length);
    return "Počet kombinací: " + std::to_string(estimate.count) + "," + lineBreak + "Přibližná velikost: "
        + formatTwoDecimals(estimate.megabytes, decimalSeparator) + " MB";
}

} // namespace texts

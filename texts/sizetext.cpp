/*
 * Writes byte counts as text, exact or in binary units. Both forms draw their separators from one
 * process-wide format, which starts as plain "." with no grouping until setNumberFormat replaces
 * it.
 */
#include "sizetext.h"

#include <clocale>
#include <cstdio>

namespace texts {

namespace {

NumberFormat& numberFormat()
{
    // Built on first use, so it is ready whenever the first size is written.
    static NumberFormat format;
    return format;
}

std::string grouped(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A separator goes in where the digits left are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5.
        if (k > 0 && (digits.size() - k) % 3 == 0)
            text += numberFormat().thousandsSeparator;
        text += digits[k];
    }
    return text;
}

} // namespace

NumberFormat numberFormatOfEnvironment()
{
    // Copied into a string, because the next setlocale call may overwrite the returned buffer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    NumberFormat format;
    if (std::setlocale(LC_NUMERIC, "")) {
        const std::lconv* conventions = std::localeconv();
        if (conventions->decimal_point && *conventions->decimal_point)
            format.decimalPoint = conventions->decimal_point;
        if (conventions->thousands_sep)
            format.thousandsSeparator = conventions->thousands_sep;
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
    return format;
}

void setNumberFormat(const NumberFormat& format)
{
    numberFormat() = format;
}

std::string binarySizeText(std::uint64_t bytes)
{
    if (bytes < 1024)
        return grouped(bytes) + " B";
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    // Stops at the last unit, so larger counts stay in PiB.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string shown = text;
    if (const std::size_t point = shown.find('.'); point != std::string::npos)
        shown.replace(point, 1, numberFormat().decimalPoint);
    return shown + " " + units[unit];
}

std::string sizeText(std::uint64_t bytes)
{
    const std::string exact = grouped(bytes) + " B";
    if (bytes < 1024)
        return exact;
    return binarySizeText(bytes) + " (" + exact + ")";
}

} // namespace texts

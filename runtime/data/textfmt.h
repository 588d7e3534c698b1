// Number and date text of fields, over the text layer's routines, with the
// few forms the data sets need besides (time of day parsed alone, text cut
// to a number of characters).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/text/strings.h"

namespace rt::data::fmt {

char decimalSeparator();

std::string floatToStr(double v);
std::string formatFloat(std::string_view pattern, double v);
std::string formatDateTime(std::string_view pattern, double days);
std::string dateToStr(int32_t serial);
std::string timeToStr(int32_t msecs);
std::string dateTimeToStr(double days);

// A number written with the given decimal separator; nullopt when none.
std::optional<double> parseFloat(std::string_view s, char decimalSeparator);
std::optional<int64_t> parseInteger(std::string_view s);
std::optional<int32_t> parseDate(std::string_view s);
std::optional<int32_t> parseTime(std::string_view s);  // h:nn[:ss]
std::optional<double> parseDateTime(std::string_view s);

// Letter case as page code names it; the one implementation is
// runtime/text's.
inline std::string upperCase(std::string_view s) { return text::toUpper(s); }
std::string cutToChars(std::string_view s, int n);

}  // namespace rt::data::fmt

/*
 * Converts text to and from the stored form by running a table of replacements over the whole
 * string, each step working on what the earlier ones left.
 */
#include "common/storedtext.h"

#include <utility>

#include "runtime/text/strings.h"

namespace common {
namespace {

using Step = std::pair<std::string_view, std::string_view>;

constexpr Step kDecode[] = {
    {"ї", "є"}, {"Ї", "Є"}, {"Ў", "І"}, {"ў", "і"}, {"#", "ї"},
    {"°", "Ї"}, {"$92", "’"}, {"$91", "`"}, {"$27", "'"},
};

// "єї" becomes "є#" and then "ї#"; decoding turns that into "є#" and then "єї".
constexpr Step kEncode[] = {
    {"ї", "#"}, {"Ї", "°"}, {"є", "ї"}, {"Є", "Ї"}, {"І", "Ў"},
    {"і", "ў"}, {"’", "$92"}, {"`", "$91"}, {"'", "$27"},
};

template <std::size_t N>
std::string apply(std::string_view s, const Step (&steps)[N]) {
  std::string out(s);
  for (const Step& step : steps) rt::text::replaceAllInPlace(out, step.first, step.second);
  return out;
}

}  // namespace

std::string DecodeStoredText(std::string_view s) { return apply(s, kDecode); }

std::string EncodeStoredText(std::string_view s) { return apply(s, kEncode); }

}  // namespace common

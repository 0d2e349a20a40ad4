// Which names an event may carry to the pages.
#include <gtest/gtest.h>

#include "framework/runtime.hpp"

namespace velk::fw {
namespace {

struct NameCase {
  const char* name;
  // A string_view carries its own length, so the last case can hold a NUL byte that a C string
  // would end at.
  std::string_view event;
  bool valid;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class EventName : public ::testing::TestWithParam<NameCase> {};

TEST_P(EventName, IsAcceptedOnlyWithLettersDigitsAndTheFourMarks) {
  EXPECT_EQ(valid_event_name(GetParam().event), GetParam().valid);
}

// Letters and digits of several scripts pass, and so do Devanagari vowel signs; a superscript
// digit, a blank or a joiner does not. Malformed UTF-8 is refused too: "\xc0\xaf" is an overlong
// form of the allowed slash, and "\xe6\x95" lacks its third byte.
INSTANTIATE_TEST_SUITE_P(
    Names, EventName,
    ::testing::Values(
        NameCase{"ascii_with_marks", "a-b/c:d_E9", true},
        NameCase{"latin_accents", "Änderung_été", true},
        NameCase{"arabic", "تحديث_البيانات", true},
        NameCase{"arabic_indic_digits", "حدث١٢٣", true},
        NameCase{"devanagari_with_vowel_signs", "डेटा-बदला", true},
        NameCase{"devanagari_digits", "घटना०१२", true},
        NameCase{"cjk", "数据/变更:更新", true},
        NameCase{"hangul_and_kana", "데이터_データ", true},
        NameCase{"empty", "", false},
        NameCase{"blank", "DATA CHANGED", false},
        NameCase{"ideographic_space", "数据\u3000变更", false},
        NameCase{"dot", "a.b", false},
        NameCase{"arabic_comma", "حدث،تحديث", false},
        NameCase{"zero_width_joiner", "a\u200db", false},
        NameCase{"superscript_digit", "x\u00b2", false},
        NameCase{"emoji", "event\U0001f600", false},
        NameCase{"quote", "x');alert(1);//", false},
        NameCase{"invalid_byte", "a\xff", false},
        NameCase{"overlong_slash", "a\xc0\xaf", false},
        NameCase{"surrogate_half", "a\xed\xa0\x80", false},
        NameCase{"cut_short", "\xe6\x95", false},
        NameCase{"nul", std::string_view("a\0b", 3), false}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velk::fw

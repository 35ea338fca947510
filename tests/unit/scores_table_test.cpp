/*
 * Checks how a score table ranks and trims its records, and how it goes to text and back. Records
 * are added to a table directly or come out of from_text, and are then read per speed through
 * of_speed, best first. Text that is no table must be turned down with the kind of refusal and,
 * for a malformed one, the number of the offending line. The cases share constants but no table,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "scores/score_table.h"

namespace rx::scores {
namespace {

constexpr std::time_t kDay = 86400;
constexpr std::time_t kStart = 1798070400;  // 2026-12-24T00:00:00Z

TEST(ScoreTable, KeepsTheBestTenOfEachSpeedInOrderWithTiesByTheEarlierDate) {
  // Speed 8: points 0 to 14, 7 twice (the later one after), added in a shuffled order.
  std::vector<Record> added;
  // Points rise with the date, so 70 first comes at p = 7, dated kStart + 7 days. With the extra
  // 70 below, speed 8 gets 16 records for ten places: 140 down to 60 with 70 twice fills them, and
  // 50 to 0 drop out.
  for (int p = 0; p < 15; ++p) added.push_back({8, p * 10, 1 + p % 10, kStart + p * kDay});
  added.push_back({8, 70, 3, kStart - kDay});  // 70 earlier than the other 70
  added.push_back({3, 585, 4, kStart});
  // The outcome must not depend on the order of adding; the fixed seed keeps a failure repeatable
  // with the same standard library.
  std::shuffle(added.begin(), added.end(), std::mt19937(7));
  Table t;
  for (const Record& r : added) t.add(r);

  std::vector<int32_t> points;
  for (const Record& r : t.of_speed(8)) points.push_back(r.points);
  EXPECT_EQ(points, (std::vector<int32_t>{140, 130, 120, 110, 100, 90, 80, 70, 70, 60}));
  EXPECT_EQ(t.of_speed(8)[7].date, kStart - kDay) << "the earlier of two equal scores first";
  EXPECT_EQ(t.of_speed(8)[8].date, kStart + 7 * kDay);
  ASSERT_EQ(t.of_speed(3).size(), 1u);
  EXPECT_TRUE(t.of_speed(1).empty());

  // The rank a new record gets, and none for one below the tenth.
  Table copy = t;
  // Ranks count from 1, and 0 means not kept. The 140 already there is dated kStart + 14 days, so
  // one of day 99 comes second. The adds go to a copy because t is still compared with its text
  // below.
  EXPECT_EQ(copy.add({8, 140, 2, kStart + 99 * kDay}), 2) << "a tie ranks after the earlier";
  EXPECT_EQ(copy.add({8, 1000, 2, kStart}), 1);
  EXPECT_EQ(copy.add({8, 5, 2, kStart}), 0);
  EXPECT_EQ(copy.of_speed(8).size(), 10u);

  // The text and back: the same table, and the text itself as a person reads it.
  const std::string text = to_text(t);
  Parsed p = from_text(text);
  ASSERT_EQ(p.kind, Parsed::Kind::table) << p.problem;
  for (int sp = 1; sp <= kSpeedCount; ++sp) EXPECT_EQ(p.table.of_speed(sp), t.of_speed(sp));
  EXPECT_EQ(to_text(p.table), text);
  // Speeds are written in ascending order, so all before the first row of speed 8 is the two head
  // lines and the one record of speed 3.
  EXPECT_EQ(text.substr(0, text.find("8 140")),
            "ringelix scores 1\n"
            "# speed points level date (UTC); the best of each speed first\n"
            "3 585 4 2026-12-24T00:00:00Z\n");
}

TEST(ScoreTable, ATableOfMoreThanTenIsCutToTheBestWhenRead) {
  std::string text = "ringelix scores 1\n";
  // The rows run from worst to best, so a reader that kept just the first ten would end with 9 to
  // 0 instead of 11 to 2.
  for (int k = 0; k < 12; ++k) text += "5 " + std::to_string(k) + " 1 2026-12-24T00:00:00Z\n";
  Parsed p = from_text(text);
  ASSERT_EQ(p.kind, Parsed::Kind::table);
  // Fatal on a mismatch, since front() and back() on an empty list are undefined.
  ASSERT_EQ(p.table.of_speed(5).size(), 10u);
  EXPECT_EQ(p.table.of_speed(5).front().points, 11);
  EXPECT_EQ(p.table.of_speed(5).back().points, 2);
}

TEST(ScoreTable, ATableEditedByHandIsStillTheTable) {
  // What editors leave in a text file: line ends of CR LF, tabs between the fields, blanks
  // at a line's end. Each is the same table; taken for garbage it would be moved aside.
  const Record kept{5, 100, 2, kStart};
  for (const char* text : {
           "ringelix scores 1\r\n5 100 2 2026-12-24T00:00:00Z\r\n",
           "ringelix scores 1\n5\t100\t2\t2026-12-24T00:00:00Z\n",
           "ringelix scores 1 \n 5 100 2 2026-12-24T00:00:00Z \t\n",
           "ringelix scores 1\r\n# a note\r\n\r\n5 100 2 2026-12-24T00:00:00Z\r\n",
       }) {
    Parsed p = from_text(text);
    ASSERT_EQ(p.kind, Parsed::Kind::table)
        << testing::PrintToString(text) << ": line " << p.bad_line << ", " << p.problem;
    EXPECT_EQ(p.table.of_speed(5), std::vector<Record>{kept}) << testing::PrintToString(text);
  }
}

struct BadText {
  const char* name;
  std::string text;
  Parsed::Kind kind;
  // Counted from 1, with comment lines included: "level 11" has its bad row after a comment and
  // expects 3. It is compared only for not_a_table.
  int bad_line;
};
// GoogleTest finds this by argument lookup and shows the name in its messages, where it would
// otherwise dump the struct's bytes.
void PrintTo(const BadText& b, std::ostream* out) {
  *out << b.name;
}

class ScoreTextTest : public ::testing::TestWithParam<BadText> {};

TEST_P(ScoreTextTest, IsNotTakenForATable) {
  Parsed p = from_text(GetParam().text);
  EXPECT_EQ(p.kind, GetParam().kind);
  if (p.kind == Parsed::Kind::not_a_table) {
    EXPECT_EQ(p.bad_line, GetParam().bad_line);
  } else if (p.kind == Parsed::Kind::future_version) {
    // Fits the single newer text in the list, which says 2; a case with another version would need
    // its own expected value.
    EXPECT_EQ(p.version, 2);
  }
}

const std::string kHead = "ringelix scores 1\n";
INSTANTIATE_TEST_SUITE_P(
    Texts, ScoreTextTest,
    ::testing::Values(
        BadText{"empty", "", Parsed::Kind::not_a_table, 1},
        BadText{"garbage",
                "\x7f"
                "ELF\x02\x01\x01\n",
                Parsed::Kind::not_a_table, 1},
        BadText{"another program's", "best 8 585\n", Parsed::Kind::not_a_table, 1},
        BadText{"version 0", "ringelix scores 0\n", Parsed::Kind::not_a_table, 1},
        BadText{"version words", "ringelix scores one\n", Parsed::Kind::not_a_table, 1},
        BadText{"a newer version", "ringelix scores 2\nwhatever 2 means\n",
                Parsed::Kind::future_version, 0},
        BadText{"speed 9", kHead + "9 10 1 2026-12-24T00:00:00Z\n", Parsed::Kind::not_a_table, 2},
        BadText{"speed 0", kHead + "0 10 1 2026-12-24T00:00:00Z\n", Parsed::Kind::not_a_table, 2},
        BadText{"level 11", kHead + "# c\n1 10 11 2026-12-24T00:00:00Z\n",
                Parsed::Kind::not_a_table, 3},
        BadText{"negative points", kHead + "1 -10 1 2026-12-24T00:00:00Z\n",
                Parsed::Kind::not_a_table, 2},
        BadText{"points past 32 bits", kHead + "1 4294967296 1 2026-12-24T00:00:00Z\n",
                Parsed::Kind::not_a_table, 2},
        BadText{"a fifth field", kHead + "1 10 1 2026-12-24T00:00:00Z x\n",
                Parsed::Kind::not_a_table, 2},
        BadText{"31 April", kHead + "1 10 1 2026-04-31T00:00:00Z\n", Parsed::Kind::not_a_table, 2},
        BadText{"a local date", kHead + "1 10 1 2026-12-24 07:00\n", Parsed::Kind::not_a_table, 2},
        BadText{"an escape in a line", kHead + "1 10 1 2026-12-24T00:00:00Z\x1b[2J\n",
                Parsed::Kind::not_a_table, 2},
        BadText{"cut short", kHead + "1 10 1 2026-12-24T00:00", Parsed::Kind::not_a_table, 2}));

}  // namespace
}  // namespace rx::scores

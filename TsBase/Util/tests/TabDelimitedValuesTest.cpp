/*
 * Feeds literal tab-separated texts to the parser and compares the resulting records, column count
 * and error reports with expected values. Rows() flattens a parsed table into nested vectors, so
 * one comparison covers all records. The first test covers accepted input and the second covers
 * text that ends inside a record.
 */
#include "TsBase/Util/TabDelimitedValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Util::TabDelimitedValues;
using Parse = Util::Exception::TabDelimitedValuesParse;

namespace {

std::vector<std::vector<std::string>> Rows(const TabDelimitedValues& t) {
  std::vector<std::vector<std::string>> rows;
  for (unsigned r = 0; r < t.GetRecordCount(); ++r) {
    TabDelimitedValues::Record rec = t.GetRecord(r);
    std::vector<std::string> row;
    for (unsigned i = 0; i < rec.count; ++i) row.push_back(rec[i].StdString());
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(TabDelimitedValues, Parses) {
  using R = std::vector<std::vector<std::string>>;
  // The first line fixes the column count. With three columns, "d\te\nf\tg\th\n" becomes d, "e\nf"
  // and "g\th": a line break ends a record only in its last field, and that field keeps extra
  // tabs.
  struct Case {
    std::string text;
    unsigned columns;
    R rows;
  } cases[] = {
      {"a\tb\nc\td", 2, {{"a", "b"}, {"c", "d"}}},
      {"a\tb\r\n\r\nc\td\n", 2, {{"a", "b"}, {"c", "d"}}},
      {"a\tb\nc\td\te\n", 2, {{"a", "b"}, {"c", "d\te"}}},
      {"a\tb\tc\nd\te\nf\tg\th\n", 3, {{"a", "b", "c"}, {"d", "e\nf", "g\th"}}},
      {"\nx", 1, {{""}, {"x"}}},
      {"x", 1, {{"x"}}},
      {"\t\n\tz", 2, {{"", ""}, {"", "z"}}},
  };
  for (const Case& c : cases) {
    TabDelimitedValues t(c.text.data(), c.text.size());
    EXPECT_EQ(t.GetColumnCount(), c.columns) << c.text;
    EXPECT_EQ(Rows(t), c.rows) << c.text;
  }
  TabDelimitedValues none("", 0);
  EXPECT_EQ(none.GetRecordCount(), 0u);
  EXPECT_EQ(none.GetColumnCount(), 0u);
  // The single record has index 0, so index 1 is past the end and must give an empty record
  // instead of throwing.
  TabDelimitedValues one("a\tb", 3);
  EXPECT_EQ(one.GetRecord(1).fields, nullptr);
  EXPECT_EQ(one.GetRecord(1).count, 0u);
}

TEST(TabDelimitedValues, RejectsShortData) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"a\tb\nc\n", "Expected tab, hit end of data"},
      {"a\tb\nc\t", "Last record did not contain the right amount of fields"},
      {"a\t", "Last record did not contain the right amount of fields"},
  };
  for (const Case& c : cases) {
    // Copied to a buffer of exactly its size so that a read past it shows.
    std::vector<char> bytes(c.text.begin(), c.text.end());
    try {
      TabDelimitedValues t(bytes.data(), bytes.size());
      ADD_FAILURE() << c.text;
    } catch (const Parse& e) {
      EXPECT_EQ(e.Message(), String(c.message)) << c.text;
      EXPECT_EQ(e.File(), String("TsBase/Util/TabDelimitedValues"));
      std::string d = e.getDescription().StdString();
      // The expected ending is 25 characters: the 23-letter exception name between two line
      // breaks.
      EXPECT_EQ(d.substr(d.size() - 25), "\nTabDelimitedValuesParse\n");
    }
  }
}

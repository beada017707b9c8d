/*
 * Checks the saved-value types. SavedText must keep texts of any length, including zero bytes,
 * whether short or long, and copy and move correctly. SavedList must grow, erase and size its
 * storage exactly. SavedMap is an ordered list of key and value pairs that must copy deeply.
 * SavedValue must tell its kinds apart, compare them and look up map entries with findEntry.
 */
#include "ui/savedvars/saved_value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

TEST(SavedText, HoldsTextsOfEveryLengthAcrossTheInlineLimit) {
  // Lengths 0 to 8 sit on both sides of the inline limit, and 15, 16 and 300 are heap sizes. Every
  // index divisible by 3 becomes a zero byte, so length 4 builds "\0bc\0". Size and content must
  // therefore come from the stored length, not from a terminating zero.
  for (std::size_t length : {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 300}) {
    std::string source;
    for (std::size_t i = 0; i < length; ++i) source += static_cast<char>(i % 3 == 0 ? '\0' : 'a' + i % 26);
    SavedText text(source);
    EXPECT_EQ(text.size(), length);
    EXPECT_EQ(text.view(), source);
    EXPECT_EQ(std::string(text), source);
    EXPECT_EQ(text.empty(), length == 0);
    if (length <= 7) {
      // Taken in one load from bytes that others follow: those stay out of it.
      const std::string followed = source + "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
      // Only lengths up to 7 go through shortFollowed. Comparing loaded both with the source and
      // with text proves that none of the 0xFF padding is stored.
      const SavedText loaded = SavedText::shortFollowed(followed.data(), length);
      EXPECT_EQ(loaded.view(), source);
      EXPECT_EQ(loaded, text);
    }
  }
}

TEST(SavedText, CopiesDeeplyAndLeavesMovedFromTextsEmpty) {
  // One source fits inline and one does not, so both storage forms are copied and moved.
  for (const char* source : {"short", "a text well beyond the inline room"}) {
    auto original = std::make_unique<SavedText>(source);
    SavedText copy = *original;
    SavedText assigned;
    assigned = *original;
    // The original is destroyed before the checks, so a copy that shared its storage would fail
    // here.
    original.reset();
    EXPECT_EQ(copy, source);
    EXPECT_EQ(assigned, source);

    SavedText moved = std::move(copy);
    EXPECT_EQ(moved, source);
    EXPECT_TRUE(copy.empty());  // moved-from texts are empty
    copy = "reused";
    EXPECT_EQ(copy, "reused");

    // A self-move must leave the content as it was.
    moved = std::move(moved);
    EXPECT_EQ(moved, source);
  }
}

TEST(SavedText, ComparesByContent) {
  EXPECT_EQ(SavedText("abc"), SavedText(std::string("abc")));
  EXPECT_EQ(SavedText("a longer text, on the heap"), SavedText(std::string("a longer text, on the heap")));
  EXPECT_FALSE(SavedText("abcdefg") == SavedText("abcdefgh"));  // inline against heap
  EXPECT_FALSE(SavedText("abc") == SavedText("abd"));
  // Both start with "a", but the sizes are 3 and 1, so equality compares length and bytes rather
  // than C strings.
  EXPECT_FALSE(SavedText(std::string_view("a\0b", 3)) == SavedText("a"));
  EXPECT_TRUE(SavedText("abc") == "abc");
  EXPECT_TRUE(SavedText("abc") == std::string_view("abc"));
  EXPECT_TRUE(SavedText("abc") == std::string("abc"));
  EXPECT_TRUE(std::string("a text on the heap") == SavedText("a text on the heap"));
  EXPECT_TRUE(SavedText() == "");
}

TEST(SavedText, JoinsWithTextsAsAString) {
  SavedText text("a text on the heap");
  // A SavedText joins with a C string on either side and with a std::string, and the result
  // compares as a string.
  EXPECT_EQ("'" + text + "'", "'a text on the heap'");
  EXPECT_EQ(std::string("<") + SavedText("x") + ">", "<x>");
}

TEST(SavedArray, GrowsAndKeepsItsElements) {
  SavedList list;
  // A thousand heap-sized texts force many regrowths, and each element is checked afterwards for
  // loss or corruption.
  for (int i = 0; i < 1000; ++i) list.push_back(SavedValue(std::to_string(i) + " is a longer text"));
  ASSERT_EQ(list.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(list[static_cast<std::size_t>(i)], SavedValue(std::to_string(i) + " is a longer text"));

  // An element of the array itself, added while the array must grow.
  SavedList self{"first text, long enough for the heap"};
  while (self.size() < self.capacity()) self.push_back(1);
  // The array is exactly full, so this push reallocates. front() is a reference into the old
  // buffer, and that value must still be copied correctly.
  self.push_back(self.front());
  EXPECT_EQ(self.back(), SavedValue("first text, long enough for the heap"));
}

TEST(SavedArray, TakesExactlyTheRoomOfARange) {
  std::vector<SavedValue> items(37, SavedValue(1));
  // Building from a range of 37 elements allocates room for exactly 37, and a copy keeps that
  // exact capacity.
  SavedList list(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  EXPECT_EQ(list.size(), 37u);
  EXPECT_EQ(list.capacity(), 37u);
  SavedList copy = list;
  EXPECT_EQ(copy.capacity(), 37u);
  EXPECT_EQ(SavedList().capacity(), 0u);
}

TEST(SavedArray, ErasesRangesAndMatches) {
  SavedList list{1, 2, 3, 4, 5, 6};
  // Erasing indices 1 and 2 from 1 to 6 removes 2 and 3, and the returned iterator points at 4,
  // the first survivor.
  auto at = list.erase(list.begin() + 1, list.begin() + 3);
  EXPECT_EQ(*at, SavedValue(4));
  EXPECT_EQ(list, (SavedList{1, 4, 5, 6}));
  list.erase(list.begin());
  EXPECT_EQ(list, (SavedList{4, 5, 6}));
  // erase_if returns how many elements it removed. From {4, 5, 6} it drops 4 and 6, so it returns
  // 2.
  EXPECT_EQ(erase_if(list, [](const SavedValue& v) { return v.asNumber() != 5; }), 2u);
  EXPECT_EQ(list, (SavedList{5}));
  list.pop_back();
  EXPECT_TRUE(list.empty());
  // Erasing an empty range of an empty list is allowed and changes nothing.
  list.erase(list.begin(), list.end());
  EXPECT_TRUE(list.empty());
}

TEST(SavedArray, CopiesDeeplyAndLeavesMovedFromArraysEmpty) {
  SavedMap map{{"a", 1}, {"b", SavedList{"x", SavedMap{{"c", true}}}}};
  SavedMap copy = map;
  // Map entries are reached by position, and .second is the value. The nested list is changed only
  // in map, so the copy must keep "x".
  map[1].second.asList()[0] = "changed";
  EXPECT_EQ(copy[1].second.asList()[0], SavedValue("x"));
  EXPECT_FALSE(copy == map);

  SavedMap moved = std::move(copy);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(moved.size(), 2u);
  // A moved-from map is empty and can be filled again.
  copy.emplace_back("again", 2);
  EXPECT_EQ(copy.size(), 1u);
}

TEST(SavedValue, TellsKindsApart) {
  EXPECT_TRUE(SavedValue().isNull());
  EXPECT_TRUE(SavedValue(true).isBool());
  EXPECT_TRUE(SavedValue(1.5).isNumber());
  EXPECT_TRUE(SavedValue("t").isText());
  EXPECT_TRUE(SavedValue(SavedList{}).isList());
  EXPECT_TRUE(SavedValue(SavedMap{{"k", 1}}).isMap());

  // Equality checks the kind first, so number 1 differs from true and from the text "1", and an
  // empty list differs from an empty map.
  EXPECT_FALSE(SavedValue(1) == SavedValue(true));
  EXPECT_FALSE(SavedValue(1) == SavedValue("1"));
  EXPECT_FALSE(SavedValue(SavedList{}) == SavedValue(SavedMap{}));
  EXPECT_EQ(SavedValue(SavedList{1, "a"}), SavedValue(SavedList{1, "a"}));

  SavedValue list(SavedList{1, 2});
  SavedValue taken = std::move(list);
  EXPECT_TRUE(list.isList());  // still a valid, empty list
  EXPECT_TRUE(list.asList().empty());
  EXPECT_EQ(taken.asList().size(), 2u);
}

TEST(SavedValue, FindsMapEntries) {
  SavedMap map{{"a", 1}, {"b", 2}};
  // findEntry returns a pointer to the value for a key, or nullptr when no entry has that key.
  ASSERT_NE(findEntry(map, "b"), nullptr);
  EXPECT_EQ(*findEntry(map, "b"), SavedValue(2));
  EXPECT_EQ(findEntry(map, "c"), nullptr);
}

}  // namespace
}  // namespace quillmark

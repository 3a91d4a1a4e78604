// The dialog's watermark list: descriptions that read back as the page
// resource reads them, the capacity, and looks that are refused.
#include "WatermarkList.h"

#include <gtest/gtest.h>

using jp::WatermarkList;
using jp::WatermarkLook;

// Round-trips one look through Describe and Read; the text holds a comma and the angle is
// negative, so Read must not split the text at its comma and must keep the sign.
TEST(WatermarkList, ADescriptionReadsBackAsWritten) {
  WatermarkLook look;
  look.text = "Draft, not final";
  look.font = "Times-Roman";
  look.size = 96;
  look.angle = -30;
  look.gray = 128;
  const WatermarkLook back = WatermarkList::Read(WatermarkList::Describe(look));
  EXPECT_EQ(look.text, back.text);
  EXPECT_EQ(look.font, back.font);
  EXPECT_EQ(look.size, back.size);
  EXPECT_EQ(look.angle, back.angle);
  EXPECT_EQ(look.gray, back.gray);
}

TEST(WatermarkList, AddsUpToCapacityWithFreeIdentifiers) {
  WatermarkList list({{"1", "0,0,0,0,0,0,0,0,0,450,0,0,72,Helvetica,One"},
                      {"3", "0,0,0,0,0,0,0,0,0,450,0,0,72,Helvetica,Three"}});
  WatermarkLook look;
  look.text = "New";
  ASSERT_TRUE(list.Add(look));
  // Identifiers "1" and "3" are taken, so the new mark gets the lowest free one, "2", and is
  // appended at the back.
  EXPECT_EQ("2", list.Marks().back().first);
  while (list.Size() < jp::kWatermarkCapacity) ASSERT_TRUE(list.Add(look));
  std::string why;
  EXPECT_FALSE(list.Add(look, &why));
  EXPECT_EQ("the list is full", why);
  // Removing index 0 frees identifier "1", which the next Add takes ahead of any higher free
  // number.
  ASSERT_TRUE(list.Remove(0));
  EXPECT_TRUE(list.Add(look));
  EXPECT_EQ("1", list.Marks().back().first);
  // The list is full again here, so valid indexes run from 0 to capacity minus one and an index
  // equal to the capacity is refused.
  EXPECT_FALSE(list.Remove(jp::kWatermarkCapacity));
}

TEST(WatermarkList, RefusesLooksThatWouldNotPrintSoundly) {
  WatermarkLook base;
  base.text = "Draft";
  struct Case {
    const char* what;
    WatermarkLook look;
  } cases[] = {
      {"empty text",
       [&] {
         auto l = base;
         l.text.clear();
         return l;
       }()},
      {"control character",
       [&] {
         auto l = base;
         l.text = "a\nb";
         return l;
       }()},
      {"font with a space",
       [&] {
         auto l = base;
         l.font = "Times Roman";
         return l;
       }()},
      {"font that closes",
       [&] {
         auto l = base;
         l.font = "X)";
         return l;
       }()},
      {"too long",
       [&] {
         auto l = base;
         l.text = std::string(250, 'x');
         return l;
       }()},
      {"tiny",
       [&] {
         auto l = base;
         l.size = 1;
         return l;
       }()},
  };
  // One stored mark gives Edit(0) a target to refuse changes to.
  WatermarkList list({{"1", WatermarkList::Describe(base)}});
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(list.Add(c.look, &why)) << c.what;
    EXPECT_FALSE(list.Edit(0, c.look)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // Every refused Add and Edit leaves the list as it was: one mark, still reading back as "Draft".
  EXPECT_EQ(1u, list.Size());
  EXPECT_EQ("Draft", WatermarkList::Read(list.Marks()[0].second).text);
}

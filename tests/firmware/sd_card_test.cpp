// Card names as the unit compares them: in any letter case.
#include <gtest/gtest.h>

#include "unitdata/sd_card.h"

TEST(CardNames, LettersBecomeUpperCaseOnly)
{
    const char *in = "route-07.ert az{`@[~";
    const char *want = "ROUTE-07.ERT AZ{`@[~";
    for (int i = 0; in[i]; i++)
        EXPECT_EQ(sd_char_upper(in[i]), want[i]) << "character " << in[i];
    EXPECT_EQ(sd_char_upper(char(0xE9)), char(0xE9));
}

TEST(CardNames, NamesAndEndingsMatchInAnyLetterCase)
{
    struct Case { const char *a, *b; bool equal, a_ends_in_b; };
    const Case cases[] = {
        {"temp.ert", "TEMP.ERT", true, true},
        {"TEMP.ERTX", "TEMP.ERT", false, false},   // one name longer than the other
        {"TEMP.ER", "TEMP.ERT", false, false},     // and shorter
        {"page1.Mif", "MIF", false, true},
        {"MI", "MIF", false, false},               // shorter than the ending
        {"notes.txt", "MIF", false, false},
        {"a{", "A[", false, false},                // only letters change case
        {"", "", true, true},
        {"X", "", false, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sd_name_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(sd_name_equal(c.b, c.a), c.equal) << c.b << " / " << c.a;
        EXPECT_EQ(sd_name_ends_in(c.a, c.b), c.a_ends_in_b) << c.a << " / " << c.b;
    }
}

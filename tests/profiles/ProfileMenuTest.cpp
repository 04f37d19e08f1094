/*
 * Checks the menu that switches profiles and the button label derived from it. The menu is built
 * from the active profile number and a text lookup, and the label then follows whichever entry is
 * checked.
 */
#include "profiles/ProfileMenu.h"

#include "tests/profiles/ProfilesTestSupport.h"

using namespace qm::profiles;

namespace {

TEST(ProfileMenuTest, DefaultEntrySeparatorThenOneEntryPerProfileWithTheActiveChecked) {
    const auto text = qm::profiles_test::fakeLanguage();
    const auto menu = buildProfileMenu(1, text);
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[0].command, 9000);
    EXPECT_EQ(menu[0].text, "<DEFAULT_PROFILE_NAME>");
    EXPECT_TRUE(menu[1].separator());
    const char* names[] = {"<PROFILE_1>", "<PROFILE_2>", "<PROFILE_3>"};
    for (int p = 0; p < 3; ++p) {
        // The commands start at 9001 because 9000 is the default entry, so profile p has command
        // 9001 + p and sits at index 2 + p, after the separator.
        EXPECT_EQ(menu[2 + p].command, 9001 + p);
        EXPECT_EQ(menu[2 + p].text, names[p]);
        EXPECT_EQ(menu[2 + p].checked, p == 1);
    }
    EXPECT_FALSE(menu[0].checked);
}

TEST(ProfileMenuTest, CaptionAndTooltipFollowTheCheckedEntry) {
    const auto text = qm::profiles_test::fakeLanguage();
    struct Case {
        int active;
        std::string caption;
    };
    // Profiles -1 and 3 lie outside 0 to 2, so no entry is checked: the caption is empty and the
    // tooltip keeps only its prefix.
    for (const Case& c :
         {Case{0, "<PROFILE_1>"}, Case{2, "<PROFILE_3>"}, Case{-1, ""}, Case{3, ""}}) {
        const ProfileButtonLabel label =
            profileButtonLabelFor(buildProfileMenu(c.active, text), text);
        EXPECT_EQ(label.caption, c.caption) << c.active;
        EXPECT_EQ(label.tooltip, "Profile: " + c.caption) << c.active;
    }
}

}  // namespace

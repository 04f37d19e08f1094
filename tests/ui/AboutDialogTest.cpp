// The About dialog names the program and the version the build declares, in
// every language.
#include <gtest/gtest.h>

#include <QLabel>

#include "ui/AboutDialog.h"

namespace qm::ui {
namespace {

TEST(AboutDialog, ShowsTheProjectVersionWhateverTheLanguage) {
    QString language = "en";
    AboutDialog about([&language](const char* key) { return language + ":" + key; }, nullptr);
    about.show();
    const auto* version = about.findChild<QLabel*>("aboutVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->isVisible());
    EXPECT_EQ(version->text(), QStringLiteral("quillmap " QUILLMAP_PROJECT_VERSION));

    language = "de";
    about.refreshTexts();
    EXPECT_EQ(about.findChild<QLabel*>("aboutIntro")->text(), "de:GUANYU_JIESHAO");
    EXPECT_EQ(version->text(), QStringLiteral("quillmap " QUILLMAP_PROJECT_VERSION));
}

}  // namespace
}  // namespace qm::ui

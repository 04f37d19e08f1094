// The shipped udev rule grants the logged-in user access to the hidraw nodes of
// the two keyboards and to nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kRuleFile = std::string(QUILLMAP_SOURCE_DIR) + "/packaging/70-quillmap.rules";

using Assignment = std::pair<std::string, std::string>;  // key+operator, value

// One rule line as its key-operator-value triples; false if the line is not
// made only of well-formed, comma-separated triples.
bool parseRule(const std::string& line, std::vector<Assignment>& out) {
    static const std::regex triple(
        R"re(^\s*([A-Za-z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::string rest = line;
    std::smatch m;
    while (!rest.empty()) {
        if (!std::regex_search(rest, m, triple)) {
            return false;
        }
        out.emplace_back(m[1].str() + m[2].str(), m[3].str());
        rest = m.suffix().str();
    }
    return !out.empty();
}

TEST(UdevRule, TagsExactlyTheTwoKeyboardsHidrawNodesForTheSeat) {
    std::ifstream in(kRuleFile);
    ASSERT_TRUE(in) << kRuleFile;
    std::set<std::pair<std::string, std::string>> pairs;
    int rules = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') {
            continue;
        }
        ASSERT_NE(line.back(), '\\') << "no continued lines: " << line;
        ++rules;
        std::vector<Assignment> fields;
        ASSERT_TRUE(parseRule(line, fields)) << line;
        std::string vendor, product;
        bool hidraw = false, uaccess = false;
        for (const auto& [key, value] : fields) {
            if (key == "KERNEL==") {
                EXPECT_EQ(value, "hidraw*") << line;
                hidraw = true;
            } else if (key == "ATTRS{idVendor}==") {
                vendor = value;
            } else if (key == "ATTRS{idProduct}==") {
                product = value;
            } else if (key == "TAG+=") {
                EXPECT_EQ(value, "uaccess") << line;
                uaccess = true;
            } else {
                // MODE, GROUP, OWNER, RUN, ... would widen or change the grant.
                ADD_FAILURE() << "unexpected " << key << "\"" << value << "\" in: " << line;
            }
        }
        EXPECT_TRUE(hidraw) << line;
        EXPECT_TRUE(uaccess) << line;
        EXPECT_EQ(fields.size(), 4u) << line;
        pairs.emplace(vendor, product);
    }
    EXPECT_EQ(rules, 2);
    const std::set<std::pair<std::string, std::string>> expected = {{"0c45", "5004"},
                                                                    {"320f", "5000"}};
    EXPECT_EQ(pairs, expected);
}

TEST(UdevRule, ParserRejectsWhatItCannotRead) {
    std::vector<Assignment> f;
    EXPECT_FALSE(parseRule(R"(KERNEL=="hidraw*" TAG+="uaccess")", f));  // missing comma
    f.clear();
    EXPECT_FALSE(parseRule(R"(KERNEL==hidraw*)", f));  // unquoted
    f.clear();
    EXPECT_TRUE(parseRule(R"(KERNEL=="hidraw*", MODE="0666")", f));
    EXPECT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1], Assignment("MODE=", "0666"));
}

}  // namespace

// The example program's sample form is the one the builder makes. With
// KB_WRITE_SAMPLE_FORM set in the environment the test writes the file
// afresh instead (how examples/sample.frm was made).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/sample_form.h"

TEST(SampleForm, CommittedFileIsTheBuildersForm) {
    const std::string path = std::string(KB_SOURCE_DIR) + "/examples/sample.frm";
    const std::vector<uint8_t> built = fb::buildForm(fb::sampleGridForm());
    if (std::getenv("KB_WRITE_SAMPLE_FORM") != nullptr) {
        ASSERT_TRUE(fb::writeBytes(built, path));
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(stored, built);
}

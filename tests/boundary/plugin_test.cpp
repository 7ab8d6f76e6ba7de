// Drives the loaded plug-in only through the public header, as a host does.
#include <gtest/gtest.h>

#include <memory>

#include "support/entity_builder.h"
#include "support/log_capture.h"
#include "support/plugin_library.h"

using namespace testing_support;

namespace {

// Converts whole entities in both directions through a freshly loaded library and checks result
// bits and output text together. Each test fills an EntityBuilder, passes it to convertTo or
// convertFrom, reads the output Entity and then hands it back to release. The output has to be
// read before that release, since its buffers go with it.
class Plugin : public ::testing::Test {
protected:
    // A fresh load per test: the library's process-wide state starts anew.
    void SetUp() override {
        plugin = std::make_unique<PluginLibrary>();
        LogCapture::take();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp failed, and then plugin may still be null.
        if (plugin) plugin->setLoggerCallback(nullptr);
        plugin.reset();
    }
    std::unique_ptr<PluginLibrary> plugin;
};

TEST_F(Plugin, DecodesAndEncodesAnExchange) {
    EntityBuilder in;
    // The raw '=' and '&' make this body fail the format check, so decoding leaves it empty and
    // sets the format fault, while the search path and cookie still convert.
    in.set(&Entity::requestBody, "name=J%C3%B6rg&x=1")
        .set(&Entity::searchPath, "q%3Da+b")
        .setList(&Entity::requestCookies, {{"id", "a%2Fb"}});
    Entity *out = nullptr;
    EXPECT_EQ(plugin->convertTo(in.get(), &out, nullptr, nullptr),
              DFE_KIND_SEARCH_PATH | DFE_KIND_REQUEST_COOKIES | DFE_FAULT_INCORRECT_INPUT_FORMAT |
                  DFE_FAULT_EMPTY_ENTITY_FIELD);
    EXPECT_EQ(out->requestBody.data, nullptr);
    EXPECT_EQ(textOf(out->searchPath), "q=a b");
    EXPECT_EQ(textOf(convertedAt(out->requestCookies, 0).value), "a/b");
    plugin->release(out);

    out = nullptr;
    // Encoding has no such check, so the same body now converts. Its '%' is escaped like other
    // reserved bytes: "%C3" becomes "%25C3".
    EXPECT_EQ(plugin->convertFrom(in.get(), &out, nullptr, nullptr),
              DFE_KIND_REQUEST_BODY | DFE_KIND_SEARCH_PATH | DFE_KIND_REQUEST_COOKIES |
                  DFE_FAULT_EMPTY_ENTITY_FIELD);
    EXPECT_EQ(textOf(out->requestBody), "name%3DJ%25C3%25B6rg%26x%3D1");
    plugin->release(out);
}

TEST_F(Plugin, NoInputEntityIsWrongUsage) {
    Entity *out = nullptr;
    EXPECT_EQ(plugin->convertTo(nullptr, &out, nullptr, nullptr), DFE_FAULT_WRONG_USAGE);
    EXPECT_EQ(plugin->convertFrom(nullptr, &out, nullptr, nullptr), DFE_FAULT_WRONG_USAGE);
    EXPECT_EQ(out, nullptr);
    // Releasing null has to be harmless, as a host may release whatever its pointer holds.
    plugin->release(nullptr);
}

TEST_F(Plugin, LargeBinaryBodyRoundTripsThroughTheBoundary) {
    std::string body(16u << 20, '\0');
    // Cycles through the values 1 to 255: i = 254 gives 255 and i = 255 gives 1 again, so a zero
    // byte never occurs.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(1 + i % 255);
    EntityBuilder in;
    in.set(&Entity::responseBody, body);
    Entity *encoded = nullptr;
    ASSERT_EQ(plugin->convertFrom(in.get(), &encoded, nullptr, nullptr),
              DFE_KIND_RESPONSE_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD);
    EntityBuilder again;
    again.set(&Entity::responseBody, textOf(encoded->responseBody));
    plugin->release(encoded);
    Entity *decoded = nullptr;
    ASSERT_EQ(plugin->convertTo(again.get(), &decoded, nullptr, nullptr),
              DFE_KIND_RESPONSE_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two 16 MiB strings.
    EXPECT_TRUE(textOf(decoded->responseBody) == body);
    plugin->release(decoded);
}

}  // namespace

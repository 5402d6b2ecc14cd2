// Runs in a process of its own: nothing here may call vorpel::init or construct a manifest
// type before the reads under test, since registration is process-wide and permanent.
#include <gtest/gtest.h>

#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/Product.h"
#include "reflection/TypeInfo.h"

namespace {

TEST(ProductManifestBeforeInit, IsReadInFullNotAsAnEmptyProduct) {
    // Nothing registered the product manifest map yet: read as-is it would be "nothing".
    ASSERT_EQ(reflection::TypeInfo::getMutable<vorpel::ProductManifest>().variant.kind,
              static_cast<std::uint32_t>(reflection::TypeKind::Primitive));

    vorpel::product product = vorpel::product::fromVorpelManifestContents(
        R"({"launcher-core": [{"version": {"name": "2.0"}, "availability": {"progress": 100}}]})");
    ASSERT_TRUE(product.components.has_value());
    ASSERT_EQ(product.components->count("launcher-core"), 1u);
    ASSERT_EQ(product.components->at("launcher-core").size(), 1u);
    EXPECT_EQ(product.components->at("launcher-core")[0].version.name, "2.0");

    // Still strict: an unknown member is an error, not silently dropped.
    EXPECT_FALSE(vorpel::readProductManifest(R"({"c": [{"bogus": 1}]})").has_value());
    vorpel::init();  // a later init changes nothing
    EXPECT_TRUE(vorpel::readProductManifest("{}").has_value());
}

}  // namespace

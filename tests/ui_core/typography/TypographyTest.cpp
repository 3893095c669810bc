// Typography roles resolve to the embedded fonts, each typeface parsed once, and the
// resource index holds the ten font files in their order with their names and sizes.
#include "ui_core/FontCatalog.h"
#include "ui_core/Typography.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
using DesignTokens::Typography::Role;
using ui_core::FontCatalog;
using ui_core::FontWeight;

// Each role is resolved through make() and compared with the catalogue's own typeface object. The
// expected sizes show the scaling: Nunito roles come out 1.07 times their nominal size, so 12
// becomes 12.84 and a line height of 18 becomes 19.26, while the Space Mono role stays at 13 and
// 18.
TEST(Typography, RolesResolveToTheEmbeddedFaces)
{
    struct Case
    {
        const char* name;
        const Role& role;
        juce::Typeface::Ptr typeface;
        float height, lineHeight;
    };
    const Case cases[] = {
        { "body_small", DesignTokens::Typography::body_small(), FontCatalog::nunitoRegular(), 12.84f, 19.26f },
        { "body", DesignTokens::Typography::body(), FontCatalog::nunitoRegular(), 16.05f, 23.54f },
        { "heading_medium", DesignTokens::Typography::heading_medium(), FontCatalog::nunitoSemiBold(), 17.12f, 25.68f },
        { "button", DesignTokens::Typography::button(), FontCatalog::nunitoSemiBold(), 17.12f, 25.68f },
        { "mono_body", DesignTokens::Typography::mono_body(), FontCatalog::monoRegular(), 13.0f, 18.0f },
    };
    for (const auto& c : cases)
    {
        const auto text = ui_core::typography::make(c.role);
        // Both sides are reference-counted pointers, so this tests identity, not equal names: a
        // second parse of the same font file would fail here.
        EXPECT_EQ(text.font.getTypefacePtr(), c.typeface) << c.name;
        EXPECT_NEAR(text.font.getHeight(), c.height, 1.0e-4f) << c.name;
        EXPECT_NEAR(text.lineHeight, c.lineHeight, 1.0e-4f) << c.name;
        EXPECT_EQ(text.tracking, 0.0f) << c.name;
    }

    const auto small = ui_core::typography::make(DesignTokens::Typography::body_small());
    // These names are read back from the font itself, so they show that the embedded data behind
    // the shared pointer really is the intended family and style.
    EXPECT_EQ(small.font.getTypefaceName(), "Nunito");
    EXPECT_EQ(small.font.getTypefaceStyle(), "Regular");
    const auto mono = ui_core::typography::make(DesignTokens::Typography::mono_body());
    EXPECT_EQ(mono.font.getTypefaceName(), "Space Mono");
}

// Covers family and weight pairs with no face of their own. Most land on Inter Regular, even Inter
// Bold and Inter SemiBold, but Space Mono SemiBold stays in its family and becomes Mono Regular.
// The last rows are pairs that do have a face, so the fallback can't swallow them unnoticed.
TEST(Typography, UnknownFamilyOrWeightFallsBackToInterRegular)
{
    struct Case
    {
        std::uint8_t family, weight;
        // The height follows the role's family and not the face that was found: Nunito with weight
        // 7 is drawn in Inter Regular yet is still scaled to 10.7.
        float expectedHeight;
        juce::Typeface::Ptr typeface;
    };
    const Case cases[] = {
        { Role::Nunito, 7, 10.0f * 1.07f, FontCatalog::interRegular() },
        { Role::Inter, Role::Bold, 10.0f, FontCatalog::interRegular() },
        { Role::Inter, Role::SemiBold, 10.0f, FontCatalog::interRegular() },
        { 9, Role::Regular, 10.0f, FontCatalog::interRegular() },
        { Role::SpaceMono, 4, 10.0f, FontCatalog::interRegular() },
        { Role::SpaceMono, Role::Bold, 10.0f, FontCatalog::monoBold() },
        { Role::SpaceMono, Role::SemiBold, 10.0f, FontCatalog::monoRegular() },
        { Role::Nunito, Role::Bold, 10.0f * 1.07f, FontCatalog::nunitoBold() },
        { Role::Nunito, Role::Medium, 10.0f * 1.07f, FontCatalog::nunitoMedium() },
    };
    for (const auto& c : cases)
    {
        // Tracking and flag get values other than zero so that a make() that dropped them on the
        // fallback path would be noticed.
        Role role;
        role.family = c.family;
        role.weight = c.weight;
        role.size = 10.0f;
        role.lineHeight = 12.0f;
        role.tracking = 0.05f;
        role.flag = 3;
        const auto text = ui_core::typography::make(role);
        EXPECT_EQ(text.font.getTypefacePtr(), c.typeface) << int(c.family) << "/" << int(c.weight);
        EXPECT_NEAR(text.font.getHeight(), c.expectedHeight, 1.0e-4f);
        // The line height must grow by the same factor as the font: for Nunito 12 * 10.7 / 10 =
        // 12.84, for the other families it stays 12.
        EXPECT_NEAR(text.lineHeight, 12.0f * c.expectedHeight / 10.0f, 1.0e-4f);
        EXPECT_FLOAT_EQ(text.font.getExtraKerningFactor(), 0.05f);
        EXPECT_EQ(text.flag, 3);
    }
    EXPECT_EQ(FontCatalog::interRegular()->getName(), "Inter");
    EXPECT_EQ(FontCatalog::interRegular()->getStyle(), "Regular");
}

// The helpers choose faces by rules of their own, different from those for roles: ui() answers
// Regular with Inter Medium, and mono() answers Bold with Mono Regular, although a Space Mono Bold
// role gets the bold face.
TEST(Typography, InterfaceAndMonoHelpers)
{
    const auto semiBold = FontCatalog::ui(FontWeight::SemiBold, 13.0f);
    const auto medium = FontCatalog::ui(FontWeight::Medium, 13.0f);
    EXPECT_EQ(semiBold.getTypefaceName(), "Inter");
    EXPECT_EQ(semiBold.getTypefaceStyle(), "SemiBold");
    EXPECT_EQ(medium.getTypefaceStyle(), "Medium");
    EXPECT_EQ(medium.getTypefacePtr(), FontCatalog::interMedium());
    EXPECT_EQ(FontCatalog::ui(FontWeight::Regular, 11.0f).getTypefacePtr(), FontCatalog::interMedium());
    EXPECT_FLOAT_EQ(semiBold.getHeight(), 13.0f);
    // Height belongs to the font and not to the typeface, so 13 and 10 px fonts of one weight must
    // share a single typeface object.
    EXPECT_EQ(semiBold.getTypefacePtr(), FontCatalog::ui(FontWeight::SemiBold, 10.0f).getTypefacePtr());
    EXPECT_EQ(FontCatalog::mono(FontWeight::Bold, 12.0f).getTypefacePtr(), FontCatalog::monoRegular());
}

TEST(Typography, OneSharedTypefacePerFace)
{
    // Plain function pointers let one loop call each accessor twice and compare the results.
    juce::Typeface::Ptr (*const accessors[])() = {
        &FontCatalog::interRegular, &FontCatalog::interMedium,    &FontCatalog::nunitoRegular,
        &FontCatalog::nunitoMedium, &FontCatalog::nunitoSemiBold, &FontCatalog::nunitoBold,
        &FontCatalog::monoRegular,  &FontCatalog::monoBold,
    };
    std::set<juce::Typeface*> distinct;
    for (auto* accessor : accessors)
    {
        auto first = accessor();
        // An assertion that stops the test, because the lines below dereference the pointer.
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first.get(), accessor().get());
        // The local pointer accounts for one reference, and the temporary from the line above is
        // already gone, so a count above 1 means someone else holds the typeface too.
        EXPECT_GT(first->getReferenceCount(), 1); // the catalogue keeps its own reference
        distinct.insert(first.get());
    }
    // Catches two accessors that return the same face, which the checks inside the loop can't see.
    EXPECT_EQ(distinct.size(), std::size(accessors));
    // Equal fonts from the catalogue compare equal, so restyling with them changes nothing.
    EXPECT_EQ(FontCatalog::ui(FontWeight::SemiBold, 13.0f), FontCatalog::ui(FontWeight::SemiBold, 13.0f));
}

// Pins the generated resource index entry by entry. Adding, removing, reordering or replacing a
// font file has to be matched by a change in this table.
TEST(EmbeddedFonts, IndexNamesOrderFilesAndSizes)
{
    struct Entry
    {
        // The resource name is the file name made into an identifier: the hyphen is dropped and
        // the dot becomes an underscore, so Inter-Regular.ttf turns into InterRegular_ttf.
        const char* name;
        const char* file;
        int bytes;
    };
    // The Inter files are the family's TTFs of @expo-google-fonts/inter 0.4.3.
    const Entry entries[] = {
        { "InterRegular_ttf", "Inter-Regular.ttf", 342408 },
        { "InterMedium_ttf", "Inter-Medium.ttf", 342892 },
        { "InterSemiBold_ttf", "Inter-SemiBold.ttf", 343632 },
        { "InterBold_ttf", "Inter-Bold.ttf", 344072 },
        { "SpaceMonoRegular_ttf", "SpaceMono-Regular.ttf", 98320 },
        { "SpaceMonoBold_ttf", "SpaceMono-Bold.ttf", 97256 },
        { "NunitoRegular_ttf", "Nunito-Regular.ttf", 132200 },
        { "NunitoMedium_ttf", "Nunito-Medium.ttf", 132300 },
        { "NunitoSemiBold_ttf", "Nunito-SemiBold.ttf", 132152 },
        { "NunitoBold_ttf", "Nunito-Bold.ttf", 132148 },
    };
    // Must stop the test on a mismatch, since the loop runs to the index's size and would
    // otherwise read past the end of entries.
    ASSERT_EQ(BinaryData::namedResourceListSize, (int) std::size(entries));
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto& e = entries[i];
        EXPECT_STREQ(BinaryData::namedResourceList[i], e.name);
        EXPECT_STREQ(BinaryData::originalFilenames[i], e.file);
        EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(e.name), e.file);
        // Starts at a value no resource can have, so a lookup that left the size unwritten would
        // show.
        int size = -1;
        const char* data = BinaryData::getNamedResource(e.name, size);
        ASSERT_NE(data, nullptr) << e.name;
        EXPECT_EQ(size, e.bytes) << e.name;
        // TrueType files begin with the version 0x00010000.
        EXPECT_EQ(std::memcmp(data, "\x00\x01\x00\x00", 4), 0) << e.name;
    }

    // Lookup needs the exact resource name: a missing suffix, other letter case or the original
    // file name finds nothing. A failed lookup must also reset the size to 0, and not leave the
    // caller's old value.
    for (const char* missing : { "", "InterBold", "interbold_ttf", "Inter-Bold.ttf" })
    {
        int size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(missing, size), nullptr) << missing;
        EXPECT_EQ(size, 0) << missing;
        EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename(missing), nullptr) << missing;
    }
    int size = -1;
    EXPECT_EQ(BinaryData::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
}
} // namespace

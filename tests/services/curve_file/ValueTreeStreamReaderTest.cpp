/*
 * Checks ValueTreeStreamReader by comparing the trees it returns with a known tree, or with what
 * juce::ValueTree::readFromData makes of the same bytes. Well-formed input comes from random trees
 * turned into bytes by curve_test::toBytes; malformed input is written field by field, mostly
 * through handMade. sameTree walks two trees in step and leaves the values to sameVar. The tree
 * under test goes first and the reference second, since the two sides of a text are not treated
 * alike.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "services/common/Utf8Text.h"
#include "services/common/ValueTreeStreamReader.h"
#include "support/AllocationProbe.h"

#include "CurveFileTestSupport.h"

using Service::ValueTreeStreamReader;

namespace
{
// Arrays nest at most three deep: at depths 0, 1 and 2 the draw runs from 0 to 7, and 7 falls to
// the default branch. From depth 3 on, or with arrays switched off, it stops at 6, which ends the
// recursion.
juce::var randomVar(juce::Random& random, int depth, bool allowArrays)
{
    switch (random.nextInt(allowArrays && depth < 3 ? 8 : 7))
    {
        case 0: return random.nextInt();
        case 1: return random.nextInt64();
        case 2: return random.nextBool();
        case 3: return random.nextDouble() * 1000.0 - 500.0;
        case 4: return juce::String::repeatedString("ab\xc3\xa9", random.nextInt(20));
        case 5:
        {
            juce::MemoryBlock block(static_cast<size_t>(random.nextInt(300)));
            random.fillBitsRandomly(block.getData(), block.getSize());
            return block;
        }
        case 6: return {};
        default:
        {
            juce::Array<juce::var> elements;
            for (int i = random.nextInt(5); --i >= 0;)
                elements.add(randomVar(random, depth + 1, allowArrays));
            return elements;
        }
    }
}

juce::ValueTree randomTree(juce::Random& random, int depth, bool allowArrays)
{
    juce::ValueTree tree("node" + juce::String(random.nextInt(5)));
    for (int i = random.nextInt(6); --i >= 0;)
        tree.setProperty("p" + juce::String(random.nextInt(8)), randomVar(random, 0, allowArrays), nullptr);
    // The root gets up to four children and a deeper node up to two. Nodes at depth 5 get none,
    // which bounds the tree at six levels.
    if (depth < 5)
        for (int i = random.nextInt(depth == 0 ? 5 : 3); --i >= 0;)
            tree.appendChild(randomTree(random, depth + 1, allowArrays), nullptr);
    return tree;
}

// Tree equality that also holds for empty binary blocks, which the framework's own
// comparison hands to memcmp as null pointers. A text of the reference (b) counts as read
// strictly as UTF-8: where a cut ends inside a character, the framework keeps the broken
// bytes, which the reader replaces.
bool sameVar(const juce::var& a, const juce::var& b)
{
    if (a.isString() && b.isString())
    {
        const auto reference = b.toString();
        // The reference is decoded again from its raw bytes while a is compared as it stands. With
        // the arguments swapped, the framework's broken bytes would stay unrepaired and a cut
        // character would count as a difference.
        return a.toString() == Service::Utf8Text::fromBytes(reference.toRawUTF8(), reference.getNumBytesAsUTF8());
    }
    if (a.isBinaryData() || b.isBinaryData())
    {
        const auto* x = a.getBinaryData();
        const auto* y = b.getBinaryData();
        return x != nullptr && y != nullptr && x->getSize() == y->getSize()
               && (x->getSize() == 0 || std::memcmp(x->getData(), y->getData(), x->getSize()) == 0);
    }
    if (a.isArray() || b.isArray())
    {
        const auto* x = a.getArray();
        const auto* y = b.getArray();
        if (x == nullptr || y == nullptr || x->size() != y->size())
            return false;
        for (int i = 0; i < x->size(); ++i)
            if (! sameVar(x->getReference(i), y->getReference(i)))
                return false;
        return true;
    }
    // The type counts as well as the value: an int 1 and an int64 1 differ here, so a number that
    // came back in another width is noticed.
    return a.equalsWithSameType(b);
}

bool sameTree(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (! a.isValid())
        return true;
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties()
        || a.getNumChildren() != b.getNumChildren())
        return false;
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName(i);
        if (name != b.getPropertyName(i) || ! sameVar(a.getProperty(name), b.getProperty(name)))
            return false;
    }
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (! sameTree(a.getChild(i), b.getChild(i)))
            return false;
    return true;
}

juce::ValueTree readBounded(const juce::MemoryBlock& bytes)
{
    return ValueTreeStreamReader::readFromData(bytes.getData(), bytes.getSize());
}

juce::MemoryBlock handMade(const std::function<void(juce::MemoryOutputStream&)>& write)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out(bytes, false);
    write(out);
    // Flushing trims the block to the bytes written. The stream may grow it further than that
    // while writing, and the block would then be returned with extra bytes after the data.
    out.flush();
    return bytes;
}

// Writes the levels one after another, as the stream nests them, without building a tree, so
// 200000 levels need no recursion here. For two levels the fields are "n", 0, 1, "n", 0, 0: the
// last node announces no child.
juce::MemoryBlock nestedChain(int levels)
{
    return handMade([levels](juce::MemoryOutputStream& out) {
        for (int i = 0; i < levels; ++i)
        {
            out.writeString("n");
            out.writeCompressedInt(0);
            out.writeCompressedInt(i + 1 < levels ? 1 : 0);
        }
    });
}
} // namespace

TEST(ValueTreeStreamReader, ReadsWhatTheFrameworkWrites)
{
    juce::Random random(1234);
    for (int i = 0; i < 200; ++i)
    {
        const auto tree = randomTree(random, 0, true);
        const auto bytes = curve_test::toBytes(tree);
        const auto read = readBounded(bytes);
        ASSERT_TRUE(sameTree(read, tree)) << i;
        ASSERT_TRUE(sameTree(read, juce::ValueTree::readFromData(bytes.getData(), bytes.getSize()))) << i;
    }
}

TEST(ValueTreeStreamReader, ReadsCutStreamsLikeTheFramework)
{
    // Cut copies of well-formed streams hold no large counts, so the framework's own
    // reader is safe on them and serves as the reference.
    juce::Random random(99);
    for (int i = 0; i < 20; ++i)
    {
        const auto bytes = curve_test::toBytes(randomTree(random, 0, false));
        // The step grows with the length: 1 to 16 are tried one by one, then 18, 20 and so on, and
        // at 160 the step is 11. Cuts in the first fields are covered densely while long streams
        // stay cheap.
        for (size_t length = 1; length < bytes.getSize(); length += 1 + length / 16)
        {
            const auto expected = juce::ValueTree::readFromData(bytes.getData(), length);
            const auto read = ValueTreeStreamReader::readFromData(bytes.getData(), length);
            ASSERT_EQ(read.isValid(), expected.isValid()) << i << " " << length;
            ASSERT_TRUE(sameTree(read, expected)) << i << " " << length;
        }
    }
}

TEST(ValueTreeStreamReader, TakesNoCountOrSizeOnTrust)
{
    // A root whose one property is an array of the count given as its five stream bytes.
    const auto arrayCounted = [](const char* count) {
        // The size field 6 is one type byte plus the five count bytes. A count is a length byte
        // followed by that many bytes, lowest first, and the top bit of the length byte marks a
        // negative: 04 ff ff ff 7f is 0x7fffffff. The length 5 is passed along because some of the
        // counts contain zero bytes.
        return handMade([count](auto& out) {
            out.writeString("root");
            out.writeCompressedInt(1);
            out.writeString("list");
            out.writeCompressedInt(6);
            out.writeByte(7);
            out.write(count, 5);
        });
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "a huge child count", handMade([](auto& out) {
              out.writeString("root");
              out.writeCompressedInt(0);
              out.writeCompressedInt(0x7fffffff);
          }) },
        { "a huge property count", handMade([](auto& out) {
              out.writeString("root");
              out.writeCompressedInt(0x7fffffff);
              out.writeString("a");
          }) },
        { "a huge binary size", handMade([](auto& out) {
              out.writeString("root");
              out.writeCompressedInt(1);
              out.writeString("blob");
              out.writeCompressedInt(0x7fffffff);
              out.writeByte(8);
              out.write("0123456789", 10);
          }) },
        { "a huge string size", handMade([](auto& out) {
              out.writeString("root");
              out.writeCompressedInt(1);
              out.writeString("text");
              out.writeCompressedInt(0x7fffffff);
              out.writeByte(5);
              out.write("abc", 3);
          }) },
        { "a huge array count", arrayCounted("\x04\xff\xff\xff\x7f") },
        // Counted down from the least int, a count would overflow; and negated, as a count
        // marked negative is, it overflows as well. The framework's writer cannot write it
        // (it negates it too), so its bytes are written by hand.
        { "the least array count", arrayCounted("\x04\x00\x00\x00\x80") },
        { "the least array count marked negative", arrayCounted("\x84\x00\x00\x00\x80") },
        { "the least child count marked negative", handMade([](auto& out) {
              out.writeString("root");
              out.write("\x84\x00\x00\x00\x80", 5);
              out.write("\x84\x00\x00\x00\x80", 5);
          }) },
    };

    for (const auto& c : cases)
    {
        // The probe is made anew before each read. A buffer sized from 0x7fffffff would take close
        // to 2 GiB, far above the 1 MiB allowed. The tree must still be a "root": a false count
        // shortens the result but does not void it.
        grs_test::AllocationProbe probe;
        const auto tree = readBounded(c.bytes);
        EXPECT_TRUE(tree.hasType("root")) << c.what;
        EXPECT_LT(probe.largestBlock(), size_t { 1 } << 20) << c.what;
    }

    // What is present of a binary block is kept.
    const auto withBlob = readBounded(cases[2].bytes);
    // Index 2 is the binary case, so a case inserted ahead of it would shift this lookup.
    const auto* blob = withBlob.getProperty("blob").getBinaryData();
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->toString(), "0123456789");
}

TEST(ValueTreeStreamReader, RefusesNestingDeeperThanTheLimit)
{
    // The limit is inclusive and counts the root: a chain of kMaxDepth nodes is read, and one node
    // more voids the whole tree instead of cutting it off at the limit.
    EXPECT_TRUE(readBounded(nestedChain(ValueTreeStreamReader::kMaxDepth)).isValid());
    EXPECT_FALSE(readBounded(nestedChain(ValueTreeStreamReader::kMaxDepth + 1)).isValid());
    EXPECT_FALSE(readBounded(nestedChain(200000)).isValid());

    // Arrays nested inside a property count as well.
    const auto arrays = handMade([](juce::MemoryOutputStream& out) {
        out.writeString("root");
        out.writeCompressedInt(1);
        out.writeString("deep");
        for (int i = 0; i < 100000; ++i)
        {
            // The size 3 covers the type byte and the two-byte count of 1, not the array nested
            // inside. One property thus nests 100000 deep, and the whole tree is refused, not that
            // property alone.
            out.writeCompressedInt(3);
            out.writeByte(7);
            out.writeCompressedInt(1);
        }
    });
    EXPECT_FALSE(readBounded(arrays).isValid());
}

TEST(ValueTreeStreamReader, ReadsMalformedUtf8AsReplacementCharacters)
{
    // A type, a property name and a text value with a lead byte that runs past its end:
    // framework strings made from them would be stepped through beyond their bytes.
    juce::MemoryOutputStream out;
    // The length 3 carries the terminating zero into the stream, right behind the lead byte.
    out.write("T\xe2\0", 3);
    out.writeCompressedInt(1);
    out.write("k\xff\0", 3);
    out.writeCompressedInt(4);
    out.writeByte(5); // text
    out.write("x\xf0\0", 3);
    out.writeCompressedInt(0);
    const auto tree = Service::ValueTreeStreamReader::readFromData(out.getData(), out.getDataSize());
    const auto r = juce::String::charToString(0xfffd);
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(tree.getType().toString(), "T" + r);
    ASSERT_EQ(tree.getNumProperties(), 1);
    EXPECT_EQ(tree.getPropertyName(0).toString(), "k" + r);
    EXPECT_EQ(tree.getProperty(tree.getPropertyName(0)).toString(), "x" + r);
}

TEST(ValueTreeStreamReader, GivesAnInvalidTreeForNoBytes)
{
    // The three ways to have nothing to read: no data whatever the length says, a length of zero,
    // and a first string that is empty, which leaves the root without a type.
    EXPECT_FALSE(ValueTreeStreamReader::readFromData(nullptr, 10).isValid());
    EXPECT_FALSE(ValueTreeStreamReader::readFromData("abc", 0).isValid());
    EXPECT_FALSE(ValueTreeStreamReader::readFromData("\0abc", 4).isValid());
}

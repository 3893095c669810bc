#include "services/common/ValueTreeStreamReader.h"

#include "services/common/Utf8Text.h"

#include <cmath>
#include <unordered_map>

namespace Service
{
namespace
{
// Type markers of the framework's var stream format.
enum VarMarker : char
{
    kMarkerInt = 1,
    kMarkerBoolTrue = 2,
    kMarkerBoolFalse = 3,
    kMarkerDouble = 4,
    kMarkerString = 5,
    kMarkerInt64 = 6,
    kMarkerArray = 7,
    kMarkerBinary = 8
};

// The framework's pool of identifiers takes one process-wide lock per name, which threads
// reading many files at once queue on: each thread keeps the names it has met (a bounded
// number, so that files with ever new names cannot grow it) and asks the pool only once.
juce::Identifier identifierFor(const juce::String& name)
{
    constexpr size_t kMaxKeptNames = 512;
    thread_local std::unordered_map<juce::String, juce::Identifier> kept;
    if (const auto found = kept.find(name); found != kept.end())
        return found->second;
    juce::Identifier id(name);
    if (kept.size() < kMaxKeptNames)
        kept.emplace(name, id);
    return id;
}

class BoundedTreeReader
{
public:
    explicit BoundedTreeReader(juce::MemoryInputStream& stream) : input(stream) {}

    juce::ValueTree read()
    {
        auto tree = readTree(0);
        return tooDeep ? juce::ValueTree() : tree;
    }

private:
    juce::MemoryInputStream& input;
    bool tooDeep = false;

    size_t remaining() { return static_cast<size_t>(juce::jmax<juce::int64>(0, input.getNumBytesRemaining())); }

    // A count or size as the framework's stream writes it: a byte holding the number of
    // bytes that follow (and the sign), then the magnitude, little-endian. Read as the
    // framework's own reader does, except that the negated least int stays itself instead
    // of overflowing.
    int readCount()
    {
        const auto sizeByte = static_cast<juce::uint8>(input.readByte());
        const int numBytes = sizeByte & 0x7f;
        if (sizeByte == 0 || numBytes > 4)
            return 0;
        juce::uint8 bytes[4] = {};
        if (input.read(bytes, numBytes) != numBytes)
            return 0;
        juce::uint32 magnitude = 0;
        for (int i = numBytes; --i >= 0;)
            magnitude = (magnitude << 8) | bytes[i];
        return static_cast<int>((sizeByte & 0x80) != 0 ? 0u - magnitude : magnitude);
    }

    // A type or property name: the bytes up to a NUL byte (or the end), as the framework's
    // stream reads it, but read strictly as UTF-8.
    juce::String readName()
    {
        juce::MemoryOutputStream bytes;
        while (! input.isExhausted())
        {
            const char c = input.readByte();
            if (c == 0)
                break;
            bytes.writeByte(c);
        }
        return Utf8Text::fromBytes(bytes.getData(), bytes.getDataSize());
    }

    bool enter(int depth)
    {
        if (depth < ValueTreeStreamReader::kMaxDepth)
            return true;
        tooDeep = true;
        return false;
    }

    juce::var readVar(int depth)
    {
        const int numBytes = readCount();
        if (numBytes <= 0)
            return {};

        switch (input.readByte())
        {
            case kMarkerInt: return input.readInt();
            case kMarkerInt64: return input.readInt64();
            case kMarkerBoolTrue: return true;
            case kMarkerBoolFalse: return false;
            case kMarkerDouble: return input.readDouble();

            case kMarkerString:
            {
                // Grows with the bytes actually present, not with the stated length.
                juce::MemoryOutputStream text;
                text.writeFromInputStream(input, numBytes - 1);
                return Utf8Text::fromBytes(text.getData(), text.getDataSize());
            }

            case kMarkerBinary:
            {
                juce::MemoryBlock block(juce::jmin(static_cast<size_t>(numBytes - 1), remaining()));
                if (block.getSize() > 0)
                    block.setSize(static_cast<size_t>(
                        juce::jmax(0, input.read(block.getData(), static_cast<int>(block.getSize())))));
                return block;
            }

            case kMarkerArray:
            {
                if (! enter(depth + 1))
                    return {};
                juce::Array<juce::var> elements;
                for (int i = readCount(); i > 0 && ! input.isExhausted() && ! tooDeep; --i)
                    elements.add(readVar(depth + 1));
                return elements;
            }

            default: input.skipNextBytes(numBytes - 1); return {};
        }
    }

    juce::ValueTree readTree(int depth)
    {
        if (! enter(depth))
            return {};

        const auto type = readName();
        if (type.isEmpty())
            return {};

        juce::ValueTree tree(identifierFor(type));

        const int numProperties = readCount();
        if (numProperties < 0)
            return tree;

        // Once the bytes run out every further read yields an empty name, which the
        // framework's reader skips, so stopping there gives the same tree.
        for (int i = 0; i < numProperties && ! input.isExhausted() && ! tooDeep; ++i)
        {
            const auto name = readName();
            if (name.isEmpty())
                continue;
            const auto id = identifierFor(name);
            auto value = readVar(depth);
            // A repeated name replaces the earlier value. Removing it first avoids the
            // framework's comparison of the two values, which is undefined for two empty
            // binary blocks.
            if (tree.hasProperty(id))
                tree.removeProperty(id, nullptr);
            tree.setProperty(id, std::move(value), nullptr);
        }

        const int numChildren = readCount();
        for (int i = 0; i < numChildren && ! tooDeep; ++i)
        {
            auto child = readTree(depth + 1);
            if (! child.isValid())
                return tree;
            tree.appendChild(child, nullptr);
        }

        return tree;
    }
};
} // namespace

juce::ValueTree ValueTreeStreamReader::readFromData(const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};
    juce::MemoryInputStream input(data, numBytes, false);
    return BoundedTreeReader(input).read();
}

juce::ValueTree ValueTreeStreamReader::readFromStream(juce::MemoryInputStream& input)
{
    if (input.isExhausted())
        return {};
    return BoundedTreeReader(input).read();
}

std::optional<int> ValueTreeStreamReader::readInt(const juce::var& value, int minimum, int maximum)
{
    const auto inRange = [minimum, maximum](juce::int64 number) -> std::optional<int> {
        if (number < minimum || number > maximum)
            return std::nullopt;
        return static_cast<int>(number);
    };
    if (value.isInt() || value.isInt64() || value.isBool())
        return inRange(static_cast<juce::int64>(value));
    if (value.isDouble())
    {
        const double number = value;
        // Compared as doubles first: only a number inside the int range may be converted.
        if (! std::isfinite(number) || number != std::trunc(number) || number < (double) minimum
            || number > (double) maximum)
            return std::nullopt;
        return static_cast<int>(number);
    }
    if (value.isString())
    {
        const auto text = value.toString().trim();
        const auto digits = text.startsWithChar('-') || text.startsWithChar('+') ? text.substring(1) : text;
        // Eleven digits are beyond any int, and short enough for an int64 to hold.
        if (digits.isEmpty() || digits.length() > 11 || ! digits.containsOnly("0123456789"))
            return std::nullopt;
        const auto number = digits.getLargeIntValue();
        return inRange(text.startsWithChar('-') ? -number : number);
    }
    return std::nullopt;
}

std::optional<int> ValueTreeStreamReader::readIntProperty(const juce::ValueTree& tree, const juce::Identifier& property,
                                                          int fallback, int minimum, int maximum)
{
    if (! tree.hasProperty(property))
        return fallback;
    return readInt(tree.getProperty(property), minimum, maximum);
}
} // namespace Service

// The reader takes trees from host projects, preset files and downloads: randomly damaged
// trees must never crash it, read outside a block or leave a lane in a broken shape.

#include "StateTreeFixtures.h"

#include "dsp/LaneMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using dsp_core::LaneContentType;
using dsp_core::LaneMixer;
using dsp_core::SplineAnchor;

namespace
{
// Names are drawn without regard to the node they land on, so a lane may receive "tableSize" and
// the root an "equationText". "junk" stands for a property that the format does not have.
const char* const kPropertyNames[] = {
    "formatVersion",
    "numLanes",
    "nextLaneId",
    "tableSize",
    "mixerMode",
    "blendAmount",
    "index",
    "laneId",
    "amplitude",
    "blendDepth",
    "modulationDepth",
    "modulationDepth_slot1",
    "modulationDepth_slot2",
    "contentType",
    "harmonicNumber",
    "harmonicStrength",
    "equationText",
    "presetSourcePath",
    "customName",
    "oddSymmetryEnabled",
    "curveDataF32",
    "curveData",
    "x",
    "y",
    "tangent",
    "homeX",
    "homeY",
    "samples",
    "count",
    "junk",
};

const char* const kChildTypes[] = { "Lane", "SplineAnchors", "Anchor", "Gesture", "Junk" };

// Mixes equations that compile with cut-off ones, numbers out of range, a loop without end and a
// huge array. In the text with escapes, the byte 0xff can never occur in valid UTF-8.
const char* const kTexts[] = {
    "tanh(2x)",      "1/n",
    "sin(",          "",
    "1e999",         "-99999999999999999999999",
    "true",          "NaN",
    "x; 1/n",        "while (true) { x }",
    "var v[1e9]; x", "\xc3\xa9\xff",
    "3.5",
};

// Draws everything from one seeded engine, so a run can be repeated with the same standard
// library. An added or removed draw shifts all later ones and thereby changes the trees of the
// following iterations.
class Fuzzer
{
public:
    explicit Fuzzer(unsigned seed) : rng(seed) {}

    // Gives 0 to n - 1 and needs n of at least 1. Callers picking from a container that can be
    // empty check that first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    juce::MemoryBlock randomBytes(int maxSize)
    {
        juce::MemoryBlock block(static_cast<size_t>(pick(maxSize + 1)));
        for (size_t i = 0; i < block.getSize(); ++i)
            static_cast<char*>(block.getData())[i] = static_cast<char>(pick(256));
        return block;
    }

    juce::MemoryBlock randomCurveStream()
    {
        // A third of the streams hold exactly one table of 16384 samples; the rest hold 0 to
        // 39999, so they fall on both sides of that length.
        std::vector<double> samples(static_cast<size_t>(pick(3) == 0 ? 16384 : pick(40000)));
        for (auto& s : samples)
            s = std::uniform_real_distribution<double>(-2.0, 2.0)(rng);
        if (! samples.empty() && pick(4) == 0)
            samples[static_cast<size_t>(
                pick(static_cast<int>(samples.size())))] = std::numeric_limits<double>::quiet_NaN();
        // The encoding is independent of the property the block ends up in, so doubles may arrive
        // under the name meant for floats.
        return pick(2) == 0 ? state_tree_fixtures::floatCurve(samples) : state_tree_fixtures::doubleCurve(samples);
    }

    juce::var randomValue()
    {
        switch (pick(12))
        {
            case 0: return std::numeric_limits<int>::max();
            case 1: return std::numeric_limits<int>::min();
            case 2: return pick(300) - 100;
            case 3: return static_cast<juce::int64>(1) << (40 + pick(20));
            // Shifts of 40 to 59 bits leave the int range but stay within int64.
            case 4: return std::numeric_limits<double>::quiet_NaN();
            case 5: return pick(2) == 0 ? std::numeric_limits<double>::infinity() : -1e308;
            case 6: return std::uniform_real_distribution<double>(-3.0, 3.0)(rng);
            case 7: return pick(2) == 0;
            case 8: return juce::String(kTexts[pick(static_cast<int>(std::size(kTexts)))]);
            case 9: return randomBytes(300);
            case 10: return randomCurveStream();
            default:
            {
                juce::Array<juce::var> array;
                array.add(1, "two");
                return array;
            }
        }
    }

    // A ValueTree is a handle to a shared node, so the entries collected here still refer to the
    // tree itself and a change through them damages it in place. The root goes in first, hence the
    // list is never empty.
    void collect(juce::ValueTree node, std::vector<juce::ValueTree>& nodes)
    {
        nodes.push_back(node);
        for (auto child : node)
            collect(child, nodes);
    }

    void mutate(juce::ValueTree& tree)
    {
        std::vector<juce::ValueTree> nodes;
        collect(tree, nodes);
        auto node = nodes[static_cast<size_t>(pick(static_cast<int>(nodes.size())))];
        // Setting a random property owns two of the seven numbers, so it comes up twice as often
        // as each other kind of damage.
        switch (pick(7))
        {
            case 0:
            case 1:
                node.setProperty(kPropertyNames[pick(static_cast<int>(std::size(kPropertyNames)))], randomValue(),
                                 nullptr);
                break;
            case 2:
                if (node.getNumProperties() > 0)
                    node.removeProperty(node.getPropertyName(pick(node.getNumProperties())), nullptr);
                break;
            case 3:
                // Replacing the value of an existing property keeps the number and order of
                // properties, so the index stays valid while the loop writes.
                for (int i = 0; i < node.getNumProperties(); ++i)
                {
                    const auto name = node.getPropertyName(i);
                    if (const auto* block = node[name].getBinaryData())
                    {
                        juce::MemoryBlock damaged(*block);
                        if (damaged.getSize() > 0 && pick(2) == 0)
                            damaged.setSize(static_cast<size_t>(pick(static_cast<int>(damaged.getSize()))));
                        // Flips one bit up to four times. The size is tested again because the cut
                        // above can leave an empty block.
                        for (int k = 0; k < 4 && damaged.getSize() > 0; ++k)
                            static_cast<char*>(damaged.getData())[pick(
                                static_cast<int>(damaged.getSize()))] ^= static_cast<char>(1 << pick(8));
                        node.setProperty(name, damaged, nullptr);
                    }
                }
                break;
            case 4:
            {
                juce::ValueTree child(kChildTypes[pick(static_cast<int>(std::size(kChildTypes)))]);
                for (int i = pick(4); i > 0; --i)
                    child.setProperty(kPropertyNames[pick(static_cast<int>(std::size(kPropertyNames)))], randomValue(),
                                      nullptr);
                node.appendChild(child, nullptr);
                break;
            }
            case 5:
                if (node.getNumChildren() > 0)
                    node.removeChild(pick(node.getNumChildren()), nullptr);
                break;
            default:
                // The copy is needed because a node can have only one parent. Doubled lanes bring
                // repeated indices, doubled anchor lists a second list in one lane.
                if (node.getNumChildren() > 0)
                    node.appendChild(node.getChild(pick(node.getNumChildren())).createCopy(), nullptr);
                break;
        }
    }

private:
    std::mt19937 rng;
};

SplineAnchor anchor(double x, double y)
{
    SplineAnchor a;
    a.x = x;
    a.y = y;
    return a;
}

// One undamaged tree with a drawn, an equation, a spline and a harmonic lane, so that damage can
// hit each kind of stored content.
juce::ValueTree baseTree()
{
    LaneMixer m;
    m.setLaneCurveData(0, std::vector<double>(16384, 0.25));
    m.setLaneContentType(0, LaneContentType::Drawn);
    m.setLaneContentType(1, LaneContentType::Equation);
    m.setLaneEquationText(1, "tanh(2x)");
    auto moving = anchor(0.2, 0.1);
    moving.hasCustomTangent = true;
    moving.tangent = 0.5;
    for (int i = 0; i < 64; ++i)
        moving.gesture.samples.push_back({ 0.01 * i, -0.01 * i });
    moving.homeX = 0.2;
    moving.homeY = 0.1;
    m.setLaneContentType(2, LaneContentType::Spline);
    m.setLaneSplineAnchors(2, { anchor(-1, -1), moving, anchor(1, 1) });
    m.fillLaneWithHarmonic(3, 0, 1.0);
    // Removing from the top down keeps the remaining indices valid and leaves lanes 0 to 5.
    for (int i = 9; i >= 6; --i)
        m.removeLane(i);
    return m.toValueTree();
}

// States what must hold after a read, however damaged the tree was: 1 to 100 lanes, each curve
// empty or one full table, and finite samples. A failed assertion leaves this helper only, so the
// fuzz loop goes on to the next iteration.
void expectSaneLanes(const LaneMixer& mixer, int iteration)
{
    const int n = mixer.getNumLanes();
    ASSERT_GE(n, 1) << iteration;
    ASSERT_LE(n, 100) << iteration;
    for (int i = 0; i < n; ++i)
    {
        const auto& curve = mixer.getLane(i)->curve;
        ASSERT_TRUE(curve.empty() || curve.size() == 16384u) << "iteration " << iteration << ", lane " << i;
        for (const double v : curve)
            ASSERT_TRUE(std::isfinite(v)) << "iteration " << iteration << ", lane " << i;
    }
}
} // namespace

TEST(StateTreeFuzz, DamagedTreesAreReadSafely)
{
    const auto base = baseTree();
    Fuzzer fuzzer(0x5eedu);
    // Kept across iterations on purpose of the check: lanes that a tree does not mention keep
    // their earlier content, so each read also starts from what previous damaged trees left
    // behind.
    LaneMixer mixer;
    LaneMixer copy;
    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        // A fresh copy each time keeps damage from piling up over 3000 iterations; one tree gets 1
        // to 4 mutations.
        auto tree = base.createCopy();
        for (int k = 1 + fuzzer.pick(4); k > 0; --k)
            fuzzer.mutate(tree);

        mixer.fromValueTree(tree);
        expectSaneLanes(mixer, iteration);

        // Whatever was read can be written and read again.
        if (iteration % 100 == 0)
        {
            copy.fromValueTree(mixer.toValueTree());
            expectSaneLanes(copy, iteration);
            ASSERT_EQ(copy.getNumLanes(), mixer.getNumLanes());
        }
    }
}

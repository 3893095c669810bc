#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace Service
{
/** Sorts the elements by a text of each in the order of juce::String::compareIgnoreCase
    (elements whose texts are equal that way end in any order). Each text is folded to
    upper case once and the folded texts are compared byte by byte, which for UTF-8 is
    their code-point order: much cheaper than folding every character at every step
    when the texts share long beginnings, as full paths and numbered names do. */
template <typename Element, typename TextOf>
void sortIgnoringCase(std::vector<Element>& elements, TextOf textOf)
{
    std::vector<std::pair<juce::String, size_t>> keys;
    keys.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i)
        keys.emplace_back(textOf(elements[i]).toUpperCase(), i);
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.toRawUTF8(), b.first.toRawUTF8()) < 0; });

    std::vector<Element> sorted;
    sorted.reserve(elements.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(elements[key.second]));
    elements = std::move(sorted);
}
} // namespace Service

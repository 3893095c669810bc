#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** Reading and writing the JSON bodies of the community service. */
struct CommunityJson
{
    /** Nesting deeper than this (arrays and objects together) makes a text unreadable: the
        framework's parser recurses once per level, and a reply of a few hundred kilobytes
        of "[" would exhaust the stack of the thread that reads it. */
    static constexpr int kMaxDepth = 256;

    /** The text parsed as JSON, any value; a void var when it is not JSON or nests deeper
        than kMaxDepth. */
    static juce::var parse(const juce::String& text);

    /** The body parsed as JSON (see parse) when it is an object; a void var otherwise. */
    static juce::var parseObject(const juce::String& body);

    /** A member read as text: empty when missing. */
    static juce::String text(const juce::var& object, const juce::Identifier& name);
    /** A member read as a 32-bit integer: 0 when missing or NaN; a number beyond the range
        saturates. */
    static int int32(const juce::var& object, const juce::Identifier& name);

    /** The body text of a request: the object written by the framework's JSON writer. */
    static juce::String write(const juce::var& object);
};
} // namespace Service

// The answer of the update check (the body of the vendor's version address) read against
// the running version, as the update dialog shows it. Input: the running version, a NUL
// byte, then the body (without a NUL, the whole input is the body and the version is 1.0.0).
#include "FuzzSupport.h"

#include "editor/UpdateCheck.h"
#include "services/common/Utf8Text.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* end = data + size;
    const auto* nul = std::find(data, end, std::uint8_t { 0 });
    const auto running = nul == end ? juce::String("1.0.0") : Service::Utf8Text::fromBytes(data, static_cast<std::size_t>(nul - data));
    const auto* body = nul == end ? data : nul + 1;
    // The body as the check hands it over: read strictly as UTF-8.
    const auto text = Service::Utf8Text::fromBytes(body, static_cast<std::size_t>(end - body));

    const auto outcome = update_check::interpret(text, running);
    GRS_FUZZ_CHECK(outcome.title.isNotEmpty() && outcome.message.isNotEmpty(), "an empty dialog");
    if (! outcome.answered)
        GRS_FUZZ_CHECK(outcome.changes.isEmpty(), "changes without an answer");

    // The comparison is an order: antisymmetric, and a version equals itself.
    const auto other = text.substring(0, 64);
    const int forward = update_check::compareVersions(running, other);
    GRS_FUZZ_CHECK(forward >= -1 && forward <= 1, juce::String(forward));
    GRS_FUZZ_CHECK(update_check::compareVersions(other, running) == -forward, "not antisymmetric");
    GRS_FUZZ_CHECK(update_check::compareVersions(running, running) == 0, "a version differs from itself");
    return 0;
}

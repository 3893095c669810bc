#pragma once

#include <juce_core/juce_core.h>

#include "services/common/LivenessToken.h"
#include "services/common/BrowserItem.h"

#include <atomic>
#include <functional>
#include <vector>

namespace Service
{
class CommunityCatalogStore;

/** The online source of one browser controller: filters and sorts the catalog
    mirror's rows for a query and delivers them later on the message thread. Only the
    delivery of the latest fetch arrives; a newer fetch, or a switch of the controller
    to the local source (cancelPending), drops an older one. Owned by the editor, one
    per controller. */
class CommunityBrowserSource
{
public:
    explicit CommunityBrowserSource(CommunityCatalogStore* storeToUse = nullptr) : store(storeToUse) {}

    CommunityBrowserSource(const CommunityBrowserSource&) = delete;
    CommunityBrowserSource& operator=(const CommunityBrowserSource&) = delete;

    /** Filters at once, on the calling (message) thread, and posts the delivery. An
        empty onRows makes the delivery a no-op. Filtering cannot fail, so onError is
        never called. A delivery arriving after this source was destroyed is dropped. */
    void fetch(const BrowserQuery& query, std::function<void(std::vector<BrowserItem>)> onRows,
               std::function<void(juce::String)> onError);

    /** Drops the delivery of every fetch made so far. */
    void cancelPending() { ++generation; }

    /** The mirror whose rows it filters; may be null (every fetch delivers no rows). */
    CommunityCatalogStore* store = nullptr;
    /** Raised by every fetch and every cancelPending. */
    std::atomic<int> generation { 0 };

private:
    LivenessToken liveness;
};
} // namespace Service
